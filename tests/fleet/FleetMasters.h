#pragma once
// The ssh masters of the running user, found in the process list: what a
// test checks when it asks whether the program left a master behind.
// Looking does not touch a master (a question over its control socket
// would count as use and put off its idle end). Header-only.

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tslssh {

// The ssh masters of this user whose command line names Text (a control
// socket, or the control folder for all of them).
inline std::vector<pid_t> MastersNaming(const std::string& Text)
{
    std::vector<pid_t> masters;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        struct stat st {};
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            ::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
        std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(" -M ") != std::string::npos && cmdline.find(Text) != std::string::npos)
            masters.push_back(static_cast<pid_t>(std::stoi(pid)));
    }
    if (proc)
        ::closedir(proc);
    return masters;
}

// Polls until no master names Text; false when one still does after Timeout.
inline bool MastersGone(const std::string& Text,
                        std::chrono::milliseconds Timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!MastersNaming(Text).empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace tslssh
