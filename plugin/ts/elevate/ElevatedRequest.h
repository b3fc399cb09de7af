#pragma once
// What the plug-in asks of its polkit helper, as the text the helper reads on
// standard input, and the helper's one-line answer. The helper runs as root,
// so the reader takes exactly this grammar and nothing else:
//
//   tessaline-elevate 1          the grammar and its version
//   verb VERB                    kill, message, disconnect or logoff
//   pid N                        kill only: 1 .. 2147483647
//   session N                    every verb: 0 .. 4294967294
//   title LENGTH                 message only: LENGTH bytes of UTF-8 follow,
//   TEXT                         then a line end of their own
//   message LENGTH               message only, as title
//   TEXT
//   end
//
// Every line ends in LF; the fields stand in this order, each once, and
// nothing follows "end". Numbers are decimal digits without sign or leading
// zero.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ts {

enum class TElevatedVerb { Kill, Message, Disconnect, Logoff };

struct TElevatedRequest {
    TElevatedVerb Verb = TElevatedVerb::Kill;
    uint32_t ProcessId = 0;
    uint32_t SessionId = 0;
    std::string Title;   // UTF-8
    std::string Message; // UTF-8
};

inline constexpr size_t kMaxElevatedTitleBytes = 4096;
inline constexpr size_t kMaxElevatedMessageBytes = 65536;
// The longest request the grammar allows, with room for its field lines.
inline constexpr size_t kMaxElevatedRequestBytes =
    kMaxElevatedTitleBytes + kMaxElevatedMessageBytes + 256;

const char* ElevatedVerbName(TElevatedVerb Verb);

// The request's text; EMSGSIZE in Error (and nothing) when a text is longer
// than the grammar allows.
bool FormatElevatedRequest(const TElevatedRequest& Request, std::string& Text, int& Error);

// 0 when Text is one whole request, else EINVAL (or EMSGSIZE for an
// over-long text); Request is set only on success.
int ParseElevatedRequest(std::string_view Text, TElevatedRequest& Request);

// "done" for Code 0, else "failed CODE"; one line.
std::string FormatElevatedAnswer(uint32_t Code);
bool ParseElevatedAnswer(std::string_view Text, uint32_t& Code);

} // namespace ts
