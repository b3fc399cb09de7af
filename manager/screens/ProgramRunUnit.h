#pragma once
// The run of the program: the application, the main window, the message
// loop and the end. SIGTERM and SIGINT close the main window as its close
// box does, so every way out ends in order: the remembered credentials and
// the manual entries are stored, and the session screen ends its masters.
#include <functional>

class TMainForm;

// The program's exit status. Started, when set, gets the main window once it
// is shown (for tests that drive the program as it runs). The caller has
// checked the arguments: a display is needed from here on.
int RunProgram(int argc, char** argv, const std::function<void(TMainForm&)>& Started = {});

// Ends the program with Status at once while a worker is still inside a
// plug-in call; otherwise returns Status for main to return.
int LeaveProgram(int Status);
