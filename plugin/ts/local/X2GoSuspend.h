#pragma once
// Reset of an X2Go desktop: X2Go's own suspend, run as the session's user,
// leaves the session ready for the client to resume.

#include "ts/local/DesktopMessage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ts::desktop {

// The agent that carries an X2Go session, and the tool that suspends one.
inline constexpr char kX2GoAgentName[] = "x2goagent";
inline constexpr char kX2GoSuspendTool[] = "x2gosuspend-session";

// The session name that the agent's command line (NUL-separated) gives as
// "-name X2GO-NAME"; empty when none, or when NAME is not of X2Go's plain
// characters (letters, digits, ".", "_", "-", "@").
std::string X2GoSessionName(std::string_view CommandLine);

// Suspends the session whose agent is process AgentPid below ProcRoot:
// x2gosuspend-session NAME as the agent's user, awaited. 0, or ENOMEDIUM
// when the tool is missing, EHOSTDOWN when it failed, ESRCH when the agent
// names no session, EPERM when we may not act as its user.
uint32_t SuspendX2GoSession(const std::string& ProcRoot, uint32_t AgentPid,
                            const TDesktopConfig& Config);

} // namespace ts::desktop
