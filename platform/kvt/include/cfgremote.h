// The frames between cfgClient and an administration host (kvtadmhost),
// little-endian: a 32-bit length of the rest, then each field as a 32-bit
// length and its bytes.
//
// A request's fields: the task value (4 bytes), the request text, the
// user, the password, the instance, and the bytes of an uploaded profile
// (task 4; empty otherwise). A reply's: the result (4 bytes), the reply
// text, the message text, the help text, and the bytes of an exported
// profile (tasks 47 and 150; empty otherwise). Every length is bounded
// before anything is allocated: a frame past CFG_FRAME_CAP, a field past
// its cap or a field count other than the frame's is malformed, and the
// connection is closed. C++ only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus

#include <string>

// The largest frame either side accepts, its length word excluded.
#define CFG_FRAME_CAP (64u * 1024u * 1024u)
// The largest profile that travels with a frame.
#define CFG_PROFILE_CAP (32u * 1024u * 1024u)
// The service of an administration server's port in the services file.
#define CFG_ADMIN_SERVICE "kvtadm"

enum : int { CFG_REQUEST_FIELDS = 6, CFG_REPLY_FIELDS = 5 };

struct cfgFrame {
    std::string fields[CFG_REQUEST_FIELDS];
};

// What a frame's read found.
enum : int {
    CFG_FRAME_OK = 0,
    CFG_FRAME_CLOSED = 1,     // the peer closed before a frame began
    CFG_FRAME_MALFORMED = 2,  // a length past its cap, a frame cut short, fields left over
    CFG_FRAME_IO = 3,         // the socket failed (errno tells; EAGAIN: its time ran out)
};

// Sends `count` fields of the frame: 0, or CFG_FRAME_IO.
int cfgSendFrame(int socket, const cfgFrame& frame, int count);
// Receives a frame of `count` fields, field i at most caps[i] bytes.
int cfgReceiveFrame(int socket, cfgFrame& frame, int count, const uint32_t* caps);

// A 32-bit value as a field, and back (a field of another length is 0).
inline std::string cfgFrameNumber(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8 & 0xFF), static_cast<char>(bits >> 16 & 0xFF),
            static_cast<char>(bits >> 24 & 0xFF)};
}
inline int32_t cfgFrameNumberOf(const std::string& field) {
    if (field.size() != 4) return 0;
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(field[static_cast<size_t>(i)]);
    return static_cast<int32_t>(bits);
}

#endif  // __cplusplus
