#include "dssframe.h"

namespace kvt::drda {

namespace {

constexpr uint8_t kMagic = 0xD0;
constexpr uint8_t kChained = 0x40;
constexpr std::size_t kDssHeader = 6;          // length, magic, format, correlation
constexpr std::size_t kSegmentMax = 0x7FFF;    // bit 0x8000 continues a DSS
constexpr uint16_t kLongObject = 0xFFFF;

uint16_t u16At(std::string_view bytes, std::size_t at) {
    return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}

// One DSS of `payload`, in segments of at most kSegmentMax bytes.
void appendDss(std::string& out, uint8_t kind, uint16_t correlation, std::string_view payload, bool chained) {
    std::size_t first = std::min(payload.size(), kSegmentMax - kDssHeader);
    bool more = first < payload.size();
    putU16(out, uint16_t((kDssHeader + first) | (more ? 0x8000 : 0)));
    out += char(kMagic);
    out += char(kind | (chained ? kChained : 0));
    putU16(out, correlation);
    out.append(payload.substr(0, first));
    for (std::size_t at = first; more;) {
        const std::size_t n = std::min(payload.size() - at, kSegmentMax - 2);
        more = at + n < payload.size();
        putU16(out, uint16_t((2 + n) | (more ? 0x8000 : 0)));
        out.append(payload.substr(at, n));
        at += n;
    }
}

// The objects of one DSS's payload.
bool parseObjects(std::string_view payload, std::vector<DdmObject>& objects) {
    while (!payload.empty()) {
        if (payload.size() < 4) return false;
        std::size_t length = u16At(payload, 0);
        const uint16_t codePoint = u16At(payload, 2);
        std::size_t header = 4;
        if (length == kLongObject) {
            if (payload.size() < 8) return false;
            length = (std::size_t(u16At(payload, 4)) << 16) | u16At(payload, 6);
            header = 8;
        }
        if (length < header || length > payload.size()) return false;
        objects.push_back({codePoint, std::string(payload.substr(header, length - header))});
        payload.remove_prefix(length);
    }
    return true;
}

}  // namespace

void putU16(std::string& out, uint16_t value) {
    out += char(value >> 8);
    out += char(value & 0xFF);
}

void putI32(std::string& out, int32_t value) {
    const auto v = uint32_t(value);
    putU16(out, uint16_t(v >> 16));
    putU16(out, uint16_t(v & 0xFFFF));
}

void putText(std::string& out, std::string_view text) {
    putI32(out, int32_t(text.size()));
    out.append(text);
}

bool getU16(std::string_view& in, uint16_t& value) {
    if (in.size() < 2) return false;
    value = u16At(in, 0);
    in.remove_prefix(2);
    return true;
}

bool getI32(std::string_view& in, int32_t& value) {
    uint16_t high = 0, low = 0;
    if (in.size() < 4 || !getU16(in, high) || !getU16(in, low)) return false;
    value = int32_t((uint32_t(high) << 16) | low);
    return true;
}

bool getText(std::string_view& in, std::string& text, std::size_t limit) {
    int32_t length = 0;
    if (!getI32(in, length) || length < 0 || std::size_t(length) > in.size() || std::size_t(length) > limit)
        return false;
    text.assign(in.substr(0, std::size_t(length)));
    in.remove_prefix(std::size_t(length));
    return true;
}

std::string buildChain(uint8_t kind, uint16_t correlation, const std::vector<DdmObject>& objects) {
    std::string out;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::string payload;
        const std::size_t length = objects[i].data.size() + 4;
        if (length < kLongObject) {
            putU16(payload, uint16_t(length));
            putU16(payload, objects[i].codePoint);
        } else {
            putU16(payload, kLongObject);
            putU16(payload, objects[i].codePoint);
            putI32(payload, int32_t(length + 4));
        }
        payload += objects[i].data;
        appendDss(out, kind, correlation, payload, i + 1 < objects.size());
    }
    return out;
}

Parse parseChain(std::string_view bytes, std::vector<DdmObject>& objects, std::size_t* used) {
    objects.clear();
    std::size_t at = 0;
    for (;;) {
        if (at > kMaxChain) return Parse::Malformed;
        if (bytes.size() - at < kDssHeader) return bytes.size() - at >= 2 && (u16At(bytes, at) & 0x7FFF) < kDssHeader
                                                         ? Parse::Malformed
                                                         : Parse::Incomplete;
        const uint16_t raw = u16At(bytes, at);
        const std::size_t length = raw & 0x7FFF;
        if (length < kDssHeader || uint8_t(bytes[at + 2]) != kMagic) return Parse::Malformed;
        const uint8_t format = uint8_t(bytes[at + 3]);
        if (bytes.size() - at < length) return Parse::Incomplete;
        std::string payload(bytes.substr(at + kDssHeader, length - kDssHeader));
        at += length;
        for (bool more = raw & 0x8000; more;) {
            if (bytes.size() - at < 2) return Parse::Incomplete;
            const uint16_t segment = u16At(bytes, at);
            const std::size_t n = segment & 0x7FFF;
            if (n < 2) return Parse::Malformed;
            if (bytes.size() - at < n) return Parse::Incomplete;
            if (payload.size() + n > kMaxChain) return Parse::Malformed;
            payload.append(bytes.substr(at + 2, n - 2));
            at += n;
            more = segment & 0x8000;
        }
        if (!parseObjects(payload, objects)) return Parse::Malformed;
        if (!(format & kChained)) break;
    }
    if (used) *used = at;
    return Parse::Ok;
}

std::string sqlcard(int32_t sqlcode, std::string_view sqlstate, std::string_view tokens) {
    std::string out;
    putI32(out, sqlcode);
    std::string state(sqlstate.substr(0, 5));
    state.resize(5, ' ');
    out += state;
    putText(out, tokens.substr(0, 70));
    return out;
}

bool readSqlcard(std::string_view data, int32_t& sqlcode, std::string& sqlstate, std::string& tokens) {
    if (!getI32(data, sqlcode) || data.size() < 5) return false;
    sqlstate.assign(data.substr(0, 5));
    data.remove_prefix(5);
    return getText(data, tokens, 70);
}

// The server's attributes: product id, four server strings, nine levels,
// the flags word, three code pages and the server flag.
std::string serverAttributes() {
    std::string out;
    putText(out, "SQL08015");
    for (const char* s : {"KVT DRDA PEER", "LINUX   ", "KVTPEER", "KVTINST"}) putText(out, s);
    const uint16_t levels[9] = {7, 3, 7, 5, 3, 3, 1, 1, 1};
    for (uint16_t l : levels) putU16(out, l);
    putI32(out, 0x100);
    for (uint16_t c : {uint16_t(1208), uint16_t(1208), uint16_t(1200)}) putU16(out, c);
    out += char(1);
    return out;
}

}  // namespace kvt::drda
