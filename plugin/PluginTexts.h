/*
 * Turns the plain string macros of the C interface into char16_t constants, so that rows, answers
 * and value look-ups work in UTF-16 without converting at run time. An empty u"" before a macro
 * joins with it into one UTF-16 literal, which works only while the macro expands to string
 * literals. The listing and command code take their words from here.
 */
#pragma once
// Every text the plug-in answers with, and the names it understands; those
// the host shares come from the interface header.

#include "vantor/ActionPlugin.h"

namespace vantor::texts {

inline constexpr char16_t kListingHeader[] = u"" VANTOR_LISTING_HEADER;
inline constexpr char16_t kDetailsHeader[] = u"" VANTOR_DETAILS_HEADER;
inline constexpr char16_t kLineEnd[] = u"" VANTOR_LINE_END;
inline constexpr char16_t kFieldSeparator = u',';
// A field holding one of these goes out between double quotes, with the
// quote and the backslash escaped by a backslash.
inline constexpr char16_t kQuotedCharacters[] = u",\"\\";
// AppendField puts the escape before these two characters only inside a quoted field, so both must
// also stand in kQuotedCharacters.
inline constexpr char16_t kQuote = u'"';
inline constexpr char16_t kEscape = u'\\';
// Fills the user column when a session has no record or its record has no user name.
inline constexpr char16_t kSystemUser[] = u"System";
inline constexpr char16_t kInitialOutput[] = u" ";
// Answers a successful command in place of the listing while more requests of the run follow.
inline constexpr char16_t kCommandDone[] = u"" VANTOR_ANSWER_DONE;

inline constexpr char16_t kFailureMarker[] = u"" VANTOR_FAILURE_MARKER;
inline constexpr char16_t kUnknownAction[] = u"ERROR: Unknown action";
// Stops after the opening parenthesis: the error code and kCodeEnd complete the text, as in
// "ERROR: Could not kill process (3)".
#define VANTOR_FAILURE_TEXT(failure) u"" VANTOR_FAILURE_MARKER " " failure " ("
inline constexpr char16_t kOpenFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_OPEN);
inline constexpr char16_t kListFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_LIST);
inline constexpr char16_t kKillFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_KILL);
inline constexpr char16_t kSendFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_SEND);
inline constexpr char16_t kDisconnectFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_DISCONNECT);
inline constexpr char16_t kLogoffFailed[] = VANTOR_FAILURE_TEXT(VANTOR_FAILURE_LOGOFF);
#undef VANTOR_FAILURE_TEXT
inline constexpr char16_t kCodeEnd[] = u")";

inline constexpr char16_t kActionList[] = u"" VANTOR_ACTION_LIST;
inline constexpr char16_t kActionKillProcess[] = u"" VANTOR_ACTION_KILL_PROCESS;
inline constexpr char16_t kActionSendMessage[] = u"" VANTOR_ACTION_SEND_MESSAGE;
inline constexpr char16_t kActionDisconnectSession[] = u"" VANTOR_ACTION_DISCONNECT_SESSION;
inline constexpr char16_t kActionLogoffSession[] = u"" VANTOR_ACTION_LOGOFF_SESSION;

// KILL_PROCESS needs this one; the session id beside it is optional there, but required by the
// message, disconnect and log-off commands.
inline constexpr char16_t kValueProcessId[] = u"" VANTOR_VALUE_PROCESS_ID;
inline constexpr char16_t kValueSessionId[] = u"" VANTOR_VALUE_SESSION_ID;
inline constexpr char16_t kValueDetails[] = u"" VANTOR_VALUE_DETAILS;
inline constexpr char16_t kDetailsYes[] = u"" VANTOR_DETAILS_YES;
inline constexpr char16_t kValueMessage[] = u"" VANTOR_VALUE_MESSAGE;
inline constexpr char16_t kValueTitle[] = u"" VANTOR_VALUE_TITLE;
inline constexpr char16_t kValueSudoPassword[] = u"" VANTOR_VALUE_SUDO_PASSWORD;
inline constexpr char16_t kValueRemoteAccount[] = u"" VANTOR_VALUE_REMOTE_ACCOUNT;
inline constexpr char16_t kValueMoreFollows[] = u"" VANTOR_VALUE_MORE_FOLLOWS;
inline constexpr char16_t kMoreFollowsYes[] = u"" VANTOR_MORE_FOLLOWS_YES;

} // namespace vantor::texts
