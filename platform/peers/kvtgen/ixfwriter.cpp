// The IXF records written field by field at their offsets.
#include "ixfwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvtgen {

namespace {

// A decimal number right-aligned in `width` digits with leading zeros.
std::string digits(int64_t value, int width) {
    // The width is a minimum, not a limit: 7 in width 3 gives "007", but 1234 in width 3 gives
    // four characters, so a value must fit its field or it runs into the next one.
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

// Text in a field of `width` bytes, blank-padded (cut when longer).
std::string field(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// A record of `body` (its type byte first) behind its length field.
std::string frame(const std::string& body) { return digits(static_cast<int64_t>(body.size()), 6) + body; }

// Overwrites as many bytes as it is given, so a record keeps its size as long as the field ends
// inside it; bytes no field covers stay blank.
void put(std::string& record, size_t offset, const std::string& bytes) { record.replace(offset, bytes.size(), bytes); }

}  // namespace

// Low byte first whatever the host's byte order: 0x1234 gives 34 12. The wider forms build on this
// one, low half first.
std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16)); }
std::string le64(uint64_t v) { return le32(uint32_t(v & 0xFFFFFFFFu)) + le32(uint32_t(v >> 32)); }

// Takes digits only, without sign or point; text longer than the precision keeps its rightmost
// digits. "123" at precision 4 becomes "0123", then "00123", and is packed as 00 12 3C.
std::string packedDecimal(const std::string& text, bool negative, int32_t precision) {
    // Precision digits (leading zeros added), a zero nibble first when even.
    std::string d = std::string(std::max<size_t>(0, size_t(precision) - std::min(text.size(), size_t(precision))), '0') +
                    text.substr(text.size() > size_t(precision) ? text.size() - size_t(precision) : 0);
    // An odd count puts the last digit in the high half of the last byte and leaves the low half
    // free for the sign.
    if (d.size() % 2 == 0) d.insert(d.begin(), '0');
    std::string out((d.size() + 1) / 2, '\0');
    for (size_t i = 0; i < d.size(); ++i) {
        const uint8_t v = uint8_t(d[i] - '0');
        out[i / 2] = char(uint8_t(out[i / 2]) | (i % 2 == 0 ? uint8_t(v << 4) : v));
    }
    out.back() = char(uint8_t(out.back()) | (negative ? 0x0D : 0x0C));
    return out;
}

// The space excludes the null indicator, which callers add themselves. It must agree with the
// value encodings, as dataRecords sizes values by it.
int32_t ixfValueSpace(const IxfColumnSpec& c) {
    switch (c.type) {
        case 500: return 2;
        case 496: return 4;
        case 492: return 8;
        case 480: return c.length;
        // Same size as packedDecimal gives: precisions 4 and 5 both take 3 bytes.
        case 484: return (c.length + 2) / 2;
        case 384: return 10;
        case 388: return 8;
        case 392: return 26;
        case 452: return c.length;
        case 468: return 2 * c.length;
        // Two bytes for the length in front of the value; the 404, 408 and 412 types take four.
        case 448: case 456: case 396: return 2 + c.length;
        case 464: case 472: return 2 + 2 * c.length;
        case 404: case 408: return 4 + c.length;
        case 412: return 4 + 2 * c.length;
        case 916: case 920: case 924: return 267;
        default: return 255;  // the locator types
    }
}

// With maxRecord 20 and spaces of 12, 6 and 10, the first two columns go to record 1 at positions
// 1 and 13; the third would end at 28, so it opens record 2 at position 1.
void placeColumns(std::vector<IxfColumnSpec>& columns, int32_t maxRecord) {
    int32_t record = 1, used = 0;
    for (IxfColumnSpec& c : columns) {
        const int32_t space = ixfValueSpace(c) + (c.nullable ? 2 : 0);
        // Without the test on used, a first column wider than maxRecord would leave an empty
        // record before it; as it is, such a column gets a record of its own, longer than the
        // limit.
        if (used > 0 && used + space > maxRecord) {
            ++record;
            used = 0;
        }
        c.dataRecord = record;
        // The position is that of the null indicator when the column has one, else of the value.
        c.position = used + 1;
        used += space;
    }
}

std::string headerRecord(const IxfFileSpec& f) {
    std::string r(57 + size_t(f.extraHeader), ' ');
    // The length field doesn't count its own six bytes: 57 bytes are written as "000051".
    put(r, 0, digits(int64_t(r.size()) - 6, 6));
    put(r, 6, "H");
    put(r, 7, "IXF");
    put(r, 10, f.version == 1 ? "0001" : "0002");
    put(r, 14, field(f.product, 12));
    put(r, 26, field(f.date, 8));
    put(r, 34, field(f.time, 6));
    // Counts the column records plus the header and the table record: 3 columns give "00005".
    put(r, 40, digits(int64_t(f.columns.size()) + 2, 5));
    put(r, 45, digits(f.singleByteCp, 5));
    put(r, 50, digits(f.doubleByteCp, 5));
    return r;
}

std::string tableRecord(const IxfFileSpec& f) {
    const std::string count = digits(int64_t(f.columns.size()), 5);
    if (f.version == 1) {
        std::string r(92 + size_t(f.extraTable), ' ');
        put(r, 0, digits(int64_t(r.size()) - 6, 6));
        put(r, 6, "T");
        // Capped like the name itself, so the length never exceeds the characters written: a
        // 20-character name gives "18".
        put(r, 7, digits(int64_t(std::min<size_t>(f.tableName.size(), 18)), 2));
        put(r, 9, field(f.tableName, 18));
        put(r, 27, field(f.qualifier, 8));
        put(r, 35, field(f.source, 12));
        put(r, 47, "CMPC   I");
        put(r, 55, count);
        return r;
    }
    std::string r(1610 + size_t(f.extraTable), ' ');
    put(r, 0, digits(int64_t(r.size()) - 6, 6));
    put(r, 6, "T");
    put(r, 7, digits(int64_t(std::min<size_t>(f.tableName.size(), 256)), 3));
    put(r, 10, field(f.tableName, 256));
    put(r, 266, digits(int64_t(std::min<size_t>(f.qualifier.size(), 256)), 3));
    put(r, 269, field(f.qualifier, 256));
    put(r, 525, field(f.source, 12));
    put(r, 537, "CMPC   I");
    put(r, 545, count);
    return r;
}

std::string columnRecord(const IxfFileSpec& f, const IxfColumnSpec& c) {
    std::string lengthField = "     ";
    // DECIMAL shares the five digits between precision and scale: 9 and 2 give "00902". Types
    // whose size follows from the type code leave the field blank.
    if (c.type == 484) lengthField = digits(c.length, 3) + digits(c.scale, 2);
    else if (c.type != 384 && c.type != 388 && c.type != 392 && c.type != 492 && c.type != 496 && c.type != 500)
        lengthField = digits(c.length, 5);
    const char nullable = c.nullable ? 'Y' : 'N';
    if (f.version == 1) {
        std::string r(90 + size_t(f.extraColumn), ' ');
        put(r, 0, digits(int64_t(r.size()) - 6, 6));
        put(r, 6, "C");
        put(r, 7, digits(int64_t(std::min<size_t>(c.name.size(), 18)), 2));
        put(r, 9, field(c.name, 18));
        r[27] = nullable;
        put(r, 31, digits(c.type, 3));
        put(r, 34, digits(c.singleByteCp, 5));
        put(r, 39, digits(c.doubleByteCp, 5));
        put(r, 44, lengthField);
        put(r, 49, digits(c.dataRecord, 3));
        put(r, 52, digits(c.position, 6));
        // This layout gets the default as text, where version 2 sets a flag byte.
        if (!c.nullable && c.withDefault) put(r, 58, " NOT NULL WITH DEFAULT");
        return r;
    }
    std::string r(878 + size_t(f.extraColumn), ' ');
    put(r, 0, digits(int64_t(r.size()) - 6, 6));
    put(r, 6, "C");
    put(r, 7, digits(int64_t(std::min<size_t>(c.name.size(), 256)), 3));
    put(r, 10, field(c.name, 256));
    r[266] = nullable;
    r[267] = (!c.nullable && c.withDefault) ? 'Y' : 'N';
    put(r, 269, "00");
    put(r, 272, digits(c.type, 3));
    put(r, 275, digits(c.singleByteCp, 5));
    put(r, 280, digits(c.doubleByteCp, 5));
    put(r, 285, lengthField);
    put(r, 290, digits(c.dataRecord, 3));
    put(r, 293, digits(c.position, 6));
    r[875] = 'D';
    return r;
}

// Needs columns already placed in ascending order, as placeColumns leaves them, and one row value
// per column.
std::vector<std::string> dataRecords(const IxfFileSpec& f, const std::vector<IxfValue>& row) {
    std::vector<std::string> parts;
    for (size_t i = 0; i < f.columns.size(); ++i) {
        const IxfColumnSpec& c = f.columns[i];
        // Grows before the reference below is taken, since resizing could move the strings.
        if (size_t(c.dataRecord) > parts.size()) parts.resize(size_t(c.dataRecord));
        std::string& part = parts[size_t(c.dataRecord) - 1];
        const bool lastOfRecord = i + 1 == f.columns.size() || f.columns[i + 1].dataRecord != c.dataRecord;
        part.resize(size_t(c.position) - 1, '\0');
        std::string value;
        // The explicit length and count matter: a plain literal of zero bytes would end at the
        // first one and add nothing.
        if (c.nullable) value += row[i].null ? std::string("\xFF\xFF", 2) : std::string(2, '\0');
        if (!row[i].null) value += row[i].bytes;
        // A column before another keeps its whole space; the last one of a
        // record ends with its own bytes.
        const size_t space = size_t(ixfValueSpace(c)) + (c.nullable ? 2 : 0);
        // A nullable type 448 column of length 10 has 14 bytes of space; a 3-byte value fills 7 of
        // them, and 7 zeros follow so that the next column starts at its position. A null is
        // filled up the same way.
        if (!lastOfRecord) value.resize(space, '\0');
        part += value;
    }
    std::vector<std::string> records;
    for (size_t r = 0; r < parts.size(); ++r) {
        // A record whose last value is empty and has no indicator could end up without data; it
        // gets one zero byte.
        if (parts[r].empty()) parts[r].push_back('\0');
        records.push_back(frame("D" + digits(int64_t(r) + 1, 3) + "    " + parts[r]));
    }
    return records;
}

std::string appRecord(const std::string& identifier, char kind, const IxfFileSpec& f, const std::string& data,
                      int32_t length) {
    // The fields before the data take 28 bytes.
    std::string body = "A" + field(identifier, 12) + std::string(1, kind) + field(f.date, 8) + field(f.time, 6) + data;
    // A length below what the fields take is ignored, so data is never cut; -1 means no padding.
    if (length >= 0 && size_t(length) > body.size()) body.resize(size_t(length), ' ');
    return frame(body);
}

std::string continuationRecord(const IxfFileSpec& f, uint16_t fileEnded) {
    // After file 1 the bytes are 01 00 02 00 00 00.
    const std::string numbers = le16(fileEnded) + le16(uint16_t(fileEnded + 1)) + le16(0);
    return appRecord(f.product, 'C', f, numbers);
}

}  // namespace kvtgen
