#pragma once
// What the tests that lab.sh runs share: whether they are inside the lab's
// private view, an administrator's ssh files written there, and the rows
// each shipped browser must find for them and for the lab's network.

#include <map>
#include <string>
#include <vector>

namespace lab {

// True inside lab.sh: TESSALINE_LAB is set and root's home and /etc/ssh are
// private tmpfs folders, so writing there changes nothing of the machine.
// Otherwise Why says what is missing.
bool InLab(std::string& Why);

// The ssh configuration (with an Include, a pattern block, a Match block,
// a CRLF file), known hosts (hashed, bracketed, marker lines) and the names
// of /etc/hosts that an administrator of the lab has.
void WriteAdministratorFiles();

// SOURCE -> the "COMPUTER,IP" rows under it, sorted, for those files and the
// servers that the lab publishes.
std::map<std::string, std::vector<std::string>> ExpectedRows();

// The same by SOURCE, as lines "SOURCE,COMPUTER,IP" of a list text, sorted.
std::map<std::string, std::vector<std::string>> RowsBySource(const std::string& List);

} // namespace lab
