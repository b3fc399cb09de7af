// Larkspan: the manager program. One window, one screen at a time; with
// options, the same work for scripts without a window (cli/).
#include "ProgramRunUnit.h"
#include "ScriptMainUnit.h"

int main(int argc, char* argv[])
{
    if (WantsCommandLine(argc, argv))
        return LeaveProgram(RunCommandLine(argc, argv));
    if (const int iStatus = CheckWindowStart(argc, argv))
        return iStatus;
    return RunProgram(argc, argv);
}
