#pragma once
// The framing of the master's protocol (OpenSSH's PROTOCOL.mux): a 32-bit
// big-endian length, then a 32-bit type and the body. Pure: the packet
// reader is the entry for fuzzing what a control socket sends.

#include <cstdint>
#include <string>
#include <string_view>

namespace sshlink {

// A master's packets are a few bytes; a bigger one is not a master talking.
inline constexpr uint32_t kMaxMuxPacket = 64 * 1024;

void PutU32(std::string& Into, uint32_t Value);
void PutString(std::string& Into, std::string_view Value);
// Takes a big-endian 32-bit value off the front of From; false when fewer
// than four bytes are left.
bool GetU32(std::string_view& From, uint32_t& Value);
// The packet of Type with Body, length in front.
std::string MuxPacket(uint32_t Type, std::string_view Body);

enum class TMuxTake {
    Packet,   // Type and Body hold the packet, In lost its bytes
    NeedMore, // no whole packet yet; In unchanged
    Broken,   // the length is out of bounds: not a master talking
};

// Takes the first whole packet off the front of In, the bytes read so far.
TMuxTake TakeMuxPacket(std::string& In, uint32_t& Type, std::string& Body);

} // namespace sshlink
