#include "requestframe.h"

#include <cstring>

#include "kvtchannel.h"
#include "kvtnumbers.h"

namespace kvt::agent {

namespace {

uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

constexpr std::size_t align8(std::size_t n) { return (n + 7) & ~std::size_t(7); }

// The bytes of the block before its data: header and triplets.
std::size_t headBytes(uint16_t count) { return align8(sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet)); }

bool isSqlcaTriplet(uint32_t kind, uint32_t length) { return kind == SQLE_KVTRA_SQLCA && length == kSqlcaBytes; }

// The bytes of a block's answer; 0 for a block that cannot have one (no
// sqlca triplet, an output without its room).
std::size_t answerBytes(const sqle_kvtra& request) {
    if (request.count == 0 || !isSqlcaTriplet(request.triplet[0].kind, request.triplet[0].length)) return 0;
    std::size_t need = 0;
    for (uint16_t k = 0; k < request.count; ++k) {
        const sqle_kvtra_triplet& t = request.triplet[k];
        if (!isOutput(t.kind)) continue;
        if (t.length && !t.data) return 0;
        need += t.length;
    }
    return need;
}

}  // namespace

int measureFrame(const uint8_t* frame, std::size_t length, FrameSize& size) {
    if (!frame || length < kFrameHeader) return SQLE_REQUEST_NOT_VALID;
    const uint32_t type = u32At(frame);
    size.releaseLevel = u16At(frame + 4);
    size.count = u16At(frame + 6);
    // Each triplet takes at least its 8 bytes of the frame: a count that the
    // frame cannot hold is refused before anything is sized by it.
    if (type > 0xFFFF || size.count == 0 || size.count > (length - kFrameHeader) / kFrameTriplet)
        return SQLE_REQUEST_NOT_VALID;
    size.requestType = uint16_t(type);
    std::size_t at = kFrameHeader, data = 0, answer = 0;
    for (uint16_t k = 0; k < size.count; ++k) {
        if (length - at < kFrameTriplet) return SQLE_REQUEST_NOT_VALID;
        const uint32_t kind = u32At(frame + at), bytes = u32At(frame + at + 4);
        at += kFrameTriplet;
        if ((kind & SQLE_KVTRA_DIRECTION) == 0) return SQLE_REQUEST_NOT_VALID;
        if (k == 0 && !isSqlcaTriplet(kind, bytes)) return SQLE_REQUEST_NOT_VALID;
        if (isInput(kind)) {
            if (bytes > length - at) return SQLE_REQUEST_NOT_VALID;
            at += bytes;
        }
        if (isOutput(kind)) {
            // The answer must fit one frame: the outputs' room is capped by it.
            if (bytes > KVT_REQUEST_MAX_ANSWER - answer) return SQLE_REQUEST_TOO_LARGE;
            answer += bytes;
        }
        data += align8(bytes);
    }
    if (at != length) return SQLE_REQUEST_NOT_VALID;
    size.answerBytes = answer;
    size.blockBytes = headBytes(size.count) + data;
    return 0;
}

sqle_kvtra* buildRequest(const uint8_t* frame, const FrameSize& size, void* memory) {
    std::memset(memory, 0, size.blockBytes);
    auto* request = static_cast<sqle_kvtra*>(memory);
    initHeader(*request, size.requestType, size.count);
    request->releaseLevel = size.releaseLevel;
    uint8_t* data = static_cast<uint8_t*>(memory) + headBytes(size.count);
    std::size_t at = kFrameHeader;
    for (uint16_t k = 0; k < size.count; ++k) {
        sqle_kvtra_triplet& t = request->triplet[k];
        t.kind = u32At(frame + at);
        t.length = u32At(frame + at + 4);
        at += kFrameTriplet;
        // Inputs are copied and outputs get room of their own: nothing the
        // route-in receives points into the frame's buffer.
        t.data = data;
        if (isInput(t.kind)) {
            if (t.length) std::memcpy(data, frame + at, t.length);
            at += t.length;
        }
        data += align8(t.length);
    }
    return request;
}

int writeFrame(const sqle_kvtra& request, uint8_t* frame, std::size_t room, uint32_t* length) {
    if (request.count == 0 || !isSqlcaTriplet(request.triplet[0].kind, request.triplet[0].length))
        return SQLE_REQUEST_NOT_VALID;
    std::size_t need = kFrameHeader;
    for (uint16_t k = 0; k < request.count; ++k) {
        const sqle_kvtra_triplet& t = request.triplet[k];
        if ((t.kind & SQLE_KVTRA_DIRECTION) == 0 || (t.length && !t.data)) return SQLE_REQUEST_NOT_VALID;
        need += kFrameTriplet + (isInput(t.kind) ? t.length : 0);
    }
    if (need > room || need > KVT_CHANNEL_MAX_BODY) return SQLE_REQUEST_TOO_LARGE;
    putU32(frame, request.requestType);
    putU16(frame + 4, request.releaseLevel);
    putU16(frame + 6, request.count);
    std::size_t at = kFrameHeader;
    for (uint16_t k = 0; k < request.count; ++k) {
        const sqle_kvtra_triplet& t = request.triplet[k];
        putU32(frame + at, t.kind);
        putU32(frame + at + 4, t.length);
        at += kFrameTriplet;
        if (isInput(t.kind) && t.length) {
            std::memcpy(frame + at, t.data, t.length);
            at += t.length;
        }
    }
    *length = uint32_t(at);
    return 0;
}

void initHeader(sqle_kvtra& request, uint16_t requestType, uint16_t count) {
    std::memcpy(request.eyeCatcher, SQLE_KVTRA_EYECATCHER, sizeof request.eyeCatcher);
    request.totalLength = SQLE_KVTRA_HEADER_SIZE + SQLE_KVTRA_TRIPLET_SIZE * uint32_t(count);
    request.releaseLevel = SQLE_KVTRA_RELEASE;
    request.secondWord = SQLE_KVTRA_SECOND_WORD;
    request.requestType = requestType;
    request.count = count;
}

int writeAnswer(const sqle_kvtra& request, uint8_t* frame, std::size_t room, uint32_t* length) {
    const std::size_t need = answerBytes(request);
    if (need == 0) return SQLE_REQUEST_NOT_VALID;
    if (need > room) return SQLE_REQUEST_TOO_LARGE;
    kvtSqlcaToBytes(static_cast<const sqlca*>(request.triplet[0].data), frame);
    std::size_t at = kSqlcaBytes;
    for (uint16_t k = 1; k < request.count; ++k) {
        const sqle_kvtra_triplet& t = request.triplet[k];
        if (!isOutput(t.kind) || !t.length) continue;
        std::memcpy(frame + at, t.data, t.length);
        at += t.length;
    }
    *length = uint32_t(at);
    return 0;
}

int readAnswer(const uint8_t* frame, std::size_t length, sqle_kvtra& request) {
    const std::size_t need = answerBytes(request);
    if (need == 0 || need != length || !frame) return SQLE_REQUEST_NOT_VALID;
    kvtSqlcaFromBytes(frame, static_cast<sqlca*>(request.triplet[0].data));
    std::size_t at = kSqlcaBytes;
    for (uint16_t k = 1; k < request.count; ++k) {
        sqle_kvtra_triplet& t = request.triplet[k];
        if (!isOutput(t.kind) || !t.length) continue;
        std::memcpy(t.data, frame + at, t.length);
        at += t.length;
    }
    return 0;
}

namespace {

// One {u16 length, bytes} field of at most `room - 1` bytes into `to`.
bool readText(const uint8_t* body, std::size_t length, std::size_t& at, char* to, std::size_t room) {
    if (length - at < 2) return false;
    const uint16_t n = u16At(body + at);
    at += 2;
    if (n >= room || n > length - at) return false;
    std::memcpy(to, body + at, n);
    to[n] = '\0';
    at += n;
    return std::memchr(to, '\0', n) == nullptr;  // no zero inside a text
}

}  // namespace

int readConnect(const uint8_t* body, std::size_t length, ConnectRequest& request) {
    request = ConnectRequest{};
    std::size_t at = 0;
    const bool read = body && readText(body, length, at, request.alias, sizeof request.alias) &&
                      request.alias[0] && readText(body, length, at, request.user, sizeof request.user) &&
                      readText(body, length, at, request.password, sizeof request.password) && at == length;
    if (read) return 0;
    wipePassword(request);
    return SQLE_REQUEST_NOT_VALID;
}

void wipePassword(ConnectRequest& request) { explicit_bzero(request.password, sizeof request.password); }

int readTextFields(const uint8_t* body, std::size_t length, std::initializer_list<TextField> fields,
                   std::size_t* rest) {
    if (!body && length) return SQLE_REQUEST_NOT_VALID;
    std::size_t at = 0;
    for (const TextField& field : fields)
        if (!readText(body, length, at, field.text, field.room)) return SQLE_REQUEST_NOT_VALID;
    if (rest) *rest = at;
    return rest || at == length ? 0 : SQLE_REQUEST_NOT_VALID;
}

int readCreateDb(const uint8_t* body, std::size_t length, CreateDbRequest& r) {
    r = CreateDbRequest{};
    const int rc = readTextFields(body, length,
                                  {{r.name, sizeof r.name}, {r.alias, sizeof r.alias}, {r.path, sizeof r.path},
                                   {r.codeSet, sizeof r.codeSet}, {r.territory, sizeof r.territory}});
    return rc == 0 && r.name[0] && r.alias[0] ? 0 : SQLE_REQUEST_NOT_VALID;
}

int readDropDb(const uint8_t* body, std::size_t length, DropDbRequest& r) {
    r = DropDbRequest{};
    const int rc = readTextFields(body, length, {{r.name, sizeof r.name}, {r.path, sizeof r.path}});
    return rc == 0 && r.name[0] ? 0 : SQLE_REQUEST_NOT_VALID;
}

int readAlias(const uint8_t* body, std::size_t length, char (&alias)[9]) {
    std::memset(alias, 0, sizeof alias);
    return readTextFields(body, length, {{alias, sizeof alias}}) == 0 && alias[0] ? 0 : SQLE_REQUEST_NOT_VALID;
}

int readQuiesce(const uint8_t* body, std::size_t length, QuiesceRequest& r) {
    r = QuiesceRequest{};
    std::size_t at = 0;
    if (readTextFields(body, length, {{r.alias, sizeof r.alias}}, &at) != 0 || !r.alias[0] || length - at != 2)
        return SQLE_REQUEST_NOT_VALID;
    r.flags = u16At(body + at);
    return r.flags <= (kQuiesceImmediate | kQuiesceForce) ? 0 : SQLE_REQUEST_NOT_VALID;
}

}  // namespace kvt::agent
