// What the hashing tests share: a memory pool, cache entries over field
// texts, and the documented key bytes computed apart from the code under
// test (zlib's CRC-32 of them masked to the 4096 buckets is the bucket).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "sqlomem.h"
#include "sqlusPartCache.h"

namespace parthashtest {

class TestPool {
public:
    TestPool() { EXPECT_EQ(sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool), 0); }
    ~TestPool() { (void)sqlofpol(pool); }
    TestPool(const TestPool&) = delete;
    TestPool& operator=(const TestPool&) = delete;
    uint64_t used() const {
        uint64_t size = 0, bytes = 0;
        (void)sqloGetPoolInfo(pool, &size, &bytes);
        return bytes;
    }
    SQLO_MEM_POOL pool = nullptr;
};

// A cache entry of a text field (null text: a null field).
inline void pointAt(sqlusPartCacheEntry& e, int32_t type, int32_t length, int32_t scale, const std::string* text) {
    e.sqlType = type;
    e.length = length;
    e.scale = scale;
    e.typeClass = sqlusTypeClass(type);
    e.workingFlags = SQLUS_PCF_SET;
    e.fieldAddress = text ? reinterpret_cast<const uint8_t*>(text->data()) : nullptr;
    e.fieldLength = text ? int32_t(text->size()) : 0;
}

inline std::string bigEndian(uint64_t v, int n) {
    std::string s(size_t(n), '\0');
    for (int i = 0; i < n; ++i) s[size_t(i)] = char(uint8_t(v >> (8 * (n - 1 - i))));
    return s;
}

inline std::string integerBytes(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) return bigEndian(uint64_t(uint32_t(int32_t(v))), 4);
    return bigEndian(uint64_t(v), 8);
}

inline std::string doubleBytes(double d) {
    if (d == 0.0) d = 0.0;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bigEndian(bits, 8);
}

// Packed decimal of `digits` (no sign, p digits) with the canonical sign.
inline std::string packed(const std::string& digits, int precision, bool negative) {
    std::string d = digits;
    while (int(d.size()) < precision) d.insert(d.begin(), '0');
    if (precision % 2 == 0) d.insert(d.begin(), '0');  // the unused high nibble
    bool zero = d.find_first_not_of('0') == std::string::npos;
    d.push_back(char(negative && !zero ? 0x0D : 0x0C));
    std::string out;
    for (size_t i = 0; i < d.size(); i += 2) {
        const auto nib = [](char c) { return uint8_t(c >= '0' && c <= '9' ? c - '0' : c); };
        out.push_back(char((nib(d[i]) << 4) | nib(d[i + 1])));
    }
    return out;
}

inline std::string bcd(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(char(((digits[i] - '0') << 4) | (digits[i + 1] - '0')));
    return out;
}

inline uint32_t bucketOf(const std::string& bytes) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()))) & 0xFFF;
}

inline std::string hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

}  // namespace parthashtest
