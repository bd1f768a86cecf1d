// The statement reader's input: lines from a file descriptor, read through
// poll beside the front end's wake-up pipe, so that a cancel or a signal
// ends a blocked read at once, whichever thread it reaches (the layer's
// handlers are installed with restart, and a signal may go to another
// thread of the caller), and the loop sees its stop flag.
#pragma once

#include <cstddef>
#include <vector>

class ClpLineReader {
public:
    explicit ClpLineReader(int fd) : m_fd(fd), m_buffer(kChunk) {}
    // Reads the next line into `out` (`max` characters at most, the line
    // feed kept), terminated: 1; 2 when the line is longer than `max` (its
    // first `max` characters are in `out`, the rest is still to be read); 0
    // at the end of the input; -1 when the read failed or was interrupted
    // with clp_stop_input set.
    int readLine(char* out, size_t max);
    int fd() const { return m_fd; }

private:
    static constexpr size_t kChunk = 65536;
    // Refills the buffer: bytes read, 0 at the end, -1 on failure or a stop.
    long fill();

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_begin = 0, m_end = 0;
};

// Makes the wake-up pipe once and empties it, at the start of an invocation.
void clp_reader_wake_reset();
// Wakes a blocked read so that it sees clp_stop_input; safe in a signal
// handler and from another thread.
void clp_reader_wake();
// Waits until `fd` can be read: 1; 0 when clp_stop_input is set (a cancel
// or a signal woke the wait); -1 when the wait failed.
int clp_wait_readable(int fd);
