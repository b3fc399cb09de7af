/*
 * Builds and splits ssh multiplexing packets: a big-endian length, a type and a body, where the
 * length counts the type but not itself.
 */
#include "sshlink/MuxPacket.h"

namespace sshlink {

void PutU32(std::string& Into, uint32_t Value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        Into.push_back(static_cast<char>((Value >> shift) & 0xff));
}

void PutString(std::string& Into, std::string_view Value)
{
    PutU32(Into, static_cast<uint32_t>(Value.size()));
    Into.append(Value);
}

bool GetU32(std::string_view& From, uint32_t& Value)
{
    if (From.size() < 4)
        return false;
    Value = 0;
    // Without the unsigned cast, bytes from 0x80 up could be sign-extended and spoil the higher
    // bits.
    for (int i = 0; i < 4; ++i)
        Value = (Value << 8) | static_cast<unsigned char>(From[static_cast<size_t>(i)]);
    From.remove_prefix(4);
    return true;
}

std::string MuxPacket(uint32_t Type, std::string_view Body)
{
    std::string packet;
    // A 3-byte body gives length 7 and 11 bytes in all.
    PutU32(packet, static_cast<uint32_t>(Body.size() + 4));
    PutU32(packet, Type);
    packet.append(Body);
    return packet;
}

TMuxTake TakeMuxPacket(std::string& In, uint32_t& Type, std::string& Body)
{
    std::string_view in(In);
    uint32_t length = 0;
    if (!GetU32(in, length))
        return TMuxTake::NeedMore;
    // Judged before waiting for the body, so an absurd length fails at once.
    if (length < 4 || length > kMaxMuxPacket)
        return TMuxTake::Broken;
    if (in.size() < length)
        return TMuxTake::NeedMore;
    GetU32(in, Type);
    Body.assign(in.substr(0, length - 4));
    In.erase(0, 4 + static_cast<size_t>(length));
    return TMuxTake::Packet;
}

} // namespace sshlink
