/*
 * Builds the stream lazily in a pending buffer and hands it out in chunks, so that large files are
 * not held in memory whole. next() asks produce() for a chunk's worth of bytes; produce()
 * alternates between opening the next file and reading one segment of the open one until there is
 * enough or the files run out. Chunk borders fall anywhere, even inside a segment's length or
 * flags, as the two layers are independent. first() belongs before the first next() and does not
 * touch the files.
 */
#include "clientstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace kvt::load {

namespace {

constexpr uint16_t kChunkMore = 1, kChunkLast = 3;
constexpr uint16_t kFileOpened = 1, kFileMissing = 2, kFileUnreadable = 0;
constexpr uint16_t kSegmentMore = 0, kSegmentEnd = 8, kSegmentFailed = 4;
// Room in a continuation call's frame beside its chunk: its triplets'
// headers, the sqlca, the stream header and the rooms of the outputs.
constexpr uint32_t kFrameReserve = 4096;

}  // namespace

ClientStream::ClientStream(std::vector<std::string> files, uint32_t transferSize)
    : m_files(std::move(files)), m_transfer(transferSize) {}

ClientStream::~ClientStream() {
    if (m_fd >= 0) ::close(m_fd);
}

void ClientStream::put16(uint16_t v) {
    m_pending.insert(m_pending.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
}
void ClientStream::put32(uint32_t v) {
    m_pending.insert(m_pending.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
}

std::vector<uint8_t> ClientStream::first() const {
    std::vector<uint8_t> data(6);
    std::memcpy(data.data(), &m_transfer, 4);
    const uint16_t flags = kChunkMore;
    std::memcpy(data.data() + 4, &flags, 2);
    return data;
}

// A file's flags: the caller's own file, opened read-only.
void ClientStream::startFile() {
    const std::string& name = m_files[m_file];
    m_fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        // A file that cannot be opened gives its flags and no segments, and the stream goes on
        // with the next file.
        put16(errno == ENOENT ? kFileMissing : kFileUnreadable);
        ++m_file;
        return;
    }
    put16(kFileOpened);
    m_inFile = true;
}

// One segment of the open file and its flags; the flags say whether the
// file goes on, so the next read comes first.
void ClientStream::readSegment() {
    const size_t at = m_pending.size();
    // Holds the place of the length, which is known after the reads. The place is kept as an index
    // because growing the buffer may move it.
    put32(0);
    m_pending.resize(at + 4 + kSegment);
    size_t got = 0;
    bool failed = false, end = false;
    // Short reads are joined, so a segment below 32768 bytes means that the file ended or a read
    // failed.
    while (got < kSegment) {
        const ssize_t n = ::read(m_fd, m_pending.data() + at + 4 + got, kSegment - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) {
            end = true;
            break;
        }
        got += size_t(n);
    }
    m_pending.resize(at + 4 + got);
    const uint32_t length = uint32_t(got);
    std::memcpy(m_pending.data() + at, &length, 4);
    // A file of exactly 32768 bytes thus gives one segment with flags 8, not a full one followed
    // by an empty one.
    if (!end) {
        // A full segment: the file ends when nothing more can be read.
        uint8_t probe;
        ssize_t n;
        do n = ::read(m_fd, &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n == 1) {
            put16(kSegmentMore);
            // Gives the probed byte back for the next segment. If the seek fails that byte is
            // lost, so the "more" flags just written are taken off and the segment is marked
            // failed.
            if (::lseek(m_fd, -1, SEEK_CUR) < 0) failed = true;
            if (!failed) return;
            m_pending.resize(m_pending.size() - 2);
        } else {
            failed = n < 0;
        }
    }
    put16(failed ? kSegmentFailed : kSegmentEnd);
    ::close(m_fd);
    m_fd = -1;
    m_inFile = false;
    ++m_file;
}

// May overshoot by up to a segment with its length and flags; the surplus waits in the buffer for
// the next chunk.
void ClientStream::produce(size_t want) {
    while (m_pending.size() - m_sent < want && !m_streamEnd) {
        if (m_inFile) readSegment();
        else if (m_file < m_files.size()) startFile();
        else m_streamEnd = true;
    }
}

std::vector<uint8_t> ClientStream::next() {
    produce(m_transfer);
    const size_t n = std::min<size_t>(m_transfer, m_pending.size() - m_sent);
    // The end is noticed when more bytes are wanted than the files gave. One 10-byte file makes 2
    // + 4 + 10 + 2 = 18 stream bytes: with a transfer size of 100 the one chunk has flags 3, with
    // 18 it has flags 1 and an empty chunk with flags 3 follows.
    m_done = m_streamEnd && m_sent + n == m_pending.size();
    std::vector<uint8_t> chunk(2 + n);
    const uint16_t flags = m_done ? kChunkLast : kChunkMore;
    std::memcpy(chunk.data(), &flags, 2);
    std::memcpy(chunk.data() + 2, m_pending.data() + m_sent, n);
    m_sent += n;
    // Sent bytes are dropped when the buffer is used up or more than 1 MiB of them has gathered,
    // which saves moving the rest after every chunk.
    if (m_sent == m_pending.size()) {
        m_pending.clear();
        m_sent = 0;
    } else if (m_sent > (size_t(1) << 20)) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(m_sent));
        m_sent = 0;
    }
    return chunk;
}

std::vector<uint8_t> remoteHeader(uint32_t level) {
    const uint32_t words[3] = {0, level, 0};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

uint32_t channelTransferSize() { return KVT_CHANNEL_MAX_BODY - kFrameReserve; }

}  // namespace kvt::load
