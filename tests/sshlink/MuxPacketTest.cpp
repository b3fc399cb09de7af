// The framing of the master's packets: what the reader takes off the bytes
// read so far, and what it refuses.

#include "sshlink/MuxPacket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sshlink;

// A length field and what follows it, the length as given.
std::string Framed(uint32_t Length, const std::string& Rest)
{
    std::string bytes;
    PutU32(bytes, Length);
    return bytes + Rest;
}

// The length counts the four type bytes and the body but not itself, so 4 is the smallest valid
// value. Length 7 with type 5 leaves the three bytes "abc" as body; length 8 with six bytes there
// has to wait. A length beyond the cap is refused at once, before any of the body has come.
TEST(MuxPacket, TakesWholePacketsAndRefusesBadLengths)
{
    // The size is given because the literal holds zero bytes, at which a plain conversion would
    // stop.
    const std::string typeOnly = Framed(4, std::string("\x80\x00\x00\x01", 4));
    struct {
        const char* name;
        std::string in;
        TMuxTake take;
        uint32_t type;
        std::string body;
        std::string left;
    } cases[] = {
        {"nothing yet", "", TMuxTake::NeedMore, 0, "", ""},
        {"part of the length", std::string("\0\0", 2), TMuxTake::NeedMore, 0, "", ""},
        {"part of the body", Framed(8, "ABCDxy"), TMuxTake::NeedMore, 0, "", ""},
        {"type only", typeOnly, TMuxTake::Packet, 0x80000001, "", ""},
        {"packet and the start of the next", typeOnly + std::string("\0\0", 2), TMuxTake::Packet,
         0x80000001, "", std::string("\0\0", 2)},
        {"body", Framed(7, std::string("\0\0\0\x05", 4) + "abc"), TMuxTake::Packet, 5, "abc", ""},
        {"largest", Framed(kMaxMuxPacket, std::string(kMaxMuxPacket, 'x')), TMuxTake::Packet,
         0x78787878, std::string(kMaxMuxPacket - 4, 'x'), ""},
        {"shorter than its type", Framed(3, "abc"), TMuxTake::Broken, 0, "", ""},
        {"empty", Framed(0, ""), TMuxTake::Broken, 0, "", ""},
        {"beyond the cap", Framed(kMaxMuxPacket + 1, ""), TMuxTake::Broken, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since taking a packet removes its bytes and c.in is still needed for comparison.
        std::string in = c.in;
        uint32_t type = 0;
        std::string body;
        ASSERT_EQ(TakeMuxPacket(in, type, body), c.take);
        if (c.take != TMuxTake::Packet) {
            EXPECT_EQ(in, c.in); // nothing taken
            continue;
        }
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(in, c.left);
        // Framing the parts again and adding what was left must give back the input, which ties
        // writer and reader together.
        EXPECT_EQ(MuxPacket(type, body) + in, c.in);
    }
}

} // namespace
