// The name of a prepared transaction: the switch's prefix, the XID's format
// id in hex, its global transaction id and its branch qualifier in unpadded
// base64url, '.' between them. At most 6 + 8 + 1 + 86 + 1 + 86 characters.
#include <cstdio>
#include <cstring>

#include "xasession.h"

namespace kvt::xa {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Takes three bytes at a time into a 24-bit value and writes it as 6-bit digits from the top. A
// short last group gives one character more than it has bytes, unpadded: 64 bytes are 21 full
// groups and one byte, so 84 + 2 = 86 characters.
std::string encode(const char* bytes, int length) {
    std::string out;
    for (int i = 0; i < length; i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < length) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < length) v |= static_cast<uint8_t>(bytes[i + 2]);
        const int chars = length - i >= 3 ? 4 : length - i + 1;
        for (int k = 0; k < chars; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

int valueOf(char c) {
    // strchr also finds the terminator, so a zero character is sorted out first; it would
    // otherwise count as digit 64.
    const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

// Decodes into `out` (room for `room` bytes); -1 for a text that is not
// unpadded base64url of at most `room` bytes.
int decode(const std::string& text, char* out, int room) {
    // No byte count encodes to 4n + 1 characters, as one character carries only 6 bits.
    if (text.size() % 4 == 1) return -1;
    int n = 0;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        const size_t chars = std::min<size_t>(4, text.size() - i);
        for (size_t k = 0; k < 4; ++k) {
            const int d = k < chars ? valueOf(text[i + k]) : 0;
            if (d < 0) return -1;
            v = v << 6 | static_cast<uint32_t>(d);
        }
        // A group yields one byte fewer than its characters: 4 give 3, 2 give 1. The zero digits
        // filled in above keep the shifts the same.
        for (size_t k = 0; k + 1 < chars; ++k) {
            if (n >= room) return -1;
            out[n++] = static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
        }
    }
    return n;
}

}  // namespace

std::string transactionName(const XID& xid) {
    char format[9];
    // Eight digits and the terminator fill the 9 bytes; the cast makes a format id of -1 read
    // ffffffff.
    std::snprintf(format, sizeof format, "%08x", static_cast<uint32_t>(xid.formatID));
    return std::string(kNamePrefix) + format + "." + encode(xid.data, xid.gtrid_length) + "." +
           encode(xid.data + xid.gtrid_length, xid.bqual_length);
}

bool xidOfName(const std::string& name, XID* xid) {
    const size_t prefix = std::strlen(kNamePrefix);
    if (name.size() > 200 || name.compare(0, prefix, kNamePrefix) != 0) return false;
    const size_t first = name.find('.', prefix);
    const size_t second = first == std::string::npos ? first : name.find('.', first + 1);
    // The format id must take exactly 8 characters, and there must be exactly two dots. The
    // base64url alphabet has no dot, so the parts cannot run into each other.
    if (first != prefix + 8 || second == std::string::npos || name.find('.', second + 1) != std::string::npos)
        return false;
    uint32_t format = 0;
    for (size_t i = prefix; i < first; ++i) {
        const char c = name[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        format = format << 4 | static_cast<uint32_t>(d);
    }
    // Works on a zeroed copy, so *xid changes only when the whole name has decoded.
    XID out{};
    const int g = decode(name.substr(first + 1, second - first - 1), out.data, MAXGTRIDSIZE);
    if (g < 0) return false;
    const int b = decode(name.substr(second + 1), out.data + g, MAXBQUALSIZE);
    if (b < 0) return false;
    out.formatID = static_cast<int32_t>(format);
    out.gtrid_length = g;
    out.bqual_length = b;
    *xid = out;
    return true;
}

bool validXid(const XID* xid) {
    return xid && xid->gtrid_length >= 0 && xid->bqual_length >= 0 && xid->gtrid_length <= MAXGTRIDSIZE &&
           xid->bqual_length <= MAXBQUALSIZE && xid->gtrid_length + xid->bqual_length <= XIDDATASIZE;
}

bool sameXid(const XID& a, const XID& b) {
    // The lengths are compared first, then only the bytes they cover; what lies behind them in
    // data may differ.
    return a.formatID == b.formatID && a.gtrid_length == b.gtrid_length && a.bqual_length == b.bqual_length &&
           std::memcmp(a.data, b.data, static_cast<size_t>(a.gtrid_length + a.bqual_length)) == 0;
}

}  // namespace kvt::xa
