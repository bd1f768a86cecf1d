// The exit-code line of the system's programs, in kvt_msg so that both
// families' programs and the libraries that start them share it. Linux
// keeps 8 bits of an exit status, so a program that ends with a larger code
// writes it as its last line on standard error,
//
//   <program>: exit code <code>
//
// and exits with the small status of the programs' one table (0 success,
// 1 usage, 2 failure, 3 not a service; exitstatus.h names them for the
// warehouse programs). A program that starts another reads the full code
// from that line, never from the status alone.
#pragma once

#include <string_view>

namespace kvt {

inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusUsage = 1;
inline constexpr int kStatusFailure = 2;

// Writes "<program>: exit code <code>" and a line end to standard error in
// one write, without allocating, so that it works when memory is exhausted.
void writeExitCodeLine(std::string_view program, int code);

// The code of the last exit-code line in a program's standard error text;
// false when there is none.
bool lastExitCode(std::string_view errorText, int& code);

}  // namespace kvt
