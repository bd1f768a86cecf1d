// The files of import and export: the data file read whole, a data file
// written, and the message file that names each rejected row.
#pragma once

#include <string>
#include <string_view>

#include "outcome.h"

namespace kvt::app {

inline constexpr unsigned kDataFileMode = 0640;

// A data file to read, mapped whole: SQLU_RC_FILE_OPEN when it cannot be
// opened or is not a regular file.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Outcome open(const char* path);
    std::string_view content() const { return {m_data, m_size}; }

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
};

// A file the utility writes: created (0640 unless `mode` says otherwise) or
// replaced, never through a link (SQLU_RC_FILE_OPEN). A null path is no
// file: its lines go nowhere.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    Outcome open(const char* path, bool required, unsigned mode = kDataFileMode);
    int fd() const { return m_fd; }
    // Writes a line (the text and LF); false when the file cannot take it.
    bool line(const std::string& text);

private:
    int m_fd = -1;
};

}  // namespace kvt::app
