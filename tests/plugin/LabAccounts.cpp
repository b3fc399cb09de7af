/*
 * Creates and deletes throwaway system accounts by running useradd, groupadd, userdel and groupdel
 * through a shell. Creation and removal share no state but the tag inside the names, so removal
 * reads the account files again and picks out matching names. The two removal functions differ
 * only in the test they hand to RemoveNames, and every change passes through RunAccountTool.
 */
#include "LabAccounts.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <sstream>
#include <thread>

namespace {

const char kPrefix[] = "tslpk";

const struct {
    const char* File;
    const char* Remove;
} kDatabases[] = {{"/etc/passwd", "userdel "}, {"/etc/group", "groupdel "}};

// useradd and userdel lock the account files, which other suites may hold.
bool RunAccountTool(const std::string& Command)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::string output;
        FILE* pipe = ::popen((Command + " 2>&1").c_str(), "r");
        if (!pipe)
            return false;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        if (::pclose(pipe) == 0)
            return true;
        // Only output that mentions a lock leads to another try, every 200 ms until the 30 seconds
        // are over. A different failure is printed and ends the call at once.
        if (output.find("lock") == std::string::npos ||
            std::chrono::steady_clock::now() > deadline) {
            std::cerr << "lab: " << Command << ": " << output;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Removes every lab name of the database for which Remove says so.
void RemoveNames(const std::function<bool(const std::string&)>& Remove)
{
    for (const auto& database : kDatabases) {
        std::ifstream file(database.File);
        // The names are collected before the first tool runs, because userdel and groupdel change
        // the file being read.
        std::vector<std::string> names;
        for (std::string line; std::getline(file, line);)
            if (line.rfind(kPrefix, 0) == 0)
                names.push_back(line.substr(0, line.find(':')));
        for (const std::string& name : names)
            if (Remove(name))
                RunAccountTool(database.Remove + name);
    }
}

} // namespace

std::string LabTag(pid_t Pid) { return kPrefix + std::to_string(Pid); }

std::string MakeLabAccounts(const std::string& Tag, TLabAccount& Member, TLabAccount& Outsider,
                            TLabAccount& Victim)
{
    // The group comes first because useradd accepts only existing groups after -G.
    const std::string group = Tag + "g";
    if (!RunAccountTool("groupadd -r " + group))
        return "groupadd failed";
    const struct {
        TLabAccount* Account;
        char Suffix;
        bool bInGroup;
    } accounts[] = {{&Member, 'm', true}, {&Outsider, 'o', false}, {&Victim, 'v', false}};
    for (const auto& a : accounts) {
        a.Account->Name = Tag + a.Suffix;
        if (!RunAccountTool("useradd -M -N -r -s /usr/sbin/nologin " +
                            (a.bInGroup ? "-G " + group + " " : std::string()) + a.Account->Name))
            return "useradd failed";
        const passwd* entry = ::getpwnam(a.Account->Name.c_str());
        if (!entry)
            return "no account " + a.Account->Name;
        a.Account->Uid = entry->pw_uid;
        a.Account->Gid = entry->pw_gid;
        a.Account->Groups = {entry->pw_gid};
        if (a.bInGroup)
            a.Account->Groups.push_back(::getgrnam(group.c_str())->gr_gid);
    }
    return {};
}

void RemoveLabAccounts(const std::string& Tag)
{
    // The length check spares labs with longer PIDs: for the tag tslpk12, tslpk12m has 8
    // characters and goes, while tslpk123m shares the prefix but has 9 and stays.
    RemoveNames([&](const std::string& Name) {
        return Name.rfind(Tag, 0) == 0 && Name.size() == Tag.size() + 1;
    });
}

void SweepStaleLabAccounts()
{
    RemoveNames([](const std::string& Name) {
        // sizeof counts the closing NUL, hence the - 1; atoi stops at the suffix, so tslpk4711m
        // gives 4711. Signal 0 only probes the process, and a failure other than ESRCH, such as
        // EPERM for another user's process, keeps the name.
        const pid_t owner = std::atoi(Name.c_str() + sizeof(kPrefix) - 1);
        return owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
    });
}
