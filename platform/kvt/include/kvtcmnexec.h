// The administration execution library's script runner (libkvtapp.so):
// dasExecuteScript runs a script file of the local instance's tools and
// captures what it writes.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The kinds of script.
#define DAS_SCRIPT_OS 'O'   // a shell script: /bin/sh <script file>
#define DAS_SCRIPT_CLP 'D'  // a command line script: $KVT_INSTALL_PATH/bin/kvt -f <script file>

// The SQL code of a script that did not end with exit status 0 (%1: its
// status; a signal's end counts as 128 + the signal).
#define DAS_RC_SCRIPT_FAILED (-1)

// Runs `scriptFile` as a script of `kind` from an argument vector (never
// through a shell command string, never looked for on PATH), its standard
// output and error into `outputFile` (created 0600, replaced, never through
// a link), and waits for its end. The sqlca says the outcome: 0, or
// DAS_RC_SCRIPT_FAILED with the exit status as its token;
// SQLE_RC_PARAMETER_NOT_VALID naming "scriptFile", "kind" or "outputFile"
// for a missing file name, another kind or an output file that cannot be
// made. `instance` (the caller's instance name, may be empty), the flags,
// `extraText` and `number` are accepted and recorded (kvtLastScriptRun);
// `result` receives 0 or the SQL code; the arguments named reserved are 0.
// Answers 0, or -1 without an sqlca.
int dasExecuteScript(const char* instance, const char* scriptFile, char kind, int32_t reserved1, int32_t reserved2,
                     int32_t flag1, int32_t reserved3, int32_t reserved4, int32_t* result, struct sqlca* ca,
                     int32_t flag2, int32_t flag3, const char* outputFile, const char* extraText, int32_t reserved5,
                     int32_t number);

// What the last dasExecuteScript of the process was given, for tests.
struct kvtScriptRun {
    char kind;
    int32_t flag1, flag2, flag3, number;
    int32_t hasExtraText;   // 1 when extraText was not null
    char extraText[256];    // its first 255 bytes
};
// 0, or -1 before the first run.
int kvtLastScriptRun(struct kvtScriptRun* run);

#ifdef __cplusplus
}  // extern "C"
#endif
