// The process's command line as failure records carry it (their executable
// name), with every secret masked. Programs that take a password on their
// command line declare it once at start; it is then wiped from the process's
// argument memory, so that `ps` and /proc no longer show it.
#pragma once

#include "ZQSTRING.h"

// Declares argv[index] a secret: the recorded command line shows it masked
// and the argument's own memory is overwritten with zeros. Call it from main
// before other threads start. An index outside the vector is ignored.
void protectCommandLineSecret(int argc, char** argv, int index);

// The command line, arguments joined by one blank. Declared secrets are
// masked, and so is every "PWD=" or "PASSWD=" value in it.
ZQSTRING getProcessCommandLine();

// For tests only: forgets the recorded command line, so that the next
// protectCommandLineSecret records argv anew, as at the start of a process.
void resetCommandLineForTests();
