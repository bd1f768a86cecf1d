// The media controller's socket device: a load's input delivered by remote
// senders over a listening data socket (kind letter 'R'), and the carry-over
// state of a socket stream cut into chunks. Part of the controller's
// information block; the partitioned load's socket routines fill it.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr char SQLUM_SOCKET_DEVICE_KIND = 'R';
// The port message's kind (the controller's queue learns the bound port).
inline constexpr int32_t SQLUM_MSG_SOCKET_PORT = 39;
// The port message: the count of the bytes after the first word, the kind,
// 2, the record's word, the bound port, then the secret a sender writes
// first on the socket.
struct sqlumSocketPortMessage {
    int32_t words[5];
    uint8_t secret[32];
};
// A chunk of a socket stream: a tag word and a length word, then the data.
inline constexpr uint32_t SQLUM_CHUNK_HEADER = 8;

struct sqlumSocketDevice {
    char kind = 0;                  // 'R' once the controller opens a socket device
    void* deviceInfo = nullptr;     // sqlusDeviceInfo
    void* state = nullptr;          // the socket object and its reader
    uint32_t portWord = 0;          // passed through in the port message
    volatile int32_t interrupt = 0; // 1: stop the device's waits
    uint32_t connections = 0;       // the senders the socket accepts
    uint16_t lowPort = 0, highPort = 0;  // the load's port range
    int32_t trailer = 0;            // the last block's trailing-area word
};

// The chunk carry-over: bytes already read that belong after the chunk
// delivered, and where the stream stands.
struct sqlumChunkCarry {
    std::vector<uint8_t> area;
    int32_t pending = 0;
    uint32_t length = 0;
    int32_t inChunk = 0;            // 0: the next bytes begin with a header
    uint32_t tag = 0;
    uint32_t remaining = 0;
};
