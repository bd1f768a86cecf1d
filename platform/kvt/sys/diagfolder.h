// The diagnostic folder of the process: where the diagnostic and
// administration logs and the trace files go (see sqlt.h).
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

struct DiagFolder {
    std::string path;     // empty: standard error
    uint64_t generation;  // changes whenever the folder is set anew
};

// The current folder and its generation, for a log that keeps its file open.
DiagFolder diagFolder();

}  // namespace kvt
