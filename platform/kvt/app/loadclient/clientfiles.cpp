/*
 * Turns a node's file frames into small binary answers and keeps the opened files between frames.
 * The handler picked by kind checks the body's length, does its system call and builds the answer
 * from little-endian 32-bit words: a result code, then for open and read a handle or byte count,
 * then any data. An open enters its descriptor in the handle table, where reads and closes look it
 * up; destruction closes what is still there. Failures become refusal answers of the frame's kind.
 */
#include "clientfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kvtnumbers.h"
#include "sqleclientfiles.h"

namespace kvt::load {

namespace {

constexpr int32_t kRefused = -1;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
std::vector<uint8_t> result(int32_t rc, bool withWord, uint32_t word = 0) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(rc));
    if (withWord) put32(out, word);
    return out;
}

}  // namespace

ClientFiles::ClientFiles(std::vector<std::string> files, std::string root)
    : m_files(std::move(files)), m_root(std::move(root)) {}

ClientFiles::~ClientFiles() {
    for (auto& [handle, fd] : m_open) ::close(fd);
}

bool ClientFiles::isFileFrame(uint32_t kind) {
    return kind == KVT_CHANNEL_CLIENT_FILE_OPEN || kind == KVT_CHANNEL_CLIENT_FILE_READ ||
           kind == KVT_CHANNEL_CLIENT_FILE_CLOSE;
}

// An open or read refusal keeps the second word, as 0, so its head is 8 bytes like a success; a
// close answer is the code alone, 4 bytes.
std::vector<uint8_t> ClientFiles::refusal(uint32_t kind) {
    return result(kRefused, kind != KVT_CHANNEL_CLIENT_FILE_CLOSE);
}

std::vector<uint8_t> ClientFiles::answer(uint32_t kind, const uint8_t* body, uint32_t length) {
    if (kind == KVT_CHANNEL_CLIENT_FILE_OPEN) return open(body, length);
    if (kind == KVT_CHANNEL_CLIENT_FILE_READ) return read(body, length);
    // Any kind but open and read lands here, so callers should test isFileFrame() first.
    return close(body, length);
}

std::vector<uint8_t> ClientFiles::open(const uint8_t* body, uint32_t length) {
    if (length < 2) return refusal(KVT_CHANNEL_CLIENT_FILE_OPEN);
    const uint32_t n = uint32_t(body[0]) | uint32_t(body[1]) << 8;
    // The 2-byte name length must account for the whole body: a 7-byte body has to say 5. The
    // length check above keeps the subtraction from wrapping.
    if (n == 0 || n != length - 2) return refusal(KVT_CHANNEL_CLIENT_FILE_OPEN);
    const std::string name(reinterpret_cast<const char*>(body + 2), n);
    // Only a name of the client's own request.
    if (std::find(m_files.begin(), m_files.end(), name) == m_files.end()) return refusal(KVT_CHANNEL_CLIENT_FILE_OPEN);
    const std::string path = !m_root.empty() && name[0] != '/' ? m_root + "/" + name : name;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way the open returns and
    // the regular-file test below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return refusal(KVT_CHANNEL_CLIENT_FILE_OPEN);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refusal(KVT_CHANNEL_CLIENT_FILE_OPEN);
    }
    const uint32_t handle = m_next++;
    m_open[handle] = fd;
    return result(0, true, handle);
}

std::vector<uint8_t> ClientFiles::read(const uint8_t* body, uint32_t length) {
    if (length != 8) return refusal(KVT_CHANNEL_CLIENT_FILE_READ);
    auto it = m_open.find(get32(body));
    if (it == m_open.end()) return refusal(KVT_CHANNEL_CLIENT_FILE_READ);
    // The node's wish is capped before it sizes the buffer, so a huge count cannot force a huge
    // allocation.
    const uint32_t want = std::min(get32(body + 4), SQLE_CLIENT_FILE_READ_MAX);
    std::vector<uint8_t> out = result(0, true, 0);
    out.resize(8 + want);
    ssize_t got;
    do got = ::read(it->second, out.data() + 8, want);
    while (got < 0 && errno == EINTR);
    ++m_reads;
    if (got < 0) return refusal(KVT_CHANNEL_CLIENT_FILE_READ);
    // End of file has its own code, so the node can tell it from a refusal.
    if (got == 0) return result(SQLE_CLIENT_FILE_EOF, true, 0);
    out.resize(8 + size_t(got));
    const uint32_t count = uint32_t(got);
    // The count was written as 0 before the read; the real one goes over it at offset 4.
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(count >> (8 * i));
    return out;
}

std::vector<uint8_t> ClientFiles::close(const uint8_t* body, uint32_t length) {
    if (length != 4) return refusal(KVT_CHANNEL_CLIENT_FILE_CLOSE);
    auto it = m_open.find(get32(body));
    if (it == m_open.end()) return refusal(KVT_CHANNEL_CLIENT_FILE_CLOSE);
    ::close(it->second);
    m_open.erase(it);
    return result(0, false);
}

}  // namespace kvt::load
