// The statement reader's input: lines from a file descriptor, read through
// poll so that an interrupt ends a blocked read (the layer's handlers are
// installed with restart, which poll ignores) and the loop sees its flag.
#pragma once

#include <cstddef>
#include <vector>

class ClpLineReader {
public:
    explicit ClpLineReader(int fd) : m_fd(fd), m_buffer(kChunk) {}
    // Reads the next line into `out` (`max` characters at most, as fgets
    // does: the line feed kept, a longer line comes in pieces), terminated:
    // 1; 0 at the end of the input; -1 when the read failed or was
    // interrupted with clp_stop_input set.
    int readLine(char* out, size_t max);
    int fd() const { return m_fd; }

private:
    static constexpr size_t kChunk = 65536;
    // Refills the buffer: bytes read, 0 at the end, -1 on failure.
    long fill();

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_begin = 0, m_end = 0;
};
