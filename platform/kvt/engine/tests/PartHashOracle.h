// The partitioning hash as its documented rule gives it ("Partitioning
// hash" in platform/kvt/README.md), written apart from the engine's code:
// the canonical bytes of generated values of every key type, and their
// bucket through zlib's crc32 & 0xFFF. Shared by the in-process test and
// the test of the node processes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlz.h"

namespace parthash {

// One generated key column value: its type and length word, null or its
// stored bytes (the engine's form), and the bytes the rule gives it.
struct KeyValue {
    std::string what;
    uint16_t type = 0;
    // Bytes of the stored value for most types; for DECIMAL the precision in the low byte and the
    // scale in the high byte. A null keeps the length its caller gave.
    uint16_t length = 0;
    bool null = false;
    std::vector<uint8_t> stored;
    // What bucketOf hashes. It may be shorter or longer than `stored`, and is empty for an empty
    // or all-blank string.
    std::vector<uint8_t> documented;
};

// The n low bytes of v, most significant first, whatever the host's byte order; n is 4 or 8 here.
inline std::vector<uint8_t> be(uint64_t v, int n) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
    return b;
}
template <class T>
std::vector<uint8_t> native(T v) {
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}
// The result is 0 to 4095. For an empty key, crc32 with Z_NULL returns its initial value 0, so the
// bucket is 0.
inline uint32_t bucketOf(const std::vector<uint8_t>& key) {
    return uint32_t(crc32(0L, key.empty() ? Z_NULL : key.data(), uInt(key.size()))) & 0xFFF;
}

// v must fit the type: the stored form is cut to the type's width, while the documented form is
// made from the whole v.
inline KeyValue integerKey(uint16_t type, int64_t v) {
    KeyValue k{"integer " + std::to_string(v), type, uint16_t(type == SQLV_TYPE_SMALLINT ? 2 : type == SQLV_TYPE_INTEGER ? 4 : 8)};
    k.stored = type == SQLV_TYPE_SMALLINT ? native(int16_t(v)) : type == SQLV_TYPE_INTEGER ? native(int32_t(v)) : native(v);
    // The value chooses the width, not the type, so 5 gives 00 00 00 05 as SMALLINT, INTEGER or
    // BIGINT. 2147483648 no longer fits and gives 00 00 00 00 80 00 00 00.
    k.documented = v >= INT32_MIN && v <= INT32_MAX ? be(uint32_t(int32_t(v)), 4) : be(uint64_t(v), 8);
    return k;
}
inline KeyValue doubleKey(double d) {
    KeyValue k{"double " + std::to_string(d), SQLV_TYPE_DOUBLE, 8};
    k.stored = native(d);
    // -0.0 compares equal to 0.0 and so becomes +0.0 here, while `stored` keeps its sign bit.
    // Without this, two equal keys would have different bytes.
    const double canonical = d == 0.0 ? 0.0 : d;
    uint64_t bits;
    std::memcpy(&bits, &canonical, 8);
    k.documented = be(bits, 8);
    return k;
}
inline KeyValue realKey(float f) {
    KeyValue k{"real " + std::to_string(f), SQLV_TYPE_REAL, 4};
    k.stored = native(f);
    // Widened to double, so that REAL 1.5 and DOUBLE 1.5 give the same eight bytes.
    const double d = f == 0.0f ? 0.0 : double(f);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    k.documented = be(bits, 8);
    return k;
}
// A packed DECIMAL(p, s) of the digits given (most significant first) and
// a sign nibble.
inline KeyValue decimalKey(int precision, int scale, const std::vector<int>& digits, uint8_t sign) {
    // Room for the digits and one sign nibble: precision 7 takes 4 bytes, 15 takes 8.
    const size_t n = size_t((precision + 2) / 2);
    // Leading zeros fill the 2n - 1 digit places: 9 digits at precision 15 get 6 zeros. More
    // digits than places would make the unsigned count wrap.
    std::vector<int> all(n * 2 - 1 - digits.size(), 0);
    all.insert(all.end(), digits.begin(), digits.end());
    std::vector<uint8_t> packed(n);
    for (size_t i = 0; i < all.size(); ++i) {
        const uint8_t d = uint8_t(all[i]);
        // The last digit has an even index, so it takes a high nibble and leaves the low one for
        // the sign: 1, 2, 3 at precision 7 with sign C pack to 00 00 12 3C.
        if (i % 2 == 0) packed[i / 2] = uint8_t(d << 4);
        else packed[i / 2] |= d;
    }
    packed[n - 1] |= sign;
    KeyValue k{"decimal sign " + std::to_string(sign), SQLV_TYPE_DECIMAL, uint16_t(precision | scale << 8)};
    k.stored = packed;
    bool zero = true;
    for (int d : all) zero = zero && d == 0;
    // B and D are the negative signs, but a zero counts as positive whatever its sign.
    const bool negative = (sign == 0xB || sign == 0xD) && !zero;
    k.documented = packed;
    // Only the sign nibble changes: 123 with sign B is stored ending in 3B and documented ending
    // in 3D.
    k.documented[n - 1] = uint8_t((packed[n - 1] & 0xF0) | (negative ? 0xD : 0xC));
    return k;
}
inline KeyValue charKey(uint16_t type, const std::string& text, uint16_t declared) {
    KeyValue k{"char '" + text + "'", type, declared};
    std::string stored = text;
    // Pads with blanks, or cuts a longer text. `declared` has no effect on a VARCHAR, whose length
    // is that of its text.
    if (type == SQLV_TYPE_CHAR) stored.resize(declared, ' ');
    k.length = uint16_t(stored.size());
    k.stored.assign(stored.begin(), stored.end());
    // Trailing blanks don't count, so 'ABC' as CHAR(10) and 'ABC   ' as VARCHAR both give the
    // three bytes of ABC.
    std::string doc = stored;
    while (!doc.empty() && doc.back() == ' ') doc.pop_back();
    k.documented.assign(doc.begin(), doc.end());
    return k;
}
// UCS-2 big-endian, padded with 00 20 to `declared` characters for GRAPHIC.
inline KeyValue graphicKey(uint16_t type, const std::u16string& text, size_t declared) {
    std::u16string stored = text;
    if (type == SQLV_TYPE_GRAPHIC) stored.resize(declared, u' ');
    KeyValue k{"graphic", type, uint16_t(stored.size() * 2)};
    for (char16_t c : stored) {
        k.stored.push_back(uint8_t(c >> 8));
        k.stored.push_back(uint8_t(c));
    }
    // Trimming goes by whole characters: a character that merely ends in byte 20, such as 4E20,
    // stays.
    size_t n = stored.size();
    while (n > 0 && stored[n - 1] == u' ') --n;
    k.documented.assign(k.stored.begin(), k.stored.begin() + std::ptrdiff_t(n * 2));
    return k;
}
inline KeyValue bytesKey(uint16_t type, std::vector<uint8_t> bytes) {
    KeyValue k{"date or time", type, uint16_t(bytes.size())};
    k.stored = bytes;
    k.documented = bytes;
    return k;
}
// `stored` stays empty. Types that share a case share a bucket for null, and a null CHAR hashes
// like the value 'C'.
inline KeyValue nullKey(uint16_t type, uint16_t length) {
    KeyValue k{"null of type " + std::to_string(type), type, length};
    k.null = true;
    switch (type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_BIGINT: k.documented = {0x00, 0x00, 0x30, 0x6E}; break;
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: {
        // Kept as a double for REAL too: 123.98f widened would have other bits.
        const double d = 123.98;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        k.documented = be(bits, 8);
        break;
    }
    case SQLV_TYPE_DECIMAL: k.documented = {'D'}; break;
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR: k.documented = {'C'}; break;
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: k.documented = {'G'}; break;
    case SQLV_TYPE_DATE: k.documented = {'D', 'A', 'T', 'E'}; break;
    case SQLV_TYPE_TIME: k.documented = {'T', 'I', 'M'}; break;
    case SQLV_TYPE_TIMESTAMP: k.documented = {'T', 'I', 'M', 'E', ' ', 'S', 'T', 'A', 'M', 'P'}; break;
    }
    return k;
}

// Two decimal digits in one byte, for v from 0 to 99: 28 gives 0x28.
inline int bcd(int v) { return (v / 10) << 4 | (v % 10); }

// Values of every key type: random ones and the cases the rule names.
inline std::vector<KeyValue> generatedKeys(unsigned seed) {
    // Values are drawn with % rather than library distributions, whose results vary by
    // implementation, so a seed gives the same integer draws everywhere. An added or moved draw
    // changes the values after it.
    std::mt19937_64 random(seed);
    std::vector<KeyValue> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back(integerKey(SQLV_TYPE_SMALLINT, int16_t(random())));
        keys.push_back(integerKey(SQLV_TYPE_INTEGER, int32_t(random())));
        keys.push_back(integerKey(SQLV_TYPE_BIGINT, int64_t(random())));
        // A random 64-bit value almost never fits 32 bits, so this one exercises the four-byte
        // form for BIGINT.
        keys.push_back(integerKey(SQLV_TYPE_BIGINT, int32_t(random())));
        keys.push_back(doubleKey(double(int64_t(random())) / 1e6));
        keys.push_back(realKey(float(int32_t(random())) / 1e3f));
        std::vector<int> digits;
        for (int d = 0; d < 9; ++d) digits.push_back(int(random() % 10));
        keys.push_back(decimalKey(15, 2, digits, uint8_t(0xA + random() % 6)));
        std::string text;
        for (int c = int(random() % 20); c > 0; --c) text.push_back(char('A' + random() % 26));
        keys.push_back(charKey(SQLV_TYPE_CHAR, text, 24));
        keys.push_back(charKey(SQLV_TYPE_VARCHAR, text + std::string(random() % 4, ' '), 40));
        keys.push_back(graphicKey(SQLV_TYPE_GRAPHIC, std::u16string(size_t(random() % 6), u'\u4E2D'), 8));
        // Days stop at 28, so the date is valid in every month.
        keys.push_back(bytesKey(SQLV_TYPE_DATE, {uint8_t(bcd(19 + int(random() % 2))), uint8_t(bcd(int(random() % 100))),
                                                 uint8_t(bcd(1 + int(random() % 12))), uint8_t(bcd(1 + int(random() % 28)))}));
        keys.push_back(bytesKey(SQLV_TYPE_TIME, {uint8_t(bcd(int(random() % 24))), uint8_t(bcd(int(random() % 60))),
                                                 uint8_t(bcd(int(random() % 60)))}));
        std::vector<uint8_t> stamp = {0x20, 0x26, 0x12, 0x29, 0x15, 0x30, 0x00, 0x12, 0x34, 0x56};
        stamp[6] = uint8_t(bcd(int(random() % 60)));
        keys.push_back(bytesKey(SQLV_TYPE_TIMESTAMP, stamp));
    }
    // Both sides of each 32-bit limit, where the documented form changes from four to eight bytes.
    for (int64_t v : {int64_t(0), int64_t(5), int64_t(INT32_MIN), int64_t(INT32_MAX), int64_t(INT32_MAX) + 1,
                      int64_t(INT32_MIN) - 1, INT64_MIN, INT64_MAX})
        keys.push_back(integerKey(SQLV_TYPE_BIGINT, v));
    keys.push_back(doubleKey(-0.0));
    keys.push_back(doubleKey(0.0));
    keys.push_back(realKey(-0.0f));
    // A, C, E and F must all give 00 00 12 3C, and B and D 00 00 12 3D.
    for (uint8_t sign : {0xA, 0xB, 0xC, 0xD, 0xE, 0xF}) keys.push_back(decimalKey(7, 0, {1, 2, 3}, sign));
    keys.push_back(decimalKey(7, 0, {0}, 0xD));  // negative zero
    keys.push_back(charKey(SQLV_TYPE_CHAR, "ABC", 10));
    keys.push_back(charKey(SQLV_TYPE_VARCHAR, "ABC   ", 10));
    keys.push_back(charKey(SQLV_TYPE_VARCHAR, "", 10));
    keys.push_back(graphicKey(SQLV_TYPE_VARGRAPHIC, u"\u4E2D ", 0));
    for (uint16_t type : {SQLV_TYPE_SMALLINT, SQLV_TYPE_INTEGER, SQLV_TYPE_BIGINT, SQLV_TYPE_DOUBLE, SQLV_TYPE_REAL,
                          SQLV_TYPE_CHAR, SQLV_TYPE_VARCHAR, SQLV_TYPE_GRAPHIC, SQLV_TYPE_VARGRAPHIC, SQLV_TYPE_DATE,
                          SQLV_TYPE_TIME, SQLV_TYPE_TIMESTAMP})
        keys.push_back(nullKey(type, 4));
    // Separate because the length word of a DECIMAL is not a byte count: 7 means precision 7,
    // scale 0.
    keys.push_back(nullKey(SQLV_TYPE_DECIMAL, 7));
    return keys;
}

}  // namespace parthash
