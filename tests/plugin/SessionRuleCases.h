#pragma once
// The session rule as a table, for the tests of both providers: which
// session each process of a hand-made /proc belongs to, and which sessions
// with which users a listing shows. Both providers must agree with it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace rules {

// A uid that no account of a test machine has: its name is the number.
inline constexpr char kUser[] = "3987654321";
inline constexpr char kOther[] = "3987654322";
inline constexpr char kUnset[] = "4294967295";

struct TProcess {
    const char* sPid;
    const char* sComm;
    const char* sPpid;
    const char* sUid;       // real uid in status
    const char* sSessionId; // null: a kernel without audit
    const char* sLoginUid;
    const char* sCgroup;
    uint32_t iSession; // what both providers must make of it
    bool bKernelThread = false;
};

struct TCase {
    const char* sName;
    bool bLogind; // logind's runtime folder with system/ and sessions/
    std::vector<std::pair<std::string, std::string>> LogindSessions; // file name, text
    std::vector<TProcess> Processes;
    std::vector<std::pair<uint32_t, std::string>> Sessions; // listed, by id, 0 first
};

inline const char kInit[] = "0::/init.scope\n";
inline const char kRoot[] = "0::/\n";
inline std::string Scope(const std::string& Uid, const std::string& Name)
{
    return "0::/user.slice/user-" + Uid + ".slice/session-" + Name + ".scope\n";
}

inline const std::vector<TCase>& Cases()
{
    static const std::string userScope4 = Scope(kUser, "4");
    static const std::string userScope9 = Scope("1000", "9");
    static const std::string namedScope9 =
        "1:name=systemd:/user.slice/user-1000.slice/session-9.scope\n0::/\n";
    static const std::string desktopScope = Scope("1001", "c1");
    static const std::string forgedService = "0::/user.slice/user-" + std::string(kUser) +
                                             ".slice/user@" + kUser +
                                             ".service/app.slice/session-4.scope\n";
    static const std::string belowScope =
        "0::/user.slice/user-" + std::string(kUser) + ".slice/session-4.scope/inner\n";
    static const std::string leadingZero = Scope(kUser, "04");
    static const std::string namedLeadingZero = Scope(kUser, "c01");
    static const std::string bareScope = "0::/session-4.scope\n";
    static const std::string otherSlice =
        "0::/system.slice/user-" + std::string(kUser) + ".slice/session-4.scope\n";
    static const std::vector<TCase> cases = {
        {"audit-id-first",
         false,
         {},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kInit, 0},
             {"100", "sshd", "1", "0", "5", kUser, "0::/system.slice/ssh.service\n", 5},
             {"101", "bash", "100", kUser, "5", kUser, kRoot, 5},
             // The audit id wins over a scope.
             {"102", "agent", "1", kUser, "6", kUser, userScope4.c_str(), 6},
         },
         {{0, ""}, {5, kUser}, {6, kUser}}},
        {"logind-numeric-scope",
         true,
         {{"9", "UID=1000\nUSER=alice\n"}},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kInit, 0},
             {"200", "bash", "1", "1000", kUnset, kUnset, userScope9.c_str(), 9},
             {"201", "noaudit", "1", "1000", nullptr, kUnset, namedScope9.c_str(), 9},
         },
         {{0, ""}, {9, "alice"}}},
        {"logind-named-scope",
         true,
         {{"c1", "UID=1001\nUSER=bob\n"}, {"c07", "USER=nobody\n"}, {"x9", "USER=x\n"}},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kInit, 0},
             {"300", "xrdp-sesman", "1", "0", kUnset, kUnset, kRoot, 0},
             // The per-session process is root's, in the user's scope: not the user's.
             {"301", "xrdp-sesman", "300", "0", kUnset, kUnset, desktopScope.c_str(), 0},
             {"302", "Xvnc", "301", "1001", kUnset, kUnset, desktopScope.c_str(), 0xC0000001u},
             {"303", "xrdp-chansrv", "301", "1001", kUnset, kUnset, desktopScope.c_str(),
              0xC0000001u},
             // Where logind runs, its scopes alone decide: no tree.
             {"304", "moved", "302", "1001", kUnset, kUnset, kRoot, 0},
         },
         {{0, ""}, {0xC0000001u, "bob"}}},
        {"scope-of-another-form-is-none",
         false,
         {},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kInit, 0},
             {"400", "good", "1", kUser, kUnset, kUnset, userScope4.c_str(), 4},
             {"401", "forged", "1", kUser, kUnset, kUnset, forgedService.c_str(), 0},
             {"402", "below", "1", kUser, kUnset, kUnset, belowScope.c_str(), 0},
             {"403", "zero-lead", "1", kUser, kUnset, kUnset, leadingZero.c_str(), 0},
             {"404", "c-zero-lead", "1", kUser, kUnset, kUnset, namedLeadingZero.c_str(), 0},
             {"405", "bare", "1", kUser, kUnset, kUnset, bareScope.c_str(), 0},
             {"406", "other-slice", "1", kUser, kUnset, kUnset, otherSlice.c_str(), 0},
             // Another user's scope: the uid must be the slice's.
             {"407", "mismatch", "1", kOther, kUnset, kUnset, userScope4.c_str(), 0},
             {"408", "root-in-it", "1", "0", kUnset, kUnset, userScope4.c_str(), 0},
         },
         {{0, ""}, {4, kUser}}},
        {"xrdp-trees-without-logind",
         false,
         {},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kRoot, 0},
             {"500", "xrdp-sesman", "1", "0", kUnset, kUnset, kRoot, 0},
             {"501", "xrdp-sesman", "500", "0", kUnset, kUnset, kRoot, 0xD00001F5u},
             {"502", "Xvnc", "501", kUser, kUnset, kUnset, kRoot, 0xD00001F5u},
             {"503", "openbox", "501", kUser, kUnset, kUnset, kRoot, 0xD00001F5u},
             {"504", "sleep", "503", kUser, kUnset, kUnset, kRoot, 0xD00001F5u},
             {"505", "xrdp-chansrv", "501", kUser, kUnset, kUnset, kRoot, 0xD00001F5u},
             {"506", "xrdp-sesman", "501", "0", kUnset, kUnset, kRoot, 0xD00001F5u},
             // A login inside the desktop carries its own audit id.
             {"507", "login-shell", "503", kOther, "8", kOther, kRoot, 8},
             // A root desktop: its user is root.
             {"530", "xrdp-sesman", "500", "0", kUnset, kUnset, kRoot, 0xD0000212u},
             {"531", "Xvnc", "530", "0", kUnset, kUnset, kRoot, 0xD0000212u},
             // xrdp's own connection processes are the system's.
             {"510", "xrdp", "1", "0", kUnset, kUnset, kRoot, 0},
             {"511", "xrdp", "510", "0", kUnset, kUnset, kRoot, 0},
             // A user's process of that name is no session manager.
             {"520", "xrdp-sesman", "1", kUser, kUnset, kUnset, kRoot, 0},
             {"521", "child", "520", kUser, kUnset, kUnset, kRoot, 0},
             // Left by its parent: out of the tree.
             {"540", "orphan", "1", kUser, kUnset, kUnset, kRoot, 0},
         },
         {{0, ""}, {8, kOther}, {0xD00001F5u, kUser}, {0xD0000212u, "root"}}},
        {"system-session",
         false,
         {},
         {
             {"1", "init", "0", "0", kUnset, kUnset, kInit, 0},
             {"2", "kthreadd", "0", "0", kUnset, kUnset, kRoot, 0, true},
             {"3", "kworker/0:1", "2", "0", kUnset, kUnset, kRoot, 0, true},
             {"600", "cron", "1", "0", kUnset, kUnset, "0::/system.slice/cron.service\n", 0},
             {"601", "agent", "1", kUser, kUnset, kUnset, "0::/user.slice/user-1000.slice\n", 0},
         },
         {{0, ""}}},
    };
    return cases;
}

inline void Put(const std::filesystem::path& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// Makes the case's /proc in Root/proc and, where logind runs, its runtime
// folder in Root/run; returns nothing, the folders are Root's.
inline void Make(const TCase& Case, const std::filesystem::path& Root)
{
    namespace fs = std::filesystem;
    fs::create_directories(Root / "proc");
    for (const TProcess& p : Case.Processes) {
        const fs::path dir = Root / "proc" / p.sPid;
        fs::create_directories(dir);
        const std::string flags = p.bKernelThread ? "2129984" : "4194560";
        Put(dir / "stat", std::string(p.sPid) + " (" + p.sComm + ") S " + p.sPpid + " " + p.sPid +
                              " " + p.sPid + " 0 -1 " + flags +
                              " 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0\n");
        Put(dir / "status", std::string("Name:\t") + p.sComm + "\nUmask:\t0022\nState:\tS\nPid:\t" +
                                p.sPid + "\nPPid:\t" + p.sPpid + "\nUid:\t" + p.sUid + "\t" +
                                p.sUid + "\t" + p.sUid + "\t" + p.sUid + "\nGid:\t0\t0\t0\t0\n");
        if (p.sSessionId)
            Put(dir / "sessionid", p.sSessionId);
        Put(dir / "loginuid", p.sLoginUid);
        Put(dir / "cgroup", p.sCgroup);
    }
    fs::create_directories(Root / "run");
    if (Case.bLogind) {
        fs::create_directories(Root / "run" / "system");
        fs::create_directories(Root / "run" / "sessions");
        for (const auto& [name, text] : Case.LogindSessions)
            Put(Root / "run" / "sessions" / name, text);
    }
}

} // namespace rules
