#pragma once
// The program without a window: a QCoreApplication, the command line read,
// standard input read where the command line asks for it, the work done.
#include <QStringList>

// Whether the program's arguments ask for work without a window.
bool WantsCommandLine(int argc, char** argv);

// Runs the command line of argc and argv; the program's exit status (2 for
// a command line that is wrong).
int RunCommandLine(int& argc, char** argv);

// Before the window's application is made: 0 when the arguments are Qt's
// own options of a window alone and a display is named, else 2 with the
// reason on standard error.
int CheckWindowStart(int argc, char** argv);
