// Starting another program for the GUI and waiting for its end
// (QMDApp.launch). The command line is split into an argument vector
// (splitCommandLine) and started without a shell: standard input
// /dev/null, standard output and error into one pipe that the caller
// drains and discards while it waits (a child that writes more than a pipe
// holds never blocks on it), a session of its own, no descriptor above 2.
#pragma once

#include <string_view>

namespace qmdjni {

// The longest command line taken, in UTF-16 units.
inline constexpr std::size_t kMaxCommandLine = 32767;

// The program's exit status; 128 + the signal that ended it; the error
// number when it cannot be started (ENOENT, 2, for a program that is not
// there, also for an empty line); -1 when the wait fails and for a line
// longer than kMaxCommandLine, which starts nothing.
int launch(std::u16string_view commandLine);

}  // namespace qmdjni
