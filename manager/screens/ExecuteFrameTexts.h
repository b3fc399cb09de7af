#pragma once
// The session screen's own texts: captions and the texts of its status bar
// and log. What it says alike with the command line stands in
// session/SessionTexts.h, the view names in the table of views
// (SessionViewTable.cpp), the action and option names in the table of
// operations (OperationTable.cpp).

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
inline constexpr const char* AutoRefreshTip = "Refresh the list automatically";

// The automatic refresh's choices, in the order of its box; the first is off.
struct TAutoRefreshChoice {
    int iSeconds;
    const char* sText;
};
inline constexpr TAutoRefreshChoice AutoRefreshChoices[] = {
    {0, "Automatic refresh: off"}, {2, "Refresh every 2 s"},   {5, "Refresh every 5 s"},
    {10, "Refresh every 10 s"},    {30, "Refresh every 30 s"}, {60, "Refresh every 60 s"},
};

inline constexpr const char* Connecting = "Connecting to servers...";
inline constexpr const char* LogHeader = "MESSAGE, ERROR, TIME, REASON, PICTURE\r\n";
// A failure's plain words stand on a line of their own above the time.
inline constexpr const char* LogDescription = "$!REASON!\r\n$$!TIME!$";
inline constexpr const char* LogTarget = "Log";
inline constexpr const char* LogTrue = "TRUE";
inline constexpr const char* LogFalse = "FALSE";

// A failed entry's own picture, so failures stand out among the successes.
inline constexpr const char* ErrorPicture = "/ImageList/Error.png";
inline constexpr const char* LogPictureField = "PICTURE";
} // namespace ExecuteText
