#pragma once
// The polkit lab's accounts in the system's account database. Their names
// begin with the tag of the lab (a prefix and the PID of the process that
// made them), so a later run can tell the ones a killed run left behind.

#include <string>
#include <sys/types.h>
#include <vector>

struct TLabAccount {
    std::string Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
};

// The tag of a lab made by the process Pid.
std::string LabTag(pid_t Pid);

// Makes the group Tag + "g", and three accounts: a member of it, an outsider
// and a victim. Empty on success, else what failed.
std::string MakeLabAccounts(const std::string& Tag, TLabAccount& Member, TLabAccount& Outsider,
                            TLabAccount& Victim);

// Removes the accounts and group of one lab, or of every lab whose process is gone.
void RemoveLabAccounts(const std::string& Tag);
void SweepStaleLabAccounts();
