#pragma once
// Every text the plug-in answers with, and the names it understands.

namespace vantor::texts {

inline constexpr char16_t kListingHeader[] =
    u"COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n";
inline constexpr char16_t kLineEnd[] = u"\r\n";
inline constexpr char16_t kFieldSeparator = u',';
inline constexpr char16_t kSystemUser[] = u"System";
inline constexpr char16_t kInitialOutput[] = u" ";

inline constexpr char16_t kUnknownAction[] = u"ERROR: Unknown action";
inline constexpr char16_t kOpenFailed[] = u"ERROR: Could not open connection to server (";
inline constexpr char16_t kListFailed[] = u"ERROR: Could not get process list (";
inline constexpr char16_t kKillFailed[] = u"ERROR: Could not kill process (";
inline constexpr char16_t kSendFailed[] = u"ERROR: Could not send message (";
inline constexpr char16_t kDisconnectFailed[] = u"ERROR: Could not disconnect session (";
inline constexpr char16_t kLogoffFailed[] = u"ERROR: Could not logoff session (";
inline constexpr char16_t kCodeEnd[] = u")";

inline constexpr char16_t kActionList[] = u"LIST";
inline constexpr char16_t kActionKillProcess[] = u"KILL_PROCESS";
inline constexpr char16_t kActionSendMessage[] = u"SEND_MESSAGE";
inline constexpr char16_t kActionDisconnectSession[] = u"DISCONNECT_SESSION";
inline constexpr char16_t kActionLogoffSession[] = u"LOGOFF_SESSION";

inline constexpr char16_t kValueProcessId[] = u"PROCESS_ID";
inline constexpr char16_t kValueSessionId[] = u"SESSION_ID";
inline constexpr char16_t kValueMessage[] = u"MESSAGE";
inline constexpr char16_t kValueTitle[] = u"TITLE";

} // namespace vantor::texts
