// Reading LOB file values with code-page conversion: by blocks (to learn a
// value's converted length ahead of loading) and by chunks of an exact
// converted size (to store it), a character cut by a chunk's end carried
// whole into the next.
#include <string.h>

#include <algorithm>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlucodepage.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlulutl";
// The most bytes one character takes in any code page, and the room of one
// character converted on its own.
constexpr uint32_t kLongestChar = 4;
constexpr uint32_t kCharRoom = 16;
constexpr uint32_t kFixBlock = 0x20000;

uint32_t sourceOf(const sqllf_cso* v) { return sqllfFirstPiece(v)->codepage; }
uint32_t targetOf(const sqllf_cso* v) { return v->codepage; }
// The value's bytes in its file: as sqluFixCSOSize noted them, else the
// first piece's length (a value it did not convert keeps its length).
uint64_t fileLengthOf(const sqllf_cso* v) {
    const sqllf_cso_piece* first = sqllfFirstPiece(v);
    return first->fileLength ? first->fileLength : first->length;
}
bool tolerated(int rc) { return rc == 0 || rc == SQLO_CP_SUBSTITUTED; }
bool cut(int rc) { return rc == SQLO_CP_PARTIAL_CHAR || rc == SQLO_CP_TRUNCATED; }

// Reads up to `n` bytes; the end of the file reads as 0 bytes.
int readFile(SQLO_FHANDLE file, char* buffer, size_t n, size_t* got) {
    *got = 0;
    if (n == 0) return 0;
    const int rc = sqloread(file, buffer, n, got);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

int seekBack(SQLO_FHANDLE file, uint64_t n) {
    if (n == 0) return 0;
    const int64_t delta = -int64_t(n);
    return sqlochgfileptr(file, uint32_t(uint64_t(delta)), int32_t(delta >> 32), 1, nullptr);
}

// One conversion with the value's shift state: written and unconverted
// bytes out.
struct Converted {
    int rc = 0;
    uint32_t written = 0;
    uint32_t left = 0;
};
Converted convert(uint32_t s, uint32_t t, const char* in, size_t n, char* out, size_t room, uint8_t* shift,
                  bool more) {
    SQLO_CPCV_OUTPUT control{};
    control.target = out;
    control.room = room;
    control.option24 = control.option25 = control.option26 = 1;
    control.shift = *shift;
    control.more = more ? 1 : 0;
    Converted c;
    const char* p = in;
    c.rc = sqlocpcv(&p, n, s, t, 0, &control, &c.left);
    c.written = uint32_t(room - control.room);
    if (tolerated(c.rc) || cut(c.rc)) *shift = control.shift;
    return c;
}

// Fills `n` bytes with the target's substitution character.
void fillSubstitution(uint32_t target, char* out, uint32_t n) {
    unsigned char sub[4] = {0x1A};
    uint32_t length = sqlnlsGetSubChar(sqlnlsGetEquivalentCP(target, 0), sub);
    if (length == 0) length = 1;
    for (uint32_t i = 0; i < n; ++i) out[i] = char(sub[i % length]);
}

// The bytes to read for `room` bytes of output.
uint32_t readSize(uint32_t s, uint32_t t, uint32_t room, bool byThirds) {
    if (sqluConversionKind(s, t) != SQLU_CONVERT_VIA_SCRATCH) return room;
    if (sqluCodepageExpansionFactor(s, t) == 1.0 || !byThirds) return room;
    return std::max<uint32_t>(1, room / 3);
}

}  // namespace

extern "C" const char* sqluCsoFileName(const sqllf_cso* value) {
    const sqllf_cso_piece* first = sqllfFirstPiece(value);
    if (first->kind != SQLLF_CSO_FILE || first->extra < sizeof(void*) + sizeof(uint64_t)) return nullptr;
    const sqllf_lob_file* file = nullptr;
    memcpy(&file, sqllfPieceExtra(first), sizeof file);
    return file ? file->name : nullptr;
}

extern "C" uint64_t sqluCsoFileOffset(const sqllf_cso* value) {
    const sqllf_cso_piece* first = sqllfFirstPiece(value);
    if (first->extra < sizeof(void*) + sizeof(uint64_t)) return 0;
    const unsigned char* at = sqllfPieceExtra(first) + sizeof(void*);
    // The 64-bit offset, low word first.
    uint64_t offset = 0;
    for (int i = 7; i >= 0; --i) offset = offset << 8 | at[i];
    return offset;
}

extern "C" int sqluReadConvertBlock(const sqllf_cso* value, char* out, char* scratch, uint32_t* bytesRead,
                                    uint32_t* room, uint64_t offset, uint64_t total, uint8_t* shift,
                                    SQLO_FHANDLE file, void*, uint32_t scratchSize) {
    const uint32_t s = sourceOf(value), t = targetOf(value);
    const uint32_t space = *room;
    const uint64_t rest = total > offset ? total - offset : 0;
    *bytesRead = 0;
    *room = 0;
    if (sqluConversionKind(s, t) == SQLU_CONVERT_NONE) {
        size_t got = 0;
        if (const int rc = readFile(file, out, size_t(std::min<uint64_t>(space, rest)), &got)) return rc;
        *bytesRead = *room = uint32_t(got);
        return 0;
    }
    // A third of the room when the scratch cannot hold what the room may grow from.
    uint32_t want = readSize(s, t, space, uint64_t(scratchSize) < 3ull * space);
    want = uint32_t(std::min<uint64_t>({want, scratchSize, rest}));
    size_t got = 0;
    if (const int rc = readFile(file, scratch, want, &got)) return rc;
    const bool valueEnds = offset + got >= total || got < want;
    const Converted c = convert(s, t, scratch, got, out, space, shift, !valueEnds);
    if (tolerated(c.rc)) {
        *bytesRead = uint32_t(got);
        *room = c.written;
        return 0;
    }
    if (!cut(c.rc)) return SQLO_CP_BAD_INPUT;
    if (c.rc == SQLO_CP_PARTIAL_CHAR && valueEnds) {
        // The value ends inside its last character: the substitution character.
        unsigned char sub[4] = {0x1A};
        const uint32_t n = std::max<uint32_t>(1, sqlnlsGetSubChar(sqlnlsGetEquivalentCP(t, 0), sub));
        if (c.written + n > space) return SQLO_CP_BAD_INPUT;
        memcpy(out + c.written, sub, n);
        *bytesRead = uint32_t(got);
        *room = c.written + n;
        return 0;
    }
    if (const int rc = seekBack(file, c.left)) return rc;
    *bytesRead = uint32_t(got - c.left);
    *room = c.written;
    return 0;
}

namespace {

// What one chunk works with.
struct Chunk {
    const sqllf_cso* value;
    uint32_t s, t;
    uint64_t fileLength;
    SQLO_FHANDLE file;
    uint8_t* shift;
    uint64_t* bytesRead;
    uint32_t* substituted;
};

// The character at the file's position converted on its own, reading one
// byte more each time up to kLongestChar: its bytes into `out`, the file
// past it. False when no such read converts.
int convertOneChar(Chunk& k, char* out, uint32_t* length, bool* converted, bool* ended) {
    char in[kLongestChar];
    *converted = false;
    const uint64_t fileLeft = k.fileLength - *k.bytesRead;
    for (uint32_t n = 1; n <= kLongestChar && n <= fileLeft; ++n) {
        size_t got = 0;
        if (const int rc = readFile(k.file, in, n, &got)) return rc;
        uint8_t shift = *k.shift;
        const Converted c = convert(k.s, k.t, in, got, out, kCharRoom, &shift, *k.bytesRead + got < k.fileLength);
        if (tolerated(c.rc) && c.written > 0) {
            *k.shift = shift;
            *k.bytesRead += got;
            *length = c.written;
            *converted = true;
            return 0;
        }
        if (const int rc = seekBack(k.file, got)) return rc;
        if (got < n) {
            *ended = true;
            break;
        }
    }
    return 0;
}

}  // namespace

extern "C" int sqluReadConvertChunk(const sqllf_cso* value, char* out, char* scratch, uint64_t* bytesRead,
                                    uint32_t room, uint64_t offset, uint64_t total, char* carry,
                                    uint32_t* carryCount, uint8_t* shift, SQLO_FHANDLE file, void*,
                                    uint32_t* substituted) {
    Chunk k{value, sourceOf(value), targetOf(value), fileLengthOf(value), file, shift, bytesRead,
            substituted};
    const bool lastChunk = offset + room >= total;
    // The carried bytes of the last call first.
    uint32_t produced = std::min(*carryCount, room);
    memcpy(out, carry, produced);
    memmove(carry, carry + produced, *carryCount - produced);
    *carryCount -= produced;
    const bool none = sqluConversionKind(k.s, k.t) == SQLU_CONVERT_NONE;
    bool fileEnded = false;  // the file holds fewer bytes than the value
    while (produced < room) {
        const uint32_t left = room - produced;
        const uint64_t fileLeft = k.fileLength > *bytesRead ? k.fileLength - *bytesRead : 0;
        if (fileLeft == 0) break;
        size_t got = 0;
        if (none) {
            const size_t want = size_t(std::min<uint64_t>(left, fileLeft));
            if (const int rc = readFile(file, out + produced, want, &got)) return rc;
            fileEnded = got < want;
            if (got == 0) break;
            produced += uint32_t(got);
            *bytesRead += got;
            continue;
        }
        const uint32_t want = uint32_t(std::min<uint64_t>(readSize(k.s, k.t, left, true), fileLeft));
        if (const int rc = readFile(file, scratch, want, &got)) return rc;
        fileEnded = got < want;
        if (got == 0) break;
        const Converted c = convert(k.s, k.t, scratch, got, out + produced, left, shift, *bytesRead + got < k.fileLength);
        if (!tolerated(c.rc) && !cut(c.rc)) return SQLO_CP_BAD_INPUT;
        const uint32_t consumed = uint32_t(got) - (cut(c.rc) ? c.left : 0);
        if (cut(c.rc))
            if (const int rc = seekBack(file, c.left)) return rc;
        produced += c.written;
        *bytesRead += consumed;
        if (c.written > 0 || consumed > 0) continue;
        // Nothing converted: the next character does not fit the room left,
        // or the read cut it. Convert it whole on its own.
        char one[kCharRoom];
        uint32_t length = 0;
        bool converted = false;
        if (const int rc = convertOneChar(k, one, &length, &converted, &fileEnded)) return rc;
        if (!converted) break;  // cut by the end of the value
        const uint32_t fits = std::min(length, left);
        memcpy(out + produced, one, fits);
        produced += fits;
        if (fits < length) {
            if (length - fits > kLongestChar) return SQLO_CP_BAD_INPUT;
            memcpy(carry, one + fits, length - fits);
            *carryCount = length - fits;
            return 0;
        }
    }
    if (produced < room && lastChunk && !fileEnded) {
        // The value ends inside its last character (or short of its total):
        // the rest is the substitution character, as the length was reckoned.
        fillSubstitution(k.t, out + produced, room - produced);
        if (substituted) ++*substituted;
        *bytesRead = k.fileLength;
        produced = room;
    }
    if (produced < room) {
        sqluReportErrToDiag("LOB file ended before its value", SQLO_END_OF_FILE, intptr_t(*bytesRead), __LINE__,
                            kModule);
        return SQLO_END_OF_FILE;
    }
    return 0;
}

extern "C" int sqluFixCSOSize(sqllf_cso* value, int32_t takeCodepages, const SQLU_LOAD_CODEPAGES* codepages,
                              SQLO_MEM_POOL pool) {
    sqllf_cso_piece* first = sqllfFirstPiece(value);
    const int32_t kind = sqluConversionKind(first->codepage, value->codepage);
    if (kind != SQLU_CONVERT_VIA_SCRATCH && !takeCodepages) return 0;
    const uint64_t total = sqllfTotalLength(value);
    if (total == 0) return 0;
    const char* name = sqluCsoFileName(value);
    if (!name) return SQLO_CALL_FAILED;
    const uint32_t half = uint32_t(std::min<uint64_t>(3 * total, kFixBlock));
    void* block = nullptr;
    if (const int rc = sqlogmblk(pool, 2 * size_t(half), 0, &block)) return rc;
    char* scratch = static_cast<char*>(block);
    char* out = scratch + half;
    SQLO_FHANDLE file = -1;
    int rc = sqloopenp(name, SQLO_OPEN_READ | SQLO_OPEN_FRESH, 0, &file);
    const uint64_t at = sqluCsoFileOffset(value);
    const auto position = [&]() -> int {
        int64_t landed = 0;
        if (const int prc = sqlochgfileptr(file, uint32_t(at), int32_t(at >> 32), 0, &landed)) {
            sqluReportErrToDiag("sqluFixCSOSize Error:", prc, intptr_t(at), __LINE__, kModule);
            return prc;
        }
        if (uint64_t(landed) != at) {
            sqluReportErrToDiag("sqluFixCSOSize Error, newOffset != tempOffset", SQLU_SQLCODE_TEMP_FILE,
                                intptr_t(landed), __LINE__, kModule);
            return SQLU_SQLCODE_TEMP_FILE;
        }
        return 0;
    };
    if (rc == 0 && at > 0) rc = position();
    if (rc == 0 && takeCodepages && codepages) {
        char firstByte = 0;
        size_t got = 0;
        rc = readFile(file, &firstByte, 1, &got);
        const bool graphic = got == 1 && firstByte == 0x0E;
        first->codepage = graphic ? codepages->graphicSource : codepages->charSource;
        value->codepage = graphic ? codepages->graphicTarget : codepages->charTarget;
        if (codepages->charTarget == 13488 || codepages->charTarget == 1200) value->codepage = 13488;
        if (rc == 0) rc = at > 0 ? position() : sqlochgfileptr(file, 0, 0, 0, nullptr);
    }
    if (rc == 0 && sqluConversionKind(first->codepage, value->codepage) == SQLU_CONVERT_VIA_SCRATCH) {
        uint64_t read = 0, converted = 0;
        uint8_t shift = 0;
        while (rc == 0 && read < total) {
            uint32_t n = 0, room = half;
            rc = sqluReadConvertBlock(value, out, scratch, &n, &room, read, total, &shift, file, nullptr, half);
            if (rc == 0 && n == 0) rc = SQLO_END_OF_FILE;  // the file ends before the value
            read += n;
            converted += room;
        }
        if (rc == 0) {
            first->fileLength = uint32_t(total);
            first->length = uint32_t(converted);
        }
    }
    (void)sqlofmblkEx(block);
    if (file != -1) {
        const int crc = sqloclose(file);
        if (rc == 0) rc = crc;
    }
    return rc;
}
