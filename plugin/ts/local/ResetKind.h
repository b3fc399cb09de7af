#pragma once
// What kind of session a session of the table is, which decides what a
// reset does to it.

#include "ts/local/ProcSnapshot.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace ts {

enum class TResetKind {
    Terminal, // hung up
    Xrdp,     // its client's xrdp process is ended
    X2Go,     // suspended by X2Go's own tool
};

// An xrdp desktop: an xrdp tree, or a session holding a process started by
// root's process of xrdp's session manager (its X server, its channel
// server). X2Go: a session holding X2Go's agent. Any other is a terminal
// session.
TResetKind ResetKindOf(const proc::TProcSnapshot& Table, uint32_t SessionId);

// The same for every session of the table in one pass: the desktops; a
// session left out is a terminal session.
std::unordered_map<uint32_t, TResetKind> ResetKindsOf(const proc::TProcSnapshot& Table);

} // namespace ts
