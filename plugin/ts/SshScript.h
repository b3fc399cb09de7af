#pragma once
// The POSIX sh script that a remote server runs for one round trip. It reads
// /proc by the rules of the local provider and answers in the line format
// that ParseAnswer (SshAnswer.h) reads. Ids go into it as decimal numbers;
// the message goes in as octal escapes inside single quotes, so nothing sent
// can change what the script does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts::ssh {

enum class TVerb { Snapshot, Kill, Message, Disconnect, Logoff };

// The remote command line: fixed, the script itself comes on standard input.
extern const char kRemoteCommand[];

// The script for Verb on Id; Session only for Kill (the process must still
// belong to it), Text (bytes for the terminals) only for Message. ProcRoot
// stands in for /proc where tests give the script a tree of their own, and
// SelfPid (0: the script's own shell) for the process the script runs as.
// Without bSnapshotAfter a command answers its result alone.
std::string BuildScript(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session = {},
                        std::string_view Text = {}, std::string_view ProcRoot = "/proc",
                        bool bSnapshotAfter = true, uint32_t SelfPid = 0);

// Text as printf %b octal escapes (\0ooo for every byte).
std::string OctalEscape(std::string_view Text);

} // namespace ts::ssh
