#pragma once
// The application-wide references to the main window and its screens. Each is
// set once while the main window is built and cleared when it is destroyed;
// the main window owns all of them.

class TMainForm;
class TComputerFrame;
class TComputerSelectionFrame;
class TConfigurationFrame;
class TExecuteFrame;
class TSendMessageFrame;
class QWidget;
class QString;

extern TMainForm* MainForm;
extern TComputerFrame* ComputerFrame;
extern TComputerSelectionFrame* ComputerSelectionFrame;
extern TConfigurationFrame* ConfigurationFrame;
extern TExecuteFrame* ExecuteFrame;
extern TSendMessageFrame* SendMessageFrame;

// Makes Frame the one visible screen of the main window.
void ShowFrame(QWidget* Frame);

// Asks the desktop to open a document or web address; blank targets are ignored.
void ShellOpen(const QString& Target);
