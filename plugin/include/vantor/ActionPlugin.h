#ifndef VANTOR_ACTION_PLUGIN_H
#define VANTOR_ACTION_PLUGIN_H
/* The action plug-in's interface: the five functions the plug-in exports and
 * the host calls, and the texts both sides must spell alike. Texts cross it
 * as UTF-8. A text the plug-in hands out belongs to the request and stays
 * valid until the next call on that request. Plain C, so that a plug-in need
 * not be written in C++. */

#ifdef __cplusplus
extern "C" {
#endif

/* A new request for one computer; null when none could be made. */
void* RequestInit(const char* sComputer);
/* Sets a named value of the request; the value a name was set to first counts. */
void RequestSetValue(void* pHandle, const char* sName, const char* sValue);
/* Runs an action; *sOutput is a listing or a failure text. */
int RequestExecute(void* pHandle, const char* sAction, const char** sOutput);
/* Forgets the values of the request. */
void RequestClear(void* pHandle);
/* Frees the request; null is ignored. */
void RequestFree(void* pHandle);

#ifdef __cplusplus
}
#endif

/* Names of the exported functions, for the host's symbol look-up. */
#define VANTOR_REQUEST_INIT "RequestInit"
#define VANTOR_REQUEST_SET_VALUE "RequestSetValue"
#define VANTOR_REQUEST_EXECUTE "RequestExecute"
#define VANTOR_REQUEST_CLEAR "RequestClear"
#define VANTOR_REQUEST_FREE "RequestFree"

/* Actions. */
#define VANTOR_ACTION_LIST "LIST"
#define VANTOR_ACTION_KILL_PROCESS "KILL_PROCESS"
#define VANTOR_ACTION_SEND_MESSAGE "SEND_MESSAGE"
#define VANTOR_ACTION_DISCONNECT_SESSION "DISCONNECT_SESSION"
#define VANTOR_ACTION_LOGOFF_SESSION "LOGOFF_SESSION"

/* Request values. The host also sends USER_NAME, which the plug-in ignores. */
#define VANTOR_VALUE_PROCESS_ID "PROCESS_ID"
#define VANTOR_VALUE_SESSION_ID "SESSION_ID"
#define VANTOR_VALUE_MESSAGE "MESSAGE"
#define VANTOR_VALUE_TITLE "TITLE"
#define VANTOR_VALUE_USER_NAME "USER_NAME"
/* The password the computer was opened with, set by a host on a command
 * (never on LIST) only when one was given. A server account that is not root
 * needs it again for sudo. The plug-in keeps it apart from the other values,
 * never echoes it, and overwrites its copies once the action is done. */
#define VANTOR_VALUE_SUDO_PASSWORD "SUDO_PASSWORD"
/* The remote account the host opened the computer with: the user name of
 * the credentials as the server is to see it (DOMAIN\user when a domain was
 * given), set by a host on every request, LIST included, when one was given;
 * without it, the user's own default (ssh's choice, the user's keys). The
 * plug-in reaches the server only as this account: it rides on a master only
 * when that master was opened for the computer and this account, and
 * connects by itself as this account otherwise. */
#define VANTOR_VALUE_REMOTE_ACCOUNT "REMOTE_ACCOUNT"

/* A run of commands for one computer: a host sets MORE_FOLLOWS to "1" on a
 * command when another request for the same computer follows at once. Such
 * a command answers VANTOR_ANSWER_DONE when it succeeds, and the request that
 * ends the run (without the value) answers with one listing that leaves out
 * what every command of the run removed; should that last command fail, its
 * failure line follows the listing. A request without the value answers as
 * it always did. */
#define VANTOR_VALUE_MORE_FOLLOWS "MORE_FOLLOWS"
#define VANTOR_MORE_FOLLOWS_YES "1"
#define VANTOR_ANSWER_DONE "OK"

/* The listing: this header line, then one line per process, each ended by
 * CR LF. The blanks after the commas belong to the header as it always was;
 * a reader trims column names. */
#define VANTOR_LISTING_HEADER "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n"
#define VANTOR_COLUMN_COMPUTER "COMPUTER"
#define VANTOR_COLUMN_PROCESS_NAME "PROCESS_NAME"
#define VANTOR_COLUMN_PROCESS_ID "PROCESS_ID"
#define VANTOR_COLUMN_SESSION_ID "SESSION_ID"
#define VANTOR_COLUMN_USER_NAME "USER_NAME"
#define VANTOR_LINE_END "\r\n"

/* Details: a host that sets DETAILS to "1" on a request gets, in each
 * listing that request answers with, the header VANTOR_DETAILS_HEADER in
 * place of VANTOR_LISTING_HEADER: the same five columns first, then more. A
 * reader that knows only the five columns by name reads the same rows; a
 * reader that compares the header line whole takes the answer for no
 * listing at all. Nothing else changes: a request without the value gets
 * the listing as it always was, byte for byte.
 *   Of each process (every row): OWNER, the account it runs as; CPU_TIME,
 * the milliseconds of processor time it has used; MEMORY, its resident
 * memory in KiB; AGE, how many milliseconds ago it started, as of the
 * listing, by the server's clock. Two listings give a process's load in
 * between: the difference of CPU_TIME over the difference of AGE, for a row
 * with the same PROCESS_ID whose AGE grew.
 *   Of each session, on the first row of that session in the listing and
 * empty on its other rows: KIND (one of the VANTOR_KIND_ words), STATE (one
 * of the VANTOR_STATE_ words, empty when unknown), CLIENT (the client's
 * address, empty when unknown), LOGON_TIME (the start of its earliest
 * process) and DISCONNECTED_SINCE (only while disconnected, when known), both
 * in seconds since 1970-01-01 UTC by the server's clock, and IDLE (seconds
 * since the last input, empty when unknown). Numbers are decimal. */
#define VANTOR_VALUE_DETAILS "DETAILS"
#define VANTOR_DETAILS_YES "1"
#define VANTOR_DETAILS_HEADER                                                                      \
    "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME, OWNER, CPU_TIME, MEMORY, AGE, "     \
    "KIND, STATE, CLIENT, LOGON_TIME, DISCONNECTED_SINCE, IDLE\r\n"
#define VANTOR_COLUMN_OWNER "OWNER"
#define VANTOR_COLUMN_CPU_TIME "CPU_TIME"
#define VANTOR_COLUMN_MEMORY "MEMORY"
#define VANTOR_COLUMN_AGE "AGE"
#define VANTOR_COLUMN_KIND "KIND"
#define VANTOR_COLUMN_STATE "STATE"
#define VANTOR_COLUMN_CLIENT "CLIENT"
#define VANTOR_COLUMN_LOGON_TIME "LOGON_TIME"
#define VANTOR_COLUMN_DISCONNECTED_SINCE "DISCONNECTED_SINCE"
#define VANTOR_COLUMN_IDLE "IDLE"
#define VANTOR_KIND_SSH "ssh"
#define VANTOR_KIND_XRDP "xrdp"
#define VANTOR_KIND_X2GO "X2Go"
#define VANTOR_KIND_CONSOLE "console"
#define VANTOR_KIND_OTHER "other"
#define VANTOR_STATE_ACTIVE "active"
#define VANTOR_STATE_DISCONNECTED "disconnected"
#define VANTOR_STATE_CLOSING "closing"

/* Every failure text holds this; where a system call failed it is the
 * marker, a blank, one of the failures below, a blank and the call's
 * errno-style code in parentheses: "ERROR: Could not kill process (3)". */
#define VANTOR_FAILURE_MARKER "ERROR:"
#define VANTOR_FAILURE_OPEN "Could not open connection to server"
#define VANTOR_FAILURE_LIST "Could not get process list"
#define VANTOR_FAILURE_KILL "Could not kill process"
#define VANTOR_FAILURE_SEND "Could not send message"
#define VANTOR_FAILURE_DISCONNECT "Could not disconnect session"
#define VANTOR_FAILURE_LOGOFF "Could not logoff session"
/* The failure text of a server that cannot be reached, before its code and
 * ")"; the host answers with it too for a computer whose credentials failed. */
#define VANTOR_OPEN_FAILED VANTOR_FAILURE_MARKER " " VANTOR_FAILURE_OPEN " ("

#endif
