// The user's file transfer command run as the user exit of a partitioned
// load: started from an argument vector (never through a shell), waited
// for, its course published in the load's user exit status block.
#pragma once

#include <stdint.h>

#include <string>

#include "sqlusUserExitStatus.h"

struct sqlca;

#define SQLUS_RC_USEREXIT_FAILED (-2038)
#define SQLUS_RC_INTERRUPTED (-3005)
// The second result word of a child ended because the load was interrupted.
#define SQLUS_USEREXIT_INTERRUPTED_WORD 999

// The argument block of the launcher: the command as the first argument,
// then the words of `text` split at blanks (spaces and tabs), each as it
// stands: no quoting, no expansion. False, with nothing built, for an
// empty command or one that names no folder (a command is never looked
// for on PATH). `*count` gets the number of arguments after the command.
bool sqlusUserExitArguments(const char* command, const char* text, std::string* block, int32_t* count);

// What one run of the command gave: the launcher's code (0: started), the
// exit code and the second result word (999 when the load's interrupt
// ended it, else the signal that ended it, 0 when it exited).
struct sqlusUserExitRun {
    int32_t startCode = 0;
    int32_t exitCode = 0;
    int32_t resultWord = 0;
};

// Starts the command, publishes the child's id in `status` while it runs
// and waits for it; then the state 1 (exit code and result word 0) or -1.
// The result: 0, -3005 (ended by the load's interrupt) or -2038 with the
// token "Error executing FILE_TRANSFER_CMD" and the routine "sqluUExt" in
// `ca`. The diagnostic log gets the command's name and argument count,
// never its arguments, which may carry the transfer's credentials.
int sqluUExt(const char* command, const char* text, sqlusUserExitStatus* status, sqlca* ca,
             sqlusUserExitRun* run = nullptr);
