#pragma once
// The password's way from the manager to larkspan-askpass, the helper that
// ssh runs to ask for it: what both ends must spell alike. The helper's
// environment holds the path of a socket, never the password.

namespace sshlink {

// The helper's file name beside the program.
extern const char kAskpassHelperName[];
// The variable naming the socket that hands the password over once.
extern const char kAskpassSocketVariable[];
// The variables naming the user and host whose password prompt is answered.
extern const char kAskpassUserVariable[];
extern const char kAskpassHostVariable[];

} // namespace sshlink
