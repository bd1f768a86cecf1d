#include "clplinereader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "clpfront.h"

namespace {

// The wake-up pipe: made once, kept for the life of the library.
std::atomic<int> g_wakeRead{-1}, g_wakeWrite{-1};

void drainWake() {
    char bytes[64];
    const int fd = g_wakeRead;
    if (fd >= 0)
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
}

}  // namespace

void clp_reader_wake_reset() {
    if (g_wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // reads then end at the next line only
        g_wakeRead = fds[0];
        g_wakeWrite = fds[1];
    }
    drainWake();
}

void clp_reader_wake() {
    const int fd = g_wakeWrite;
    if (fd < 0) return;
    const int saved = errno;  // a signal handler leaves errno as it found it
    (void)!write(fd, "w", 1);  // a full pipe already wakes the reader
    errno = saved;
}

int clp_wait_readable(int fd) {
    for (;;) {
        if (clp_stop_input) return 0;
        const int wake = g_wakeRead;
        pollfd ready[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int polled = poll(ready, wake >= 0 ? 2 : 1, -1);
        if (polled < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (wake >= 0 && ready[1].revents != 0) drainWake();
        if (clp_stop_input) return 0;
        if (ready[0].revents != 0) return 1;
    }
}

long ClpLineReader::fill() {
    for (;;) {
        // A cancel from another thread or a signal takes effect here.
        if (clp_stop_input) return -1;
        const int wake = g_wakeRead;
        pollfd ready[2] = {{m_fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int polled = poll(ready, wake >= 0 ? 2 : 1, -1);
        if (polled < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (wake >= 0 && ready[1].revents != 0) drainWake();
        if (clp_stop_input) return -1;
        if (ready[0].revents == 0) continue;
        const ssize_t got = read(m_fd, m_buffer.data(), m_buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return -1;
        m_begin = 0;
        m_end = static_cast<size_t>(got);
        return got;
    }
}

int ClpLineReader::readLine(char* out, size_t max) {
    size_t length = 0;
    bool ended = false;
    while (length < max) {
        if (m_begin == m_end) {
            const long got = fill();
            if (got < 0) return -1;
            if (got == 0) break;
        }
        const size_t want = std::min(max - length, m_end - m_begin);
        const char* start = m_buffer.data() + m_begin;
        const void* feed = std::memchr(start, '\n', want);
        const size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) + 1 : want;
        std::memcpy(out + length, start, take);
        length += take;
        m_begin += take;
        if (feed) {
            ended = true;
            break;
        }
    }
    out[length] = '\0';
    if (length == 0) return 0;
    if (ended || length < max) return 1;
    // `max` characters without a line feed: the line is whole when its line
    // end (read next as a blank line) or the end of the input follows.
    if (m_begin == m_end) {
        const long got = fill();
        if (got < 0) return -1;
        if (got == 0) return 1;
    }
    const char next = m_buffer[m_begin];
    return next == '\n' || next == '\r' ? 1 : 2;
}
