// The check of fuzz_gendata (gendatacheck.h).
#include "gendatacheck.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "sqlca.h"
#include "sqld.h"
#include "sqlomem.h"
#include "sqluFileTMod.h"
#include "sqluGenColMgr.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluident.h"
#include "sqlv.h"

namespace {

// `length` is what the column's descriptor holds and `width` the bytes that a value takes. They
// are equal for the integer types, but for DECIMAL `length` is the precision.
struct Type {
    int16_t type;
    uint16_t length;
    int32_t width;
};

Type typeOf(uint8_t pick, uint8_t precisionByte) {
    switch (pick % 4) {
    case 0: return {SQLV_TYPE_SMALLINT, 2, 2};
    case 1: return {SQLV_TYPE_INTEGER, 4, 4};
    case 2: return {SQLV_TYPE_BIGINT, 8, 8};
    default: {
        // The precision runs from 1 to 31. A packed decimal stores two digits to a byte plus a
        // half byte for the sign, so 5 digits take 3 bytes and 31 take 16, which is why the
        // 16-byte value buffers below are large enough.
        const uint16_t p = uint16_t(precisionByte % 31 + 1);
        return {SQLV_TYPE_DECIMAL, p, (p + 2) / 2};
    }
    }
}

std::string cacheText(const sqlca& ca) {
    // sqlerrmc is an array of 70 bytes without a terminator, so its length must be checked before
    // use. A length out of range gives an empty text, which matches none of the expected ones.
    std::string t(ca.sqlerrmc, size_t(ca.sqlerrml > 0 && ca.sqlerrml <= 70 ? ca.sqlerrml : 0));
    return t;
}

// A pool of the process and the catalog information of a table whose
// identity column (column 1) travels as gendata.
struct Fixture {
    Fixture() { (void)sqlogmpol2(nullptr, 93, -1, 0, 0, 0, &pool); }
    SQLO_MEM_POOL pool = nullptr;
};

// Drives one manager through a run of operations and looks at its cache counters after each, so a
// broken count shows at the step that caused it. An input too short to name a type or precision
// still runs, with 0 for the absent bytes.
GenDataCheck gendata(const uint8_t* data, size_t size) {
    GenDataCheck out;
    static Fixture fixture;
    const Type t = typeOf(size > 1 ? data[1] : 0, size > 2 ? data[2] : 0);
    sqluTableInfo* info = nullptr;
    if (sqluCreateChild(fixture.pool, &info) != 0 || !info) return {"no catalog information"};
    // Releases the catalog information on each return from here on. At the normal end it runs
    // after the manager, which was set up with this information, has been ended and freed.
    struct Drop {
        sqluTableInfo* i;
        ~Drop() {
            (void)i->term();
            (void)sqlofmblkEx(i);
        }
    } drop{info};
    if (info->allocColumns(2) != 0) return {"no columns"};
    info->numColumns = 2;
    info->columnFlags[1] = SQLR_COLUMN_IDENTITY | SQLR_COLUMN_ALWAYS;
    info->columnTypes[0] = SQLV_TYPE_INTEGER;
    info->columnLengths[0] = 4;
    info->columnTypes[1] = t.type;
    info->columnLengths[1] = t.length;
    info->identityInPartKey = 1;
    info->noGenColProcessing = 1;
    sqluFileTModOptions mods{};
    sqlca ca{};
    sqluGenColMgr* m = nullptr;
    if (sqluGenColInit(nullptr, nullptr, fixture.pool, info, nullptr, nullptr, &mods, SQLU_GENCOL_MODE_LOAD, 1, &m,
                       &ca) != 0 ||
        !m)
        return {"no manager"};
    const std::set<std::string> texts = {"Unexpected gen data size.", "Bad gendata cache offset.",
                                         "Incorrect gendata cache state.", "Bad gendata status.",
                                         "Unexpected gen data cache status."};
    // Operations start after the path, type and precision bytes.
    size_t at = 3;
    while (at < size && out.failure.empty()) {
        const uint8_t op = data[at++];
        sqlca c{};
        int rc = 0;
        if (op < 0x80) {
            // The low byte comes first. If fewer than two bytes are left the length is 0, and
            // stepping `at` past the end then stops the loop. The remainder below keeps a block
            // under 40000 bytes: FF FF is 65535 and gives 25535.
            const uint32_t length = at + 1 < size ? uint32_t(data[at] | (data[at + 1] << 8)) : 0;
            at += 2;
            // The buffer: 5 bytes of rows, then the block, in an allocation of exactly its size.
            const uint32_t block = length % 40000;
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[5 + block + 1]);
            // The input from byte 3 on is repeated as often as needed, so a short input can still
            // fill a block larger than the cache.
            for (uint32_t i = 0; i < 5 + block; ++i) buffer[i] = size > 3 ? data[3 + (i % (size - 3))] : 0;
            rc = sqluGenDataCacheAlloc(m, nullptr, 0, buffer.get(), 5, int32_t(block), &c);
        } else {
            uint8_t area[16] = {};
            // The second value points at the 16-byte area, which is room for the widest type that
            // typeOf can give.
            sqlz_value v[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, nullptr}, {0, 0, 0, 0, area}};
            rc = sqluGenDataCacheNext(m, info, 0, op & 1, v, &c);
        }
        const sqluGenColFmtInfo& e = m->infoList[0];
        if (rc != 0 && rc != -2038) out.failure = "an answer other than 0 and -2038";
        else if (rc == -2038 && (c.sqlcode != -2038 || !texts.count(cacheText(c))))
            out.failure = "a refusal without its text: " + cacheText(c);
        else if (e.cacheUsed < 0 || e.cacheUsed > SQLU_GENDATA_CACHE_SIZE)
            out.failure = "the unread count left the cache";
        else if (e.spillUsed < 0 || e.spillUsed > m->carriedRecordSize)
            out.failure = "the unread count left the spill cache";
        else if (e.cacheState < 0 || e.cacheState > 2)
            out.failure = "a cache state other than 0, 1 and 2";
    }
    (void)sqluGenColFormatterTerm(m, nullptr, 0);
    (void)sqluGenColTerm(m);
    (void)sqlofmblkEx(m);
    return out;
}

// Puts a value into the middle column of an arbitrary row and checks that the row either keeps its
// bytes or shrinks by the one amount allowed.
GenDataCheck shrink(const uint8_t* data, size_t size) {
    if (size < 3) return {};
    // One byte gives both choices: its low 2 bits pick the type and the rest the precision. 0x13
    // picks DECIMAL, and 0x13 >> 2 = 4 makes the precision 5.
    const Type t = typeOf(data[1], data[1] >> 2);
    SQLD_COLUMN columns[3] = {{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NULLABLE, 0},
                              {uint16_t(t.type), int16_t(t.length), SQLD_COLUMN_COMPRESS_DEFAULT, 0},
                              {SQLV_TYPE_VARCHAR, 20, SQLD_COLUMN_NULLABLE, 0}};
    SQLD_TCB tcb{};
    tcb.columnCount = 3;
    tcb.columns = columns;
    tcb.flags = SQLD_TCB_VALUE_COMPRESSION;
    const size_t n = size - 3;
    // The block is as long as the row, so that a memory checker sees a read one byte past its end.
    // An empty row still gets 1 byte.
    std::unique_ptr<uint8_t[]> row(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(row.get(), data + 3, n);
    const std::vector<uint8_t> before(row.get(), row.get() + n);
    uint8_t value[16] = {};
    if (data[2] & 1) value[0] = data[2];  // not the default (most of the time)
    // The low half of a packed decimal's last byte is its sign, and 0x0C is plus, so a zero with 5
    // digits is 00 00 0C. With 1 digit this byte is also the one set above, so 0x01 turns into
    // 0x0C, which is zero again.
    if (t.type == SQLV_TYPE_DECIMAL) value[t.width - 1] = uint8_t((value[t.width - 1] & 0xF0) | 0x0C);
    sqlz_value v{uint16_t(t.type), int16_t(t.length), 0, 0, value};
    uint32_t length = uint32_t(n);
    const int rc = sqluIdentityPutValue(&tcb, 1, row.get(), &length, &v);
    if (rc != 0) {
        if (rc != SQLD_INTERNAL_ERROR) return {"an answer other than 0 and the internal error"};
        // A refusal must leave both the length and the bytes as they were, hence the copy taken
        // before the call.
        if (length != n || std::vector<uint8_t>(row.get(), row.get() + n) != before)
            return {"a refused row was changed"};
        return {};
    }
    // A 40-byte row with a BIGINT may stay at 40 or go down to 33. A DECIMAL of 1 digit is 1 byte
    // wide, so both allowed lengths are the same.
    if (length != n && length != n - uint32_t(t.width - 1)) return {"a shrink other than the value's length - 1"};
    if (length < SQLD_ROW_HEADER_SIZE) return {"a row shorter than its header"};
    return {};
}

}  // namespace

GenDataCheck checkGenData(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    return (data[0] & 1) ? shrink(data, size) : gendata(data, size);
}
