#include "clplinereader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "clpfront.h"

long ClpLineReader::fill() {
    for (;;) {
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = poll(&ready, 1, -1);
        if (polled < 0 && errno == EINTR) {
            if (clp_stop_input) return -1;
            continue;
        }
        // A cancel from another thread takes effect at the next input.
        if (polled < 0 || clp_stop_input) return -1;
        const ssize_t got = read(m_fd, m_buffer.data(), m_buffer.size());
        if (got < 0 && errno == EINTR) {
            if (clp_stop_input) return -1;
            continue;
        }
        if (got < 0) return -1;
        m_begin = 0;
        m_end = static_cast<size_t>(got);
        return got;
    }
}

int ClpLineReader::readLine(char* out, size_t max) {
    size_t length = 0;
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
        if (feed) break;
    }
    out[length] = '\0';
    return length > 0 ? 1 : 0;
}
