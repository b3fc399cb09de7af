#include "sshlink/Askpass.h"

namespace sshlink {

const char kAskpassHelperName[] = "larkspan-askpass";
const char kAskpassSocketVariable[] = "TESSALINE_ASKPASS_SOCKET";

} // namespace sshlink
