#pragma once
// What the session screen and the command line say alike: an operation's
// progress and status texts, the listing's header and the answers' markers,
// and the pictures of the views. What the plug-in must spell alike comes from
// its interface header.

#include "vantor/ActionPlugin.h"

namespace SessionText {
inline constexpr const char* TitlePrefix = "Message Sent ";

inline constexpr const char* ProgressDash = " - ";
inline constexpr const char* ProgressSuffix = "% Complete";
inline constexpr const char* ErrorMarker = VANTOR_FAILURE_MARKER;
inline constexpr const char* OperationComplete = " - Operation Complete";
inline constexpr const char* CommandDone = VANTOR_ANSWER_DONE;
inline constexpr const char* LogDash = " - ";
inline constexpr const char* ListingHeader = VANTOR_LISTING_HEADER;
// The report's columns: the listing's five, then on every row its session's
// state (the state view groups by it), its session's words, kind, state
// and client in one value, which the search reads, and the process's owner
// where it is not the session's user (empty otherwise). What changes from
// listing to listing (times, load, memory) stays out of the rows, so that an
// entry stays the same entry across a refresh; the session book answers for
// it, and for kind and client, by name (SessionBook.h).
#define SESSION_TEXT_WORDS_COLUMN "SESSION_WORDS"
inline constexpr const char* SessionWordsColumn = SESSION_TEXT_WORDS_COLUMN;
inline constexpr const char* ReportHeader = VANTOR_COLUMN_COMPUTER
    "," VANTOR_COLUMN_PROCESS_NAME ", " VANTOR_COLUMN_PROCESS_ID ", " VANTOR_COLUMN_SESSION_ID
    ", " VANTOR_COLUMN_USER_NAME ", " VANTOR_COLUMN_STATE ", " SESSION_TEXT_WORDS_COLUMN
    ", " VANTOR_COLUMN_OWNER VANTOR_LINE_END;

inline constexpr const char* ComputerPicture = "/ImageList/Computer.png";
inline constexpr const char* UserPicture = "/ImageList/User.png";
inline constexpr const char* ProcessPicture = "/ImageList/Process.png";
inline constexpr const char* NetworkPicture = "/ImageList/Network.png";
} // namespace SessionText
