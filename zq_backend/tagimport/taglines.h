// The lines of a tag file, one at a time and whole, however long: a line
// ends at a line feed or a carriage return and line feed (either is
// removed), or at the end of the file. The file is UTF-8; bytes that are not
// become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "ZQSTRING.h"

class TagLines {
public:
    enum Status { Line, End, Failed };

    TagLines() = default;
    ~TagLines() { close(); }
    TagLines(const TagLines&) = delete;
    TagLines& operator=(const TagLines&) = delete;

    // Opens the file for reading; false with errno set when it cannot.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // The next line in line; End after the last one, Failed on a read error.
    Status read(ZQSTRING& line);

private:
    std::FILE* file_ = nullptr;
    char* buffer_ = nullptr;  // getline's, grown to the longest line
    std::size_t capacity_ = 0;
};
