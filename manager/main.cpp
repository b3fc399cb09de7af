// Larkspan: the manager program. One window, one screen at a time.
#include "ProgramRunUnit.h"

int main(int argc, char* argv[]) { return RunProgram(argc, argv); }
