/*
 * Names the askpass helper and the environment variables that carry its socket, user and host.
 */
#include "sshlink/Askpass.h"

namespace sshlink {

const char kAskpassHelperName[] = "larkspan-askpass";
const char kAskpassSocketVariable[] = "TESSALINE_ASKPASS_SOCKET";
const char kAskpassUserVariable[] = "TESSALINE_ASKPASS_USER";
const char kAskpassHostVariable[] = "TESSALINE_ASKPASS_HOST";

} // namespace sshlink
