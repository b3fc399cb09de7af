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

inline constexpr const char* ComputerPicture = "/ImageList/Computer.png";
inline constexpr const char* UserPicture = "/ImageList/User.png";
inline constexpr const char* ProcessPicture = "/ImageList/Process.png";
} // namespace SessionText
