#pragma once
// The POSIX sh script that a remote server runs for one round trip. It reads
// /proc by the rules of the local provider and answers in the line format
// that ParseAnswer (SshAnswer.h) reads. Ids go into it as decimal numbers;
// the message and the sudo password go in as octal escapes inside single
// quotes, so nothing sent can change what the script does. Its sh and awk
// live as files of their own in remote/, embedded at build time
// (EmbedRemote.cmake); this unit only assembles them.
//
// An account that is not root acts on another user's processes through the
// server's sudo: the privileged step is fixed code of its own (the root
// code), run as "sudo sh -c GATE tsl STEP ARGS...", GATE a short fixed
// command that reads the message texts and the code from standard input
// (after the password line when sudo asks for one): sudo's log names the
// step and its ids, never the code or the text.
// The code checks every argument itself and acts on a process only after
// checking, right then, that it belongs to the session named.

#include "ts/ScriptNumbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts::ssh {

enum class TVerb { Snapshot, Kill, Message, Disconnect, Logoff };

// The remote command line: fixed, the script itself comes on standard input.
extern const char kRemoteCommand[];

// What the script answers for the failures of sudo (besides the step's own
// codes), and the longest escaped message it hands to sudo: numbers shared
// with the script (ScriptNumbers.h).
inline constexpr uint32_t kSudoMissing = ScriptNumber("nosudo");
inline constexpr uint32_t kSudoNeedsPassword = ScriptNumber("needpw");
inline constexpr uint32_t kSudoWrongPassword = ScriptNumber("wrongpw");
inline constexpr uint32_t kSudoNotAllowed = ScriptNumber("notallowed");
inline constexpr uint32_t kSudoMessageTooLong = ScriptNumber("toolong");
inline constexpr size_t kSudoTextMax = ScriptNumber("textmax");
// How long one sudo run may take, its own delays included.
inline constexpr int kSudoTimeoutSeconds = 15;

struct TScriptOptions {
    // Kill: the process must still belong to this session.
    std::optional<uint32_t> Session = {};
    // Message: the bytes for the terminals, and the title and text for a
    // desktop's message window.
    std::string_view Text = {};
    std::string_view DesktopTitle = {};
    std::string_view DesktopText = {};
    // Commands: the password for sudo when sudo -n is not enough; empty: none.
    std::string_view SudoPassword = {};
    // False: a command answers its result alone, without the table after it.
    bool bSnapshotAfter = true;
    // The table carries the details of each session and process.
    bool bDetails = false;
    // For tests: the folders that stand for /proc and for logind's runtime
    // folder, the folders of the desktop tools, the process the script runs
    // as (0: its own shell), and how long sudo may take.
    std::string_view ProcRoot = "/proc";
    std::string_view LogindRoot = "/run/systemd";
    std::string_view ToolPath = "/usr/local/bin:/usr/bin:/bin";
    // Where the X displays have their sockets (tests: a folder of their own).
    std::string_view XSocketDir = "/tmp/.X11-unix";
    uint32_t SelfPid = 0;
    int SudoTimeoutSeconds = kSudoTimeoutSeconds;
};

// The script for Verb on Id. A snapshot never carries the password nor the
// root code: listing needs no rights.
std::string BuildScript(TVerb Verb, uint32_t Id, const TScriptOptions& Options = {});

// The root code alone, for ProcRoot, as the script hands it to sudo's sh
// after the assignments of tsl_text, tsl_dtitle and tsl_dtext; and,
// for tests, only the functions that check what it is given.
std::string RootCode(std::string_view ProcRoot = "/proc",
                     std::string_view ToolPath = "/usr/local/bin:/usr/bin:/bin",
                     std::string_view XSocketDir = "/tmp/.X11-unix",
                     std::string_view LogindRoot = "/run/systemd");
std::string RootChecks(std::string_view ProcRoot, std::string_view LogindRoot = "/run/systemd");
// The texts of a message: the bytes for the terminals, and the title and
// text for the message window of a desktop.
struct TMessageTexts {
    std::string_view Text = {};
    std::string_view DesktopTitle = {};
    std::string_view DesktopText = {};
};
// The root code for the loop of a run of requests (rootloop.sh): the texts,
// then the root code itself, which runs the loop as "sh -s -- loop".
std::string LoopCode(const TMessageTexts& Texts = {}, std::string_view ProcRoot = "/proc",
                     std::string_view ToolPath = "/usr/local/bin:/usr/bin:/bin",
                     std::string_view XSocketDir = "/tmp/.X11-unix",
                     std::string_view LogindRoot = "/run/systemd");
// Text as printf %b octal escapes (\0ooo for every byte).
std::string OctalEscape(std::string_view Text);

} // namespace ts::ssh
