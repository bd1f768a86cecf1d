// The command line of hubsample: user id, password, and optionally a drive
// (the databases' path) and the switch "/t" in the third or fourth place.
#pragma once

#include <string>
#include <vector>

namespace sample {

// The fields of the run's values, the terminating zero counted.
inline constexpr size_t kUserIdField = 1024;
inline constexpr size_t kPasswordField = 20;
inline constexpr size_t kDriveField = 12;

struct SampleArguments {
    std::string userId, password, drive;
    std::string third;  // the third argument as given, for the log's first line
};

struct ArgumentsRead {
    bool ok = false;
    SampleArguments arguments;
    // When not ok: the lines for standard output (the usage lines, or the
    // refusal of a value too long for its field); the status is 2.
    std::string message;
};

// args: the words after the program name.
ArgumentsRead readSampleArguments(const std::vector<std::string>& args);

}  // namespace sample
