// The frames of the administration protocol (cfgremote.h).
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "cfgremote.h"
#include "kvtexport.h"

namespace {

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t get32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// Reads exactly `length` bytes: CFG_FRAME_OK, CFG_FRAME_CLOSED when the
// peer closed first (`began`: part of a frame was read, so it is cut
// short), or CFG_FRAME_IO.
int readExactly(int socket, void* buffer, size_t length, bool began) {
    auto* at = static_cast<char*>(buffer);
    for (size_t done = 0; done < length;) {
        const ssize_t n = recv(socket, at + done, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CFG_FRAME_IO;
        if (n == 0) return began || done > 0 ? CFG_FRAME_MALFORMED : CFG_FRAME_CLOSED;
        done += static_cast<size_t>(n);
    }
    return CFG_FRAME_OK;
}

}  // namespace

KVT_EXPORT int cfgSendFrame(int socket, const cfgFrame& frame, int count) {
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += 4 + frame.fields[i].size();
    if (total > CFG_FRAME_CAP) {
        errno = EMSGSIZE;
        return CFG_FRAME_IO;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(total) + 4);
    put32(bytes, static_cast<uint32_t>(total));
    for (int i = 0; i < count; ++i) {
        put32(bytes, static_cast<uint32_t>(frame.fields[i].size()));
        bytes += frame.fields[i];
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CFG_FRAME_IO;
        done += static_cast<size_t>(n);
    }
    return CFG_FRAME_OK;
}

KVT_EXPORT int cfgReceiveFrame(int socket, cfgFrame& frame, int count, const uint32_t* caps) {
    unsigned char word[4];
    if (int rc = readExactly(socket, word, sizeof word, false)) return rc;
    uint64_t left = get32(word);
    if (left > CFG_FRAME_CAP) return CFG_FRAME_MALFORMED;
    for (int i = 0; i < count; ++i) {
        if (left < 4) return CFG_FRAME_MALFORMED;
        if (int rc = readExactly(socket, word, sizeof word, true)) return rc;
        left -= 4;
        const uint32_t length = get32(word);
        // Bounded by the field's cap and by what the frame said it holds.
        if (length > caps[i] || length > left) return CFG_FRAME_MALFORMED;
        frame.fields[i].resize(length);
        if (length > 0)
            if (int rc = readExactly(socket, frame.fields[i].data(), length, true)) return rc;
        left -= length;
    }
    return left == 0 ? CFG_FRAME_OK : CFG_FRAME_MALFORMED;
}
