// How the system's programs end. Linux keeps 8 bits of an exit status, but
// the programs end with return codes (5002, 9171, a failure's code). So a
// program that ends with a code other than 0 writes the full code as the
// last line on standard error,
//
//   <program>: exit code <code>
//
// and exits with the small status of one table shared by all programs:
//
//   0  success            code 0
//   1  usage              the command line was refused (5002)
//   2  failure            any other code
//   3  not a service      a service start with the wrong parameters (9171)
//
// A program that starts another reads the full code from that line
// (lastExitCode), never from the status alone.
#pragma once

#include <string_view>

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitUsage = 1,
    kExitFailure = 2,
    kExitNotService = 3,
};

// The status of the table for a code.
int exitStatusFor(int code);

// Runs the exit flushes, flushes every output stream, writes the exit-code
// line (for a code other than 0) and ends the process at once with the
// status of the table; the process's other threads are not waited for.
[[noreturn]] void exitWithCode(int code);

// Adds work that exitWithCode does first, before the streams are flushed
// (the log entries still waiting to leave, say): each flush runs once per
// end, in the order added. At most 8 are kept; a further one is not added.
void addExitFlush(void (*flush)());

// Memory exhaustion ends the program with a message. No operation can do its
// work, or even describe its failure, without the memory it asked for, so none
// reports it as a return code: from the moment basert is loaded this is the
// process's new-handler, so that a failed new (a container's too) ends the
// program instead of throwing, and code that allocates through the C library
// calls it itself. It writes "<program>: out of memory" and ends with
// 5001 (exitWithCode). A length or count announced by a peer is bounded
// before anything is allocated: that is a check with a code of its own, not
// an allocation failure.
[[noreturn]] void endOutOfMemory();

// The code of the last exit-code line in a program's standard error text;
// false when there is none.
bool lastExitCode(std::string_view errorText, int& code);
