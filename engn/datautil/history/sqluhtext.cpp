// The history file's header and entry text at their fixed columns. Numbers
// are written with the C library's integer conversions (which no locale
// changes) and read by the column readers below, never by a scan into
// unbounded targets: a field that is not exactly its digits is damage.
#include "sqluhtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvt::history {

namespace {

// ------------------------------------------------------------- column readers

int hexDigit(char c) {
    // Lower case is accepted too, although the writers here put down upper-case digits. Everything
    // else gives -1, so a blank or a sign inside a number fails the whole field.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes exactly width digits, most significant first: "001F" gives 31. Sixteen digits fill the 64
// bits, so a wider field would lose its leading ones. On failure value holds the digits before the
// bad character.
bool readHex(const char* p, int width, uint64_t& value) {
    value = 0;
    for (int i = 0; i < width; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0) return false;
        value = value << 4 | uint64_t(d);
    }
    return true;
}

// Narrows without a range check, so width must be at most 8. Unlike readHex it leaves value alone
// when a digit is bad.
bool readHex32(const char* p, int width, uint32_t& value) {
    uint64_t v = 0;
    if (!readHex(p, width, v)) return false;
    value = uint32_t(v);
    return true;
}

// There is no overflow check: the widths used here go up to 10 digits, and 9999999999 fits in 64
// bits. It does not fit in 32, which is why readSigned and readErrorLine test the result before
// they narrow it.
bool readDecimal(const char* p, int width, uint64_t& value) {
    value = 0;
    for (int i = 0; i < width; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + uint64_t(p[i] - '0');
    }
    return true;
}

// A sign and width - 1 digits ("%+10.10i").
bool readSigned(const char* p, int width, int32_t& value) {
    uint64_t magnitude = 0;
    // The magnitude may reach 0x80000000 because "-2147483648" is valid. The same digits after a
    // plus sign pass here and are turned down by the INT32_MAX test below.
    if ((p[0] != '+' && p[0] != '-') || !readDecimal(p + 1, width - 1, magnitude) || magnitude > 0x80000000ull)
        return false;
    const int64_t v = p[0] == '-' ? -int64_t(magnitude) : int64_t(magnitude);
    if (v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

bool separatorsAt(const char* line, std::initializer_list<int> columns) {
    for (int c : columns)
        if (line[c] != ':') return false;
    return true;
}

bool lineEndAt(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

// A field written "%-N.Ns": its characters without the trailing blanks.
std::string_view field(const char* p, size_t width) {
    // Leading blanks stay, and a field of nothing but blanks gives an empty view. The view points
    // into the caller's bytes and must not outlive them.
    std::string_view v(p, width);
    const size_t last = v.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : v.substr(0, last + 1);
}

// ------------------------------------------------------------- writers

void put32(uint8_t* at, uint32_t v) {
    // Low byte first on every host, the order in which sqluhChecksum puts its words together, so a
    // header's checksum does not depend on the machine.
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

void put64(uint8_t* at, uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}

// An empty value in the sense of the defaults: none, "" or a leading blank.
bool isEmptyValue(std::string_view v) { return v.empty() || v[0] == ' '; }

// Adds exactly width characters, cutting a longer value. The readers find fields by column, so one
// character more or less would shift the rest of the line.
void appendPadded(std::string& out, std::string_view value, size_t width) {
    const size_t n = std::min(value.size(), width);
    out.append(value.data(), n);
    out.append(width - n, ' ');
}

void appendLine(std::string& out, std::string_view value, size_t width) {
    appendPadded(out, value, width);
    out += "\r\n";
}

template <class... Args>
void appendFormat(std::string& out, const char* format, Args... args) {
    char buffer[512];
    // snprintf returns the length the text would have had, so the count is limited to the 511
    // characters the buffer holds beside its terminator.
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) out.append(buffer, std::min(size_t(n), sizeof buffer - 1));
}

// A 0 is written as '-' and comes back through dashToBlank as a blank, so an unset letter is not 0
// after a round trip.
char letterOrDash(char c) { return c == 0 ? '-' : c; }
char dashToBlank(char c) { return c == '-' ? ' ' : c; }

// An sqlca token area, probe or state: "-" when empty or led by a blank.
void appendSqlcaText(std::string& out, const char* value, size_t size, size_t width, bool empty) {
    // strnlen stops at the array's end when the value fills it and leaves no room for a
    // terminator.
    const std::string_view v(value, strnlen(value, size));
    appendPadded(out, empty || isEmptyValue(v) ? std::string_view("-") : v, width);
}

// Writes 193 characters and the line end: 8 for the id, 10 for the byte count, 11 for the code, 4
// for the token length, 70 for the tokens, 8 for sqlerrp, six words of 11, 11 warnings and 5 for
// the state. readErrorLine has the resulting offsets 8, 18, 29, 33, 103, 111, 177 and 188 built
// in, so the two must change together.
void appendErrorLine(std::string& out, const sqlca& ca) {
    appendPadded(out, std::string_view(ca.sqlcaid, strnlen(ca.sqlcaid, 8)), 8);
    // A negative count would print a minus sign before its ten digits and make the field 11 wide,
    // so it goes out as 0.
    appendFormat(out, "%10.10i", std::max(ca.sqlcabc, 0));
    appendFormat(out, "%+10.10i", ca.sqlcode);
    // A negative length is written as its 16-bit pattern: -1 becomes FFFF, and the cast to int16_t
    // in readErrorLine turns that back into -1.
    appendFormat(out, "%4.4hX", static_cast<unsigned short>(ca.sqlerrml));
    appendSqlcaText(out, ca.sqlerrmc, sizeof ca.sqlerrmc, 70, ca.sqlerrml == 0);
    appendSqlcaText(out, ca.sqlerrp, sizeof ca.sqlerrp, 8, false);
    for (int32_t word : ca.sqlerrd) appendFormat(out, "%+10.10i", word);
    out.append(ca.sqlwarn, sizeof ca.sqlwarn);
    appendSqlcaText(out, ca.sqlstate, sizeof ca.sqlstate, 5, false);
    out += "\r\n";
}

// Needs 195 readable bytes at p. The numbers are checked before any text is copied, but ca is
// already cleared and partly filled when a later word fails, so a caller must not use it after
// false.
bool readErrorLine(const char* p, sqlca& ca) {
    ca = sqlca{};
    uint64_t byteCount = 0;
    uint32_t tokenLength = 0;
    if (!readDecimal(p + 8, 10, byteCount) || byteCount > INT32_MAX || !readSigned(p + 18, 11, ca.sqlcode) ||
        !readHex32(p + 29, 4, tokenLength) || !lineEndAt(p + 193))
        return false;
    for (int i = 0; i < 6; ++i)
        if (!readSigned(p + 111 + 11 * i, 11, ca.sqlerrd[i])) return false;
    std::memcpy(ca.sqlcaid, p, 8);
    ca.sqlcabc = int32_t(byteCount);
    ca.sqlerrml = int16_t(tokenLength);
    // Going through uint16_t makes a negative length a large count, which is then cut to 70, so
    // the copy stays within the token field. A length of 5 copies five characters and leaves the
    // rest zero.
    if (field(p + 33, 70) != "-") std::memcpy(ca.sqlerrmc, p + 33, std::min<size_t>(uint16_t(ca.sqlerrml), 70));
    std::memcpy(ca.sqlerrp, field(p + 103, 8) == "-" ? "        " : p + 103, 8);
    std::memcpy(ca.sqlwarn, p + 177, 11);
    std::memcpy(ca.sqlstate, field(p + 188, 5) == "-" ? "     " : p + 188, 5);
    return true;
}

void successSqlca(sqlca& ca) {
    // decodeEntry hands this out for an entry without an error line, so the caller's sqlca does
    // not keep the values of an entry read before.
    ca = sqlca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof(sqlca);
    std::memset(ca.sqlwarn, ' ', sizeof ca.sqlwarn);
    std::memcpy(ca.sqlstate, "00000", 5);
}

// The time-stamp filter against the entry's first 14 characters.
uint32_t timeMatch(const char* filter, const char* entryTime) {
    // A filter shorter than 14 characters is filled with blanks, which sort below digits. Against
    // an entry of "20240115083000" the filter "2024" is therefore smaller and gives
    // SQLUH_MATCH_NEWER; the same-time result needs all 14 characters to agree.
    char padded[14];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, filter, strnlen(filter, sizeof padded));
    const int order = std::memcmp(padded, entryTime, sizeof padded);
    return order < 0 ? SQLUH_MATCH_NEWER : order == 0 ? SQLUH_MATCH_SAME_TIME : SQLUH_MATCH_OLDER;
}

// Names compared without their trailing blanks (qualifiers come padded to 8).
bool sameName(const char* filter, std::string_view value) {
    // A null filter matches nothing, while an empty one matches an empty or blank name. Case
    // counts.
    return filter && field(filter, std::strlen(filter)) == field(value.data(), value.size());
}

}  // namespace

// ------------------------------------------------------------- texts

void setText(SQLUH_TEXT& text, const char* value, size_t length) {
    // The length is stored before the buffer is looked at, so a caller with no buffer or a small
    // one still learns the full size. With capacity 10 and length 12, nine characters are copied,
    // the terminator goes to index 9 and length is 12.
    text.length = uint32_t(length);
    if (!text.buffer || text.capacity == 0) return;
    const size_t n = std::min(length, size_t(text.capacity - 1));
    // value may be null when length is 0: decodeEntry passes an empty view's data for an entry
    // without a table.
    if (n) std::memcpy(text.buffer, value, n);
    text.buffer[n] = 0;
}

std::string_view textOf(const SQLUH_TEXT& text) {
    if (!text.buffer) return {};
    // A capacity of 0 means the size is not known, and the buffer must then be terminated.
    return std::string_view(text.buffer, text.capacity ? strnlen(text.buffer, text.capacity) : std::strlen(text.buffer));
}

// ------------------------------------------------------------- header

void headerImage(const SQLUH_FILE_HEADER& h, uint8_t image[SQLUH_HEADER_IMAGE_SIZE]) {
    // No field fills bytes 4 to 7, 71, 86 to 87 and 92 to 95. They must be zero, or the checksum
    // would change with whatever the caller's array held.
    std::memset(image, 0, SQLUH_HEADER_IMAGE_SIZE);
    put32(image + 0, h.checksum);
    put64(image + 8, h.lastEntryOffset);
    put64(image + 16, h.seqZeroOffset);
    put64(image + 24, h.backupOffset);
    put32(image + 32, h.version);
    put32(image + 36, h.entryCount);
    put32(image + 40, h.firstSeq);
    put32(image + 44, h.lastSeq);
    put32(image + 48, h.nextSeq);
    put32(image + 52, h.maxTablespaces);
    put32(image + 56, h.insertCount);
    put32(image + 60, h.updateCount);
    put32(image + 64, h.reorgCount);
    image[68] = uint8_t(uint16_t(h.partition));
    image[69] = uint8_t(uint16_t(h.partition) >> 8);
    image[70] = uint8_t(h.status);
    std::memcpy(image + 72, h.backupTime, sizeof h.backupTime);
    put32(image + 88, h.maxCommandLength);
}

void sealHeader(SQLUH_FILE_HEADER& header) {
    header.version = SQLUH_VERSION;
    // The checksum is taken with its own word at zero, and decodeHeader clears it in the same way
    // before comparing. A change to any imaged field after this call makes the header unreadable
    // until it is sealed again.
    header.checksum = 0;
    uint8_t image[SQLUH_HEADER_IMAGE_SIZE];
    headerImage(header, image);
    header.checksum = sqluhChecksum(image, sizeof image);
}

std::string headerText(const SQLUH_FILE_HEADER& h) {
    char backupTime[15] = {};
    std::memcpy(backupTime, h.backupTime, sizeof h.backupTime);
    std::string text;
    text.reserve(SQLUH_HEADER_SIZE);
    // The partition takes eight digits but holds 16 bits: -1 is written as 0000FFFF, and
    // decodeHeader refuses anything above FFFF.
    appendFormat(text, "%8.8X:%16.16llX:%16.16llX:%16.16llX:%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:%8.8hX:",
                 h.checksum, static_cast<unsigned long long>(h.lastEntryOffset),
                 static_cast<unsigned long long>(h.seqZeroOffset), static_cast<unsigned long long>(h.backupOffset),
                 h.entryCount, h.firstSeq, h.lastSeq, h.maxTablespaces, h.insertCount, h.updateCount, h.reorgCount,
                 static_cast<unsigned short>(h.partition));
    text += h.status;
    appendFormat(text, ":%8.8u:%8.8X:", h.version, h.nextSeq);
    appendPadded(text, std::string_view(backupTime, strnlen(backupTime, 14)), 14);
    appendFormat(text, ":%8.8X:", h.maxCommandLength);
    // The fields so far take 176 columns, and 79 blanks bring the line to 255 and its end to 257
    // bytes. Three blank lines of the same size make 4 * 257 = 1028.
    appendLine(text, "", 79);
    for (int i = 0; i < 3; ++i) appendLine(text, "", 255);
    return text;
}

int decodeHeader(const char* p, SQLUH_FILE_HEADER& h, HeaderGaps& gaps) {
    h = SQLUH_FILE_HEADER{};
    gaps = HeaderGaps{};
    uint64_t version = 0, partition = 0;
    // Separators are tested up to the one before the version at column 134. What follows the
    // version depends on its value and is read step by step below.
    if (!separatorsAt(p, {8, 25, 42, 59, 68, 77, 86, 95, 104, 113, 122, 131, 133}) || !readHex32(p, 8, h.checksum) ||
        !readHex(p + 9, 16, h.lastEntryOffset) || !readHex(p + 26, 16, h.seqZeroOffset) ||
        !readHex(p + 43, 16, h.backupOffset) || !readHex32(p + 60, 8, h.entryCount) ||
        !readHex32(p + 69, 8, h.firstSeq) || !readHex32(p + 78, 8, h.lastSeq) ||
        !readHex32(p + 87, 8, h.maxTablespaces) || !readHex32(p + 96, 8, h.insertCount) ||
        !readHex32(p + 105, 8, h.updateCount) || !readHex32(p + 114, 8, h.reorgCount) ||
        !readHex(p + 123, 8, partition) || partition > 0xFFFF || !readDecimal(p + 134, 8, version))
        return SQLUH_RC_FILE_UNUSABLE;
    h.partition = int16_t(uint16_t(partition));
    h.status = p[132];
    h.version = uint32_t(version);
    gaps.fileVersion = h.version;
    // The column of the longest-command field, which moves with the version: 143 with neither
    // optional field before it, 152 after the next sequence number, then 154 or 167 after the
    // backup time.
    size_t at = 143;
    if (h.version >= 6010000) {
        if (!readHex32(p + 143, 8, h.nextSeq)) return SQLUH_RC_FILE_UNUSABLE;
        at = 152;
    }
    if (h.version >= 7020200) {
        // A single '-' stands for no backup time and is followed by its separator, so the next
        // field starts at 154. A real time takes 14 characters and puts it at 152 + 14 + 1 = 167.
        if (p[152] == '-') {
            std::memset(h.backupTime, ' ', sizeof h.backupTime);
            at = 154;
        } else {
            std::memcpy(h.backupTime, p + 152, sizeof h.backupTime);
            at = 167;
        }
    }
    if (p[at] == ' ') gaps.scanCommandLength = true;
    else if (!readHex32(p + at, 8, h.maxCommandLength)) return SQLUH_RC_FILE_UNUSABLE;
    // The checksum covers the image as it was written: 72 bytes for the
    // versions before the longest-command field, 88 for those before the
    // trailing word, else 96.
    SQLUH_FILE_HEADER zeroed = h;
    zeroed.checksum = 0;
    uint8_t image[SQLUH_HEADER_IMAGE_SIZE];
    headerImage(zeroed, image);
    // Version 8000000 tries 72 bytes first and 9000000 tries 96. The 88-byte form, which leaves
    // out the longest-command word, is accepted as a second choice for every version.
    const size_t first = h.version >= 7020200 && h.version <= 8009999 ? 72 : 96;
    if (sqluhChecksum(image, first) != h.checksum && sqluhChecksum(image, 88) != h.checksum)
        return SQLUH_RC_FILE_UNUSABLE;
    // These replacements must come after the checksum test, because the image has to hold what the
    // file gave: zero bytes for a backup time it lacks, zero for a missing next sequence number,
    // and the file's own version.
    if (h.version < 7020200) {
        gaps.backupTimeFromEntry = h.backupOffset != 0;
        std::memset(h.backupTime, ' ', sizeof h.backupTime);
    }
    if (h.version < 6010000) h.nextSeq = h.lastSeq;
    // The caller sees the current version from here on; the file's own number survives in
    // gaps.fileVersion.
    h.version = SQLUH_VERSION;
    return 0;
}

// ------------------------------------------------------------- entries

uint64_t commandBytes(uint64_t n) { return n == 0 ? 0 : n + 2 * ((n - 1) / 255 + 1); }

namespace {

uint64_t leastSizeOf(const EntryHead& h) {
    // Summed in 64 bits, since the 32-bit lengths come straight from the file and could wrap a
    // 32-bit total.
    uint64_t size = SQLUH_ENTRY_FIXED;
    if (h.locationLength) size += SQLUH_LINE;
    // The 4 is two line ends: both lines are present as soon as one of the names has a length,
    // even if the other is empty.
    if (h.qualifierLength || h.tableNameLength) size += uint64_t(h.qualifierLength) + h.tableNameLength + 4;
    // Eleven bytes are the eight length digits, the colon and the line end. The names' own lengths
    // stand further on in the entry, so they are missing here and the sum is a lower bound.
    size += uint64_t(h.tablespaceCount) * 11;
    if (h.errorLineLength) size += SQLUH_ERROR_LINE;
    // Each started run of 255 command characters costs a line end: 300 characters take 300 + 2 * 2
    // = 304 bytes, 255 take 257, and an empty command takes no line at all.
    return size + commandBytes(h.commandLength);
}

// Writes the found size back into a text whose length is 0. encodeEntry calls it for this effect
// before it adds up the sizes, so that the size and the written prefix agree.
std::string_view tablespaceName(SQLUH_TEXT& ts) {
    const std::string_view name = textOf(ts);
    if (ts.length == 0) ts.length = uint32_t(name.size());
    return name;
}

// The fields end at column 104, and 150 blanks bring the line to 255. decodeEntryHead checks the
// separators and readLineTwo reads the fields at these same columns, so a changed width must be
// followed in both.
void appendLineTwo(std::string& out, const SQLUH_ENTRY_DATA& d) {
    auto orDefault = [](std::string_view v, std::string_view fallback) { return isEmptyValue(v) ? fallback : v; };
    out += d.operation;
    out += ':';
    out += letterOrDash(d.object);
    out += ':';
    out += letterOrDash(d.operationType);
    out += ':';
    appendPadded(out, orDefault(textOf(d.objectPart), SQLUH_NO_TIME), 17);
    out += ':';
    appendPadded(out, orDefault(textOf(d.endTime), SQLUH_NO_TIME), 14);
    out += ':';
    appendPadded(out, orDefault(textOf(d.firstLog), "-"), 12);
    out += ':';
    appendPadded(out, orDefault(textOf(d.lastLog), "-"), 12);
    out += ':';
    for (uint8_t b : d.lsn) appendFormat(out, "%2.2X", unsigned(b));
    out += ':';
    appendPadded(out, orDefault(textOf(d.identifier), "-"), 24);
    out += ':';
    out += letterOrDash(d.deviceType);
    out += ':';
    appendLine(out, "", 150);
}

void appendCommand(std::string& out, std::string_view command, uint32_t length) {
    // Writes exactly length characters, with blanks where the text is shorter and a short last
    // line: 300 becomes lines of 255 and 45. encodeEntry's limit on the size keeps at from
    // wrapping.
    for (uint32_t at = 0; at < length; at += 255) {
        const uint32_t chunk = std::min<uint32_t>(255, length - at);
        appendLine(out, at < command.size() ? command.substr(at) : std::string_view(), chunk);
    }
}

}  // namespace

// The lengths in the descriptor decide the layout, not the texts: a longer text is cut and a
// shorter one filled with blanks. The version, size and checksum are written back into e, and the
// first two may have changed even when the call fails.
int encodeEntry(SQLUH_ENTRY& e, std::string& out) {
    SQLUH_ENTRY_DATA& d = *e.data;
    e.version = SQLUH_VERSION;
    // Without an array no table space is written, and names beyond the array's capacity are left
    // out. The count put into the entry is this reduced one.
    const uint32_t count = std::min(d.tablespaceCount, d.tablespaces ? d.tablespaceCapacity : 0);
    EntryHead sizes;
    sizes.locationLength = e.locationLength;
    sizes.qualifierLength = e.qualifierLength;
    sizes.tableNameLength = e.tableNameLength;
    sizes.errorLineLength = e.errorLineLength;
    sizes.commandLength = e.commandLength;
    // sizes.tablespaceCount is still 0 here, so the loop below adds the 11 bytes per table space
    // together with the name's length, without counting them twice.
    uint64_t size = leastSizeOf(sizes);
    for (uint32_t i = 0; i < count; ++i) {
        (void)tablespaceName(d.tablespaces[i]);
        size += 11 + uint64_t(d.tablespaces[i].length);
    }
    // Tested before the narrowing, as the size field has eight hex digits.
    if (size > UINT32_MAX) return SQLUH_RC_FILE_UNUSABLE;
    e.size = uint32_t(size);
    out.clear();
    out.reserve(e.size);
    appendFormat(out, "00000000:%4.4hX:%8.8X:%8.8X:%8.8u:", static_cast<unsigned short>(d.eid.partition),
                 d.eid.sequence, e.size, e.version);
    out += d.status;
    appendFormat(out, ":%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:%8.8X:", e.commentLength, e.locationLength,
                 e.qualifierLength, e.tableNameLength, count, e.errorLineLength, e.commandLength);
    appendLine(out, "", 149);
    appendLineTwo(out, d);
    appendLine(out, textOf(d.comment), 255);
    if (e.locationLength) appendLine(out, textOf(d.location), 255);
    if (e.qualifierLength || e.tableNameLength) {
        appendLine(out, textOf(d.tableQualifier), e.qualifierLength);
        appendLine(out, textOf(d.tableName), e.tableNameLength);
    }
    for (uint32_t i = 0; i < count; ++i) {
        appendFormat(out, "%8.8X:", d.tablespaces[i].length);
        appendLine(out, textOf(d.tablespaces[i]), d.tablespaces[i].length);
    }
    if (e.errorLineLength) {
        sqlca ca{};
        if (d.errorSqlca) ca = *d.errorSqlca;
        appendErrorLine(out, ca);
    }
    appendCommand(out, textOf(d.commandText), e.commandLength);
    if (out.size() != e.size) return SQLUH_RC_FILE_UNUSABLE;
    // The checksum digits are still "00000000" here. They form two equal 32-bit words that cancel
    // out in the XOR, so this equals the sum from byte 8 on, which is what decodeEntry computes.
    e.checksum = sqluhChecksum(out.data(), out.size());
    char stamp[9];
    // Formatted aside because snprintf adds a terminator, which would overwrite the colon at
    // column 8.
    std::snprintf(stamp, sizeof stamp, "%8.8X", e.checksum);
    std::memcpy(out.data(), stamp, 8);
    return 0;
}

// Needs the entry's first two lines in memory. Separators and line ends are tested along with the
// numbers, so an offset that does not point at an entry normally fails here, before its size is
// used.
int decodeEntryHead(const char* p, EntryHead& h) {
    h = EntryHead{};
    const char* two = p + SQLUH_LINE;
    uint64_t partition = 0, version = 0;
    if (!separatorsAt(p, {8, 13, 22, 31, 40, 42, 51, 60, 69, 78, 87, 96, 105}) || !lineEndAt(p + 255) ||
        !separatorsAt(two, {1, 3, 5, 23, 38, 51, 64, 77, 102, 104}) || !lineEndAt(two + 255) ||
        !readHex32(p, 8, h.checksum) || !readHex(p + 9, 4, partition) || !readHex32(p + 14, 8, h.sequence) ||
        !readHex32(p + 23, 8, h.size) || !readDecimal(p + 32, 8, version) || !readHex32(p + 43, 8, h.commentLength) ||
        !readHex32(p + 52, 8, h.locationLength) || !readHex32(p + 61, 8, h.qualifierLength) ||
        !readHex32(p + 70, 8, h.tableNameLength) || !readHex32(p + 79, 8, h.tablespaceCount) ||
        !readHex32(p + 88, 8, h.errorLineLength) || !readHex32(p + 97, 8, h.commandLength))
        return SQLUH_RC_FILE_UNUSABLE;
    // The value itself is dropped. The test lets readLineTwo convert the same twelve digits
    // without checking them again.
    uint64_t lsn = 0;
    if (!readHex(two + 65, 12, lsn)) return SQLUH_RC_FILE_UNUSABLE;
    h.partition = int16_t(uint16_t(partition));
    h.version = uint32_t(version);
    h.status = p[41];
    if (h.errorLineLength != 0 && h.errorLineLength != SQLUH_ERROR_LINE) return SQLUH_RC_FILE_UNUSABLE;
    // The size its own fields give bounds what is read of it.
    h.leastSize = leastSizeOf(h);
    // A size that passes covers at least the fixed lines, so decodeEntry can reach those, and
    // subtract 8 from the size, without a further test.
    if (h.size < h.leastSize) return SQLUH_RC_FILE_UNUSABLE;
    return 0;
}

namespace {

// The entry's variable lines, read in order within its size.
class BodyReader {
public:
    BodyReader(const char* bytes, uint32_t size, size_t at) : p_(bytes), size_(size), at_(at) {}
    // The next `width` characters and "\r\n".
    bool line(size_t width, std::string_view& value) {
        // The bound is tested before the line end is looked at, so nothing past the entry is read.
        // A failed call leaves the position and value as they were.
        if (uint64_t(at_) + width + 2 > size_ || !lineEndAt(p_ + at_ + width)) return false;
        value = std::string_view(p_ + at_, width);
        at_ += width + 2;
        return true;
    }
    bool hexPrefix(uint32_t& value) {
        if (uint64_t(at_) + 9 > size_ || !readHex32(p_ + at_, 8, value) || p_[at_ + 8] != ':') return false;
        at_ += 9;
        return true;
    }
    bool atEnd() const { return at_ == size_; }
    size_t at() const { return at_; }

private:
    const char* p_;
    uint32_t size_;
    size_t at_;
};

bool readTablespaces(BodyReader& r, SQLUH_ENTRY_DATA& d, uint32_t count, const char* filter, uint32_t& flags) {
    // Names that do not fit the caller's array are still read and compared with the filter, which
    // keeps the reader in step with the file and the match flag right.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        std::string_view name;
        if (!r.hexPrefix(length) || !r.line(length, name)) return false;
        if (sameName(filter, name)) flags |= SQLUH_MATCH_TABLESPACE;
        if (d.tablespaces && i < d.tablespaceCapacity) setText(d.tablespaces[i], name.data(), name.size());
    }
    return true;
}

bool readCommand(BodyReader& r, SQLUH_TEXT& text, uint32_t length) {
    text.length = length;
    // A text beyond the room is dropped, but its lines are still walked so that the end-of-entry
    // test works. A command of 300 with capacity 200 stores 199 characters and reports length 300.
    const size_t room = text.buffer && text.capacity ? text.capacity - 1 : 0;
    size_t copied = 0;
    for (uint32_t at = 0; at < length; at += 255) {
        std::string_view chunk;
        if (!r.line(std::min<uint32_t>(255, length - at), chunk)) return false;
        const size_t n = std::min(chunk.size(), room - copied);
        if (n) std::memcpy(text.buffer + copied, chunk.data(), n);
        copied += n;
    }
    if (text.buffer && text.capacity) text.buffer[copied] = 0;
    return true;
}

void readLineTwo(const char* two, SQLUH_ENTRY_DATA& d) {
    // A field of line 2 is its token: blanks around it are not part of it
    // (a writer puts a value led by a blank down as the empty form).
    auto setField = [](SQLUH_TEXT& text, std::string_view v, std::string_view emptyForm) {
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        if (v == emptyForm) v = {};
        setText(text, v.data(), v.size());
    };
    d.operation = two[0];
    d.object = dashToBlank(two[2]);
    d.operationType = dashToBlank(two[4]);
    setField(d.objectPart, field(two + 6, 17), SQLUH_NO_TIME);
    setField(d.endTime, field(two + 24, 14), SQLUH_NO_TIME);
    setField(d.firstLog, field(two + 39, 12), "-");
    setField(d.lastLog, field(two + 52, 12), "-");
    // Two digits make a byte: "1F" gives 1 << 4 | 15 = 31. hexDigit's -1 is not tested, so
    // decodeEntryHead must have accepted these bytes first.
    for (int i = 0; i < 6; ++i) d.lsn[i] = uint8_t(hexDigit(two[65 + 2 * i]) << 4 | hexDigit(two[66 + 2 * i]));
    setField(d.identifier, field(two + 78, 24), "-");
    d.deviceType = dashToBlank(two[103]);
}

}  // namespace

// h must come from decodeEntryHead on these same bytes, with h.size bytes readable. The entry is
// filled as the reading goes on, so after SQLUH_RC_FILE_UNUSABLE it can be half old and half new.
int decodeEntry(const char* bytes, const EntryHead& h, SQLUH_ENTRY& e, const EntryFilters& filters,
                uint32_t& flags) {
    flags = 0;
    // Starts behind the eight checksum digits, which were zeros when the sum was taken.
    if (sqluhChecksum(bytes + 8, h.size - 8) != h.checksum) return SQLUH_RC_FILE_UNUSABLE;
    // No writer puts a zero byte into an entry: one in a text would end it
    // short of its length, and a rewrite would change it.
    if (std::memchr(bytes, 0, h.size)) return SQLUH_RC_FILE_UNUSABLE;
    SQLUH_ENTRY_DATA& d = *e.data;
    const char* two = bytes + SQLUH_LINE;
    e.checksum = h.checksum;
    e.size = h.size;
    e.version = h.version;
    e.commentLength = std::min<uint32_t>(h.commentLength, SQLUH_MAX_COMMENT);
    e.locationLength = std::min<uint32_t>(h.locationLength, SQLUH_MAX_LOCATION);
    e.qualifierLength = h.qualifierLength;
    e.tableNameLength = h.tableNameLength;
    e.errorLineLength = h.errorLineLength;
    e.commandLength = h.commandLength;
    d.eid = {h.partition, h.sequence};
    d.status = h.status;
    // The file's count, even when the caller's array is smaller, so that the caller can see how
    // much room is needed.
    d.tablespaceCount = h.tablespaceCount;
    readLineTwo(two, d);
    if (filters.time && *filters.time) flags |= timeMatch(filters.time, two + 6);
    if (!lineEndAt(bytes + 2 * SQLUH_LINE + 255)) return SQLUH_RC_FILE_UNUSABLE;
    setText(d.comment, bytes + 2 * SQLUH_LINE, e.commentLength);
    BodyReader r(bytes, h.size, SQLUH_ENTRY_FIXED);
    std::string_view value;
    if (h.locationLength) {
        if (!r.line(255, value)) return SQLUH_RC_FILE_UNUSABLE;
        setText(d.location, value.data(), e.locationLength);
    } else {
        setText(d.location, "", 0);
    }
    std::string_view qualifier, name;
    // When one name is empty its line is just a line end, which r.line reads with width 0.
    if ((h.qualifierLength || h.tableNameLength) &&
        (!r.line(h.qualifierLength, qualifier) || !r.line(h.tableNameLength, name)))
        return SQLUH_RC_FILE_UNUSABLE;
    setText(d.tableQualifier, qualifier.data(), qualifier.size());
    setText(d.tableName, name.data(), name.size());
    if (sameName(filters.qualifier, qualifier)) flags |= SQLUH_MATCH_QUALIFIER;
    if (sameName(filters.name, name)) flags |= SQLUH_MATCH_TABLE_NAME;
    if (!readTablespaces(r, d, h.tablespaceCount, filters.tablespace, flags)) return SQLUH_RC_FILE_UNUSABLE;
    if (h.errorLineLength) {
        sqlca ca{};
        // The bound comes first because readErrorLine looks at the whole line without knowing the
        // entry's size. r.line then moves the reader past it.
        if (r.at() + SQLUH_ERROR_LINE > h.size || !readErrorLine(bytes + r.at(), ca) || !r.line(193, value))
            return SQLUH_RC_FILE_UNUSABLE;
        if (ca.sqlcode != 0) flags |= SQLUH_MATCH_FAILED;
        if (d.errorSqlca) *d.errorSqlca = ca;
    } else if (d.errorSqlca) {
        successSqlca(*d.errorSqlca);
    }
    // The command must end exactly at the entry's size; left-over bytes count as damage.
    if (!readCommand(r, d.commandText, h.commandLength) || !r.atEnd()) return SQLUH_RC_FILE_UNUSABLE;
    std::memcpy(d.eyeCatcher, SQLUH_EYECATCHER, sizeof d.eyeCatcher);
    // Too small an array is reported last, so with this code the other fields and the match flags
    // are complete.
    return h.tablespaceCount > (d.tablespaces ? d.tablespaceCapacity : 0) ? SQLUH_RC_TS_TRUNCATED : 0;
}

}  // namespace kvt::history

// XORs the bytes as little-endian 32-bit words, with one to three left-over bytes as the low part
// of a last word. The bytes 01 02 03 04 05 give 0x04030201 ^ 0x05 = 0x04030204, and a length of 0
// gives 0.
extern "C" uint32_t sqluhChecksum(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) sum ^= uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    uint32_t last = 0;
    for (size_t k = 0; i + k < length; ++k) last |= uint32_t(p[i + k]) << (8 * k);
    return sum ^ last;
}
