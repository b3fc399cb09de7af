// What a master's control socket sends, read into packets. The input comes
// in pieces of a size its first byte chooses, as reads from a socket do;
// the packets are those of the whole input at once, each written out again
// is the bytes it was taken from, and a bad length stops the reading.

#include "Require.h"
#include "sshlink/MuxPacket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using TPackets = std::vector<std::pair<uint32_t, std::string>>;

// Takes every whole packet off In; false once a length was out of bounds.
bool TakeAll(std::string& In, TPackets& Packets)
{
    for (;;) {
        const std::string before = In;
        uint32_t type = 0;
        std::string body;
        switch (sshlink::TakeMuxPacket(In, type, body)) {
        case sshlink::TMuxTake::Packet:
            Require(body.size() + 4 <= sshlink::kMaxMuxPacket, "a packet beyond the cap");
            Require(before.compare(0, std::string::npos, sshlink::MuxPacket(type, body) + In) == 0,
                    "a packet written out is not the bytes it was taken from");
            Packets.emplace_back(type, std::move(body));
            break;
        case sshlink::TMuxTake::NeedMore:
            Require(In == before, "waiting for more changed what was read");
            return true;
        case sshlink::TMuxTake::Broken: {
            std::string_view head(In);
            uint32_t length = 0;
            Require(sshlink::GetU32(head, length) &&
                        (length < 4 || length > sshlink::kMaxMuxPacket),
                    "a length within bounds was refused");
            return false;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const size_t piece = 1 + Data[0] % 16;
    const std::string input(reinterpret_cast<const char*>(Data) + 1, Size - 1);

    std::string whole = input;
    TPackets atOnce;
    const bool bWholeFine = TakeAll(whole, atOnce);

    std::string in;
    TPackets inPieces;
    bool bFine = true;
    for (size_t at = 0; at < input.size() && bFine; at += piece) {
        in.append(input, at, piece);
        bFine = TakeAll(in, inPieces);
    }
    Require(bFine == bWholeFine && inPieces == atOnce,
            "read in pieces, the packets differ from those of the whole");
    return 0;
}
