// A sort's spill file: one run of sorted rows in the spill form, in the
// database's tmp/ folder, named sort<pid>_<n>.run so that a later start can
// tell the files of a process that has ended. Made 0600, exclusive, never
// through a link; written through a buffer, then read back the same way;
// removed when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sqlofile.h"

namespace kvt::sort {

class SpillFile {
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Creates a new file in `folder`.
    int create(const std::string& folder);
    // Appends bytes (buffered).
    int append(const uint8_t* bytes, size_t length);
    // Writes out the buffer and gives its memory back: the run is complete.
    int finish();
    // Writes out the buffer and starts reading from the file's beginning.
    int rewind();
    // The next `length` bytes into `out`: 0; SQLO_END_OF_FILE at the clean
    // end; SQLS_REQUEST_NOT_VALID for a file that ends inside them.
    int read(uint8_t* out, size_t length);
    const std::string& path() const { return path_; }
    uint64_t bytes() const { return written_; }

private:
    int flush();

    std::string path_;
    SQLO_FHANDLE handle_ = -1;
    std::vector<uint8_t> buffer_;
    size_t readAt_ = 0, readEnd_ = 0;
    uint64_t written_ = 0;
};

// The files of `folder` that look like spill files, with the process id in
// their name.
struct SpillName {
    std::string path;
    long pid;
};
std::vector<SpillName> listSpillFiles(const std::string& folder);

}  // namespace kvt::sort
