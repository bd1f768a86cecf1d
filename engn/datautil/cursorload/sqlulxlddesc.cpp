// The describe output of a cursor's statement, copied into the load's
// memory, and its attribute records read and appended. Every read stays
// inside the attribute area's capacity (our copies set it to the bytes the
// area has); a record that does not fit reads as missing.
#include <algorithm>
#include <cstring>

#include "sqlr.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlulxldrow.h"

namespace {

using namespace sqlulxrow;

constexpr uint32_t kHeader = SQLR_DESCRIBE_HEADER;
constexpr uint32_t kEntry = SQLR_DESCRIBE_ENTRY;
constexpr uint32_t kAttrHeader = SQLR_ATTRIBUTE_HEADER;
// Marks a column without a record in the offset table. Zero can't serve, because the first record
// appended to an area sits at offset 0.
constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

template <typename T>
T* pointerAt(const uint8_t* p) {
    // Pointers are stored inside byte areas, so they are copied out bytewise, which works at any
    // alignment.
    T* v = nullptr;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void setPointer(uint8_t* p, T* v) {
    std::memcpy(p, &v, sizeof v);
}

// The index counts 4-byte words, so word 11 is at byte 44. In an attribute area, word 6 tells who
// owns its memory (2 is a block of its own), word 10 is the capacity for records, word 11 the
// bytes used, and words 12 to 15 the running totals.
uint32_t word(const uint8_t* area, int i) { return get32(area + 4 * i); }
void setWord(uint8_t* area, int i, uint32_t v) { put32(area + 4 * i, v); }

// The string lengths a record's flags add to the header's totals.
struct Totals {
    // Each field is added to the header word of its number, and flag8 to word 15, which counts
    // records carrying flag 0x8.
    uint32_t t12 = 0, t13 = 0, t14 = 0, flag8 = 0;
};

// A flag's place in these tables is also its index in the flat form's arrays. Reader and writer
// both walk them in this order, so reordering one changes the stored layout.
constexpr uint32_t kStringFlags[3] = {0x1, 0x2, 0x4};
constexpr uint32_t kFlag8Strings[3] = {0x10, 0x20, 0x40};
constexpr uint32_t kFiveStrings[5] = {0x80, 0x100, 0x200, 0x400, 0x800};

// A reader of one record's bytes within [at, end).
struct Reader {
    // Once ok is false nothing sets it back, so a caller may run through all its reads and test it
    // once at the end.
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;
    uint16_t u16() {
        if (end - at < 2) return ok = false, 0;
        const uint16_t v = get16(at);
        at += 2;
        return v;
    }
    void string(const char** text, uint16_t* length) {
        const uint16_t n = u16();
        // Strings take an even number of bytes: a length of 5 occupies 6 after its two length
        // bytes. The returned text points into the record and has no terminator, so it is usable
        // only with its length.
        const size_t padded = (size_t(n) + 1) & ~size_t(1);
        if (!ok || size_t(end - at) < padded) {
            ok = false;
            return;
        }
        *text = reinterpret_cast<const char*>(at);
        *length = n;
        at += padded;
    }
};

// Bytes a string takes in a record, prefix and padding included: 5 characters give 2 + 6 = 8. It
// must agree with the step the reader takes.
uint32_t stringSize(uint16_t n) { return 2 + ((uint32_t(n) + 1) & ~1u); }

}  // namespace

uint32_t sqlulxldDescribeColumns(const void* describe) {
    // A null describe counts as zero columns, which makes the column checks of the get and put
    // functions refuse every column.
    return describe ? get32(static_cast<const uint8_t*>(describe) + 16) : 0;
}

const uint8_t* sqlulxldDescribeEntry(const void* describe, uint32_t column) {
    return static_cast<const uint8_t*>(describe) + kHeader + kEntry * column;
}

uint8_t* sqlulxldAttributeArea(const void* describe) {
    return describe ? pointerAt<uint8_t>(static_cast<const uint8_t*>(describe) + 8) : nullptr;
}

int sqlulxldGetColAttr(const void* describe, uint32_t column, sqluColAttr* flat) {
    // Cleared before any check, so the early returns also leave the flat form all zero.
    std::memset(flat, 0, sizeof *flat);
    const uint8_t* area = sqlulxldAttributeArea(describe);
    const uint32_t columns = sqlulxldDescribeColumns(describe);
    if (!area || column >= columns) return SQLU_RC_NO_ATTRIBUTE;
    const uint8_t* records = pointerAt<uint8_t>(area + 8);
    // The used count is capped by the capacity, so a header whose used word is too large can't
    // carry reads past the records.
    const uint32_t used = std::min(word(area, 11), word(area, 10));
    const uint32_t offset = get32(area + kAttrHeader + 4 * column);
    // The 64-bit sum keeps a large offset from wrapping past the check that the flags word fits in
    // the used bytes.
    if (!records || offset == kNoRecord || offset % 4 || uint64_t(offset) + 4 > used) return SQLU_RC_NO_ATTRIBUTE;
    Reader r{records + offset + 4, records + used};
    const uint32_t flags = get32(records + offset);
    flat->flags = flags;
    for (int i = 0; i < 3; ++i)
        if (flags & kStringFlags[i]) r.string(&flat->text[i], &flat->length[i]);
    if (flags & 0x8) {
        flat->value8 = r.u16();
        for (int i = 0; i < 3; ++i)
            if (flags & kFlag8Strings[i]) r.string(&flat->text8[i], &flat->length8[i]);
    }
    if (flags & 0x1000) flat->value1000 = r.u16();
    if (flags & 0x4000) flat->value4000 = r.u16();
    for (int i = 0; i < 5; ++i)
        if (flags & kFiveStrings[i]) r.string(&flat->text5[i], &flat->length5[i]);
    if (flags & 0x20000) {
        const size_t at = size_t(r.at - records);
        // The last value is aligned relative to the start of the records, not to the machine
        // address, as the writer does it. The aligned position can pass the end; the signed
        // difference is then negative and the record is refused.
        r.at = records + ((at + 3) & ~size_t(3));
        if (r.end - r.at < 4) r.ok = false;
        else flat->value20000 = get32(r.at);
    }
    if (!r.ok) {
        // Strings read before the failure are wiped too: the caller gets a whole record or none.
        std::memset(flat, 0, sizeof *flat);
        return SQLU_RC_NO_ATTRIBUTE;
    }
    return 0;
}

namespace {

// A record's flags and size from its flat form (strings of length 0 left out).
uint32_t recordOf(const sqluColAttr& f, uint32_t* size, Totals* totals) {
    // Only value flags and booleans are taken over from the caller. The string flags are derived
    // again from the lengths below, so a flag set for an empty string is dropped.
    uint32_t flags = f.flags & (0x8 | 0x1000 | 0x4000 | 0x20000 | 0x2000 | 0x8000 | 0x10000);
    uint32_t n = 4;
    for (int i = 0; i < 3; ++i)
        if (f.length[i]) {
            flags |= kStringFlags[i];
            n += stringSize(f.length[i]);
            // Totals add the plain character length, without prefix or padding, unlike the record
            // size.
            totals->t14 += f.length[i];
        }
    // The three strings of this group exist only together with its value; without 0x8 their
    // lengths are ignored.
    if (flags & 0x8) {
        n += 2;
        ++totals->flag8;
        for (int i = 0; i < 3; ++i)
            if (f.length8[i]) {
                flags |= kFlag8Strings[i];
                n += stringSize(f.length8[i]);
                totals->t12 += f.length8[i];
            }
    }
    if (flags & 0x1000) n += 2;
    if (flags & 0x4000) n += 2;
    for (int i = 0; i < 5; ++i)
        if (f.length5[i]) {
            flags |= kFiveStrings[i];
            n += stringSize(f.length5[i]);
            totals->t13 += f.length5[i];
        }
    // With one 4-character string, n is 4 + 6 = 10; it is rounded to 12 and the value brings it to
    // 16. Rounding the final size keeps the next record's offset a multiple of 4, which the reader
    // demands.
    if (flags & 0x20000) n = ((n + 3) & ~3u) + 4;
    *size = (n + 3) & ~3u;
    return flags;
}

void putString(uint8_t*& at, const char* text, uint16_t n) {
    put16(at, n);
    if (n) std::memcpy(at + 2, text, n);
    // The padding byte isn't written here; it is zero because the record's bytes were cleared
    // beforehand.
    at += stringSize(n);
}

}  // namespace

int sqlulxldGrowColAttr(SQLO_MEM_POOL pool, void* describe, uint32_t extra) {
    uint8_t* d = static_cast<uint8_t*>(describe);
    uint8_t* area = sqlulxldAttributeArea(describe);
    const uint32_t columns = sqlulxldDescribeColumns(describe);
    const uint32_t capacity = area ? word(area, 10) : 0;
    void* block = nullptr;
    const size_t size = size_t(kAttrHeader) + 4 * size_t(columns) + capacity + extra;
    if (sqlogmblk(pool, size, 0, &block) != 0 || !block) return SQLU_SQLCODE_NO_MEMORY;
    uint8_t* fresh = static_cast<uint8_t*>(block);
    std::memset(fresh, 0, size);
    if (area) {
        std::memcpy(fresh, area, kAttrHeader + 4 * size_t(columns));
        const uint8_t* records = pointerAt<uint8_t>(area + 8);
        // Offsets count from the start of the records, so they stay valid in the new block and
        // need no adjusting.
        if (records) std::memcpy(fresh + kAttrHeader + 4 * columns, records, std::min(word(area, 11), capacity));
        // An area of another kind is not a block of its own and is left where it is.
        if (word(area, 6) == 2) (void)sqlofmblkEx(area);
    } else {
        // The zeroed table would otherwise claim a record at offset 0 for every column.
        for (uint32_t c = 0; c < columns; ++c) put32(fresh + kAttrHeader + 4 * c, kNoRecord);
    }
    // The copied header still carries the old kind, capacity and records pointer, so these are set
    // after the copy.
    setWord(fresh, 6, 2);
    setWord(fresh, 10, capacity + extra);
    setPointer(fresh + 8, fresh + kAttrHeader + 4 * columns);
    setPointer(d + 8, fresh);
    return 0;
}

int sqlulxldPutColAttr(SQLO_MEM_POOL pool, void* describe, uint32_t column, const sqluColAttr* flat) {
    const uint32_t columns = sqlulxldDescribeColumns(describe);
    if (column >= columns) return SQLU_SQLCODE_SYSTEM_ERROR;
    Totals totals;
    uint32_t size = 0;
    const uint32_t flags = recordOf(*flat, &size, &totals);
    uint8_t* area = sqlulxldAttributeArea(describe);
    if (!area || word(area, 11) + size > word(area, 10)) {
        const uint32_t capacity = area ? word(area, 10) : 0;
        // The growth allows for the columns still to come. With 10 columns, column 1, capacity 100
        // and a 20-byte record, extra is 20 + 100 * (10 / 2 + 1) = 620, for a new capacity of 720.
        // Without an area it is just the record's size.
        if (int rc = sqlulxldGrowColAttr(pool, describe, size + capacity * (columns / (column + 1) + 1))) return rc;
        // Growing replaces the area, so the pointer must be fetched again.
        area = sqlulxldAttributeArea(describe);
    }
    uint8_t* records = pointerAt<uint8_t>(area + 8);
    const uint32_t offset = word(area, 11);
    uint8_t* at = records + offset;
    std::memset(at, 0, size);
    put32(at, flags);
    at += 4;
    for (int i = 0; i < 3; ++i)
        if (flags & kStringFlags[i]) putString(at, flat->text[i], flat->length[i]);
    if (flags & 0x8) {
        put16(at, flat->value8);
        at += 2;
        for (int i = 0; i < 3; ++i)
            if (flags & kFlag8Strings[i]) putString(at, flat->text8[i], flat->length8[i]);
    }
    if (flags & 0x1000) put16(at, flat->value1000), at += 2;
    if (flags & 0x4000) put16(at, flat->value4000), at += 2;
    for (int i = 0; i < 5; ++i)
        if (flags & kFiveStrings[i]) putString(at, flat->text5[i], flat->length5[i]);
    if (flags & 0x20000) {
        at = records + ((size_t(at - records) + 3) & ~size_t(3));
        put32(at, flat->value20000);
    }
    // A column that already has a record gets its offset moved to the new one; the old bytes stay
    // in place and remain counted in the used bytes and totals.
    put32(area + kAttrHeader + 4 * column, offset);
    setWord(area, 11, offset + size);
    setWord(area, 12, word(area, 12) + totals.t12);
    setWord(area, 13, word(area, 13) + totals.t13);
    setWord(area, 14, word(area, 14) + totals.t14);
    setWord(area, 15, word(area, 15) + totals.flag8);
    return 0;
}

int sqlulxldCopyDescribe(SQLO_MEM_POOL pool, void** destination, const void* source, uint32_t options,
                         uint32_t destinationSize, uint32_t* total) {
    if (!source) return SQLU_SQLCODE_SYSTEM_ERROR;
    // A caller's block is therefore measured against the used record bytes, not the source's full
    // capacity.
    if (options & SQLU_DESCRIBE_INTO_CALLER) options |= SQLU_DESCRIBE_USED_ONLY;
    const uint32_t columns = sqlulxldDescribeColumns(source);
    const uint8_t* area = sqlulxldAttributeArea(source);
    const uint32_t body = kHeader + kEntry * columns;
    const uint32_t records = area ? ((options & SQLU_DESCRIBE_USED_ONLY) ? std::min(word(area, 11), word(area, 10))
                                                                         : word(area, 10))
                                  : 0;
    const uint32_t attributes = area ? kAttrHeader + 4 * columns + records : 0;
    const bool oneBlock = options & (SQLU_DESCRIBE_INTO_CALLER | SQLU_DESCRIBE_ONE_BLOCK);
    // For 3 columns and 100 record bytes, with the sizes given in the header, body is 56 + 48 =
    // 104 and attributes 76 + 12 + 100 = 188; one block takes 292.
    const uint32_t size = body + (oneBlock ? attributes : 0);
    uint8_t* d = nullptr;
    if (options & SQLU_DESCRIBE_INTO_CALLER) {
        d = static_cast<uint8_t*>(*destination);
        if (!d || destinationSize < body + attributes) return SQLU_RC_CALLER_BLOCK;
    } else {
        void* block = nullptr;
        if (sqlogmblk(pool, size, 0, &block) != 0 || !block) return SQLU_SQLCODE_NO_MEMORY;
        d = static_cast<uint8_t*>(block);
    }
    std::memcpy(d, source, body);
    // The copied header holds the source's area pointer; clearing it keeps the copy from sharing,
    // and later freeing, the source's area.
    setPointer<uint8_t>(d + 8, nullptr);
    if (area) {
        uint8_t* a = nullptr;
        if (oneBlock) {
            a = d + body;
        } else {
            void* block = nullptr;
            if (sqlogmblk(pool, attributes, 0, &block) != 0 || !block) {
                if (!(options & SQLU_DESCRIBE_INTO_CALLER)) (void)sqlofmblkEx(d);
                return SQLU_SQLCODE_NO_MEMORY;
            }
            a = static_cast<uint8_t*>(block);
        }
        std::memcpy(a, area, kAttrHeader + 4 * size_t(columns));
        // Kind 1 lies inside the describe's own block and must not be freed separately.
        setWord(a, 6, oneBlock ? 1 : 2);
        setWord(a, 10, records);
        setPointer(a + 8, a + kAttrHeader + 4 * columns);
        setPointer(d + 8, a);
        if (options & SQLU_DESCRIBE_REBUILD) {
            // Record by record: what the source holds is read and appended.
            setWord(a, 11, 0);
            // The totals came over with the header and would be counted twice when the records are
            // appended again.
            for (int w = 12; w <= 15; ++w) setWord(a, w, 0);
            for (uint32_t c = 0; c < columns; ++c) put32(a + kAttrHeader + 4 * c, kNoRecord);
            for (uint32_t c = 0; c < columns; ++c) {
                sqluColAttr flat;
                // A column whose record is missing or unreadable keeps the no-record mark.
                if (sqlulxldGetColAttr(source, c, &flat) != 0) continue;
                // The flat strings point into the source, which stays untouched even if appending
                // replaces the copy's area. After such a growth the local area pointer is stale,
                // and it isn't used past this loop.
                if (int rc = sqlulxldPutColAttr(pool, d, c, &flat)) return rc;
            }
        } else {
            const uint8_t* from = pointerAt<uint8_t>(area + 8);
            if (from && records) std::memcpy(a + kAttrHeader + 4 * columns, from, records);
            // Used bytes never exceed the records actually copied.
            setWord(a, 11, std::min(word(area, 11), records));
        }
    }
    *destination = d;
    // The total covers both blocks when the attribute area has its own.
    if (total) *total = size + (oneBlock ? 0 : attributes);
    return 0;
}

void sqlulxldFreeDescribe(void** describe) {
    if (!*describe) return;
    uint8_t* area = sqlulxldAttributeArea(*describe);
    // The area pointer is stored in the describe block, so it has to be read before that block
    // goes.
    if (area && word(area, 6) == 2) (void)sqlofmblkEx(area);
    (void)sqlofmblkEx(*describe);
    *describe = nullptr;
}
