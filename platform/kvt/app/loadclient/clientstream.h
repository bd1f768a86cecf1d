// The stream of a load whose files lie on the client (push mode), as the
// client sends it: per file its 2-byte flags (1 opened, 2 missing, 0 not
// readable), then segments {u32 length, at most 32768 bytes, u16 flags: 0
// more, 8 end of the file, 4 a read error}, cut into chunks of at most the
// transfer size behind their 2-byte flags (1, and 3 on the last chunk);
// the first call carries the transfer size and an empty chunk. Numbers are
// in this machine's byte order, which the remote-load header names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::load {

// The request triplets of the stream and the node's answer asking for more.
inline constexpr uint16_t kRemoteHeader = 166, kClientData = 167, kStreamTriplets = 168;
inline constexpr int32_t kSendNextChunk = 3534;
// The client level that makes the node take the stream (push mode).
inline constexpr uint32_t kPushLevel = 200;
inline constexpr uint32_t kSegment = 32768;

class ClientStream {
public:
    ClientStream(std::vector<std::string> files, uint32_t transferSize);
    ~ClientStream();
    ClientStream(const ClientStream&) = delete;
    ClientStream& operator=(const ClientStream&) = delete;

    // The first call's data: the transfer size and an empty chunk.
    std::vector<uint8_t> first() const;
    // The next chunk; done() once the last one (flags 3) was given.
    std::vector<uint8_t> next();
    bool done() const { return m_done; }
    uint32_t transferSize() const { return m_transfer; }

private:
    void produce(size_t want);
    void startFile();
    void readSegment();
    void put16(uint16_t v);
    void put32(uint32_t v);

    std::vector<std::string> m_files;
    uint32_t m_transfer;
    size_t m_file = 0;
    int m_fd = -1;
    bool m_inFile = false, m_streamEnd = false, m_done = false;
    std::vector<uint8_t> m_pending;  // stream bytes not yet in a chunk
    size_t m_sent = 0;               // of m_pending
};

// The client level that makes the node read the client's files itself
// through the remote file services (file-access mode, clientfiles.h).
inline constexpr uint32_t kFileAccessLevel = 165;

// The remote-load header of this machine: header flags 0, the client
// level, the byte order (0 little-endian).
std::vector<uint8_t> remoteHeader(uint32_t level = kPushLevel);

// The largest transfer size a continuation call carries in one frame.
uint32_t channelTransferSize();

}  // namespace kvt::load
