#pragma once
// The session screen's own texts: captions, view and option names, action
// names and the texts of its status bar and log. What the plug-in must spell
// alike comes from its interface header.

#include "vantor/ActionPlugin.h"

namespace ExecuteText {
inline constexpr const char* MainTab = "Main";
inline constexpr const char* StatusTab = "Status";
inline constexpr const char* MainHeader = "  Tessaline";
inline constexpr const char* StatusHeader = "  Status";
inline constexpr const char* SearchCaption = "Search...";
inline constexpr const char* OptionsLabel = "Options:";
inline constexpr const char* ExecuteButton = "Execute";
inline constexpr const char* RefreshButton = "Refresh";
inline constexpr const char* CloseButton = "Close";

inline constexpr const char* Views[] = {
    "Session View; Group By Server", "Session View; Group By User", "Process View; Group By Server",
    "Process View; Group By User", "Process View; Group By Process"};
inline constexpr const char* SessionOptions[] = {"Send Message", "Reset Session", "Logoff Session"};
inline constexpr const char* ProcessOptions[] = {"Kill Process"};

inline constexpr const char* List = VANTOR_ACTION_LIST;
inline constexpr const char* SendMessage = VANTOR_ACTION_SEND_MESSAGE;
inline constexpr const char* DisconnectSession = VANTOR_ACTION_DISCONNECT_SESSION;
inline constexpr const char* LogoffSession = VANTOR_ACTION_LOGOFF_SESSION;
inline constexpr const char* KillProcess = VANTOR_ACTION_KILL_PROCESS;

inline constexpr const char* ProcessId = VANTOR_VALUE_PROCESS_ID;
inline constexpr const char* SessionId = VANTOR_VALUE_SESSION_ID;
inline constexpr const char* Message = VANTOR_VALUE_MESSAGE;
inline constexpr const char* Title = VANTOR_VALUE_TITLE;
inline constexpr const char* UserName = VANTOR_VALUE_USER_NAME;
inline constexpr const char* TitlePrefix = "Message Sent ";

inline constexpr const char* Connecting = "Connecting to servers...";
inline constexpr const char* ProgressDash = " - ";
inline constexpr const char* ProgressSuffix = "% Complete";
inline constexpr const char* GettingList = "Getting List";
inline constexpr const char* KillingProcess = "Kill Process";
inline constexpr const char* LoggingOff = "Logoff Session";
inline constexpr const char* SendingMessage = "Send Message";
inline constexpr const char* ResettingSession = "Reset Session";

inline constexpr const char* ErrorMarker = VANTOR_FAILURE_MARKER;
inline constexpr const char* OperationComplete = " - Operation Complete";
inline constexpr const char* LogDash = " - ";
inline constexpr const char* ListingHeader = VANTOR_LISTING_HEADER;
inline constexpr const char* LogHeader = "MESSAGE, ERROR, TIME\r\n";
inline constexpr const char* LogTarget = "Log";
inline constexpr const char* LogTrue = "TRUE";
inline constexpr const char* LogFalse = "FALSE";

inline constexpr const char* ComputerPicture = "/ImageList/Computer.png";
inline constexpr const char* UserPicture = "/ImageList/User.png";
inline constexpr const char* ProcessPicture = "/ImageList/Process.png";
} // namespace ExecuteText
