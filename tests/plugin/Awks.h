#pragma once
// The awks a server may have, as this machine has them: the remote program's
// awk runs under each in the tests of its files.

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

inline bool OnPath(const std::string& Program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + Program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// As command lines; those this machine has.
inline std::vector<std::vector<std::string>> Awks()
{
    std::vector<std::vector<std::string>> found;
    for (std::vector<std::string> awk : std::vector<std::vector<std::string>>{
             {"mawk"}, {"gawk"}, {"original-awk"}, {"busybox", "awk"}})
        if (OnPath(awk.front()))
            found.push_back(awk);
    if (found.empty() && OnPath("awk"))
        found.push_back({"awk"});
    return found;
}
