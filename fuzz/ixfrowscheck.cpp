// The rules of one fuzz input of the IXF rows (see ixfrowscheck.h).
#include "ixfrowscheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "ixffeed.h"
#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// The answers sqluiirb may give. Rows are read only after one that is 0 or above.
const std::set<int> kMatchCodes = {0,     3102,  3166,  3167,  3168,  3169,  -3032, -3046,
                                   -3086, -3087, -3088, -3011, -3005, -332,  -334};
// The answers sqluiirr may give. Of these, 100 and the negative ones end the reading, 3108 goes on
// without looking at the values, and the other positive ones are treated like 0.
const std::set<int> kRowCodes = {0,     100,   3108,  3125,  3133,  3511,  -3089, -3090, -3091, -3092, -3005,
                                 -3011, -2038, -3070, -3078, -3314, -3521, -3508, -332,  -334};
// Bounds the row loop at 65536 turns. Stopping there is no failure, and sqluiire is still called.
constexpr size_t kMaxRows = 1 << 16;

// An empty folder for the LOB paths, made once for the process and removed
// when the process ends, so that runs leave nothing behind.
struct EmptyFolder {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and is
    // copied to path only afterwards. If it fails, path names a fallback folder that this code
    // does not create.
    EmptyFolder() {
        char name[] = "/tmp/ixfrowsXXXXXX";
        made = mkdtemp(name) != nullptr;
        path = made ? name : "/nonexistent-lob-folder";
    }
    // Only a folder made here is removed, never the fallback name. rmdir refuses a folder that is
    // not empty.
    ~EmptyFolder() {
        if (made) rmdir(path.c_str());
    }
    bool made = false;
    std::string path;
};

// The static object is built on the first call and keeps its path unchanged, so the returned
// pointer stays good from one input to the next.
const char* emptyFolder() {
    static EmptyFolder folder;
    return folder.path.c_str();
}

// The target column a table would have for an IXF column.
SQLD_COLUMN targetOf(const IxfColumn& c, bool shorten, uint32_t* lobMax) {
    SQLD_COLUMN t{};
    const int32_t L = c.length;
    *lobMax = 0;
    // Clearing the lowest bit brings the nullable and the not-null code of a type to one case: 497
    // becomes 496.
    switch (c.typeCode & ~1) {
    case 500: t = {SQLV_TYPE_SMALLINT, 2, 0, 0}; break;
    case 496: t = {SQLV_TYPE_INTEGER, 4, 0, 0}; break;
    case 492: t = {SQLV_TYPE_BIGINT, 8, 0, 0}; break;
    case 480: t = {uint16_t(L == 8 ? SQLV_TYPE_DOUBLE : SQLV_TYPE_REAL), int16_t(L), 0, 0}; break;
    // The length word of a DECIMAL holds the precision in its low byte and the scale in its high
    // byte: precision 9 and scale 2 give 0x0209.
    case 484: t = {SQLV_TYPE_DECIMAL, int16_t((L & 0xFF) | (c.scale & 0xFF) << 8), 0, 0}; break;
    case 384: t = {SQLV_TYPE_DATE, 4, 0, 0}; break;
    case 388: t = {SQLV_TYPE_TIME, 3, 0, 0}; break;
    case 392: t = {SQLV_TYPE_TIMESTAMP, 10, 0, 0}; break;
    case 452: t = {SQLV_TYPE_CHAR, int16_t(L), 0, 0}; break;
    case 448: t = {SQLV_TYPE_VARCHAR, int16_t(L), 0, 0}; break;
    case 456: t = {SQLV_TYPE_LONG_VARCHAR, 32700, 0, 0}; break;
    case 396: t = {SQLV_TYPE_DATALINK, int16_t(L), 0, 0}; break;
    // The IXF length counts double-byte characters and the target length counts bytes, so 10
    // becomes 20.
    case 468: t = {SQLV_TYPE_GRAPHIC, int16_t(2 * L), 0, 0}; break;
    case 464: t = {SQLV_TYPE_VARGRAPHIC, int16_t(2 * L), 0, 0}; break;
    case 472: t = {SQLV_TYPE_LONG_VARGRAPHIC, 32700, 0, 0}; break;
    // A LOB column carries length 0, and its real maximum goes out through lobMax into the
    // separate LOB column array.
    case 404: case 916: case 960: t = {SQLV_TYPE_BLOB, 0, 0, 0}, *lobMax = uint32_t(L); break;
    case 408: case 920: case 964: t = {SQLV_TYPE_CLOB, 0, 0, 0}, *lobMax = uint32_t(L); break;
    case 412: case 924: case 968: t = {SQLV_TYPE_DBCLOB, 0, 0, 0}, *lobMax = uint32_t(2 * L); break;
    default: t = {SQLV_TYPE_INTEGER, 4, 0, 0}; break;
    }
    // A DECIMAL is left out because taking 1 from its length word would change the precision, not
    // the size. The test for more than 1 keeps the length from reaching 0 and passes over LOB
    // columns, whose length is 0 already.
    if (shorten && t.length > 1 && t.type != SQLV_TYPE_DECIMAL) --t.length;
    return t;
}

// The formatter's part after a row: every value, spare descriptor and
// header address back where the matcher put them.
struct Homes {
    std::vector<void*> data, spare, header;
    // Has to run after sqluiirb has placed the values and before the first sqluiirr, or the
    // addresses kept would not be the matcher's.
    void take(const Uiiwa* wa, const std::vector<sqlz_value>& values) {
        data.resize(values.size());
        spare.resize(values.size());
        header.assign(values.size(), nullptr);
        for (size_t b = 0; b < values.size(); ++b) {
            data[b] = values[b].data;
            spare[b] = wa->lobDescriptor[b];
            // For a headed LOB the address stored at byte 48 of its header is kept as well. Other
            // columns keep a null here, which tells restore to leave their data alone.
            if (wa->lobHeaded && wa->lobHeaded[b]) std::memcpy(&header[b], static_cast<uint8_t*>(data[b]) + 48, sizeof(void*));
        }
    }
    void restore(Uiiwa* wa, std::vector<sqlz_value>& values) const {
        for (size_t b = 0; b < values.size(); ++b) {
            values[b].data = data[b];
            wa->lobDescriptor[b] = spare[b];
            if (header[b]) std::memcpy(static_cast<uint8_t*>(data[b]) + 48, &header[b], sizeof(void*));
        }
    }
};

// Every value of a row that is not null points into memory the work area
// owns with at least its length readable (the sanitizer sees a read past).
std::string touch(const std::vector<sqlz_value>& values) {
    // Being volatile, the sink keeps the compiler from dropping the reads, which are the whole
    // point of the loop.
    volatile uint8_t sink = 0;
    for (const sqlz_value& v : values) {
        if (v.flags & SQLZ_VALUE_NULL) continue;
        if (!v.data) return "a value without data";
        if (v.length < 0) return "a negative length";
        const auto* p = static_cast<const uint8_t*>(v.data);
        // A DECIMAL's length holds its precision and scale.
        const int32_t bytes = v.type == SQLV_TYPE_DECIMAL ? ((v.length & 0xFF) + 2) / 2 : v.length;
        // A DECIMAL of precision 5 has (5 + 2) / 2 = 3 bytes to read. A value of length 0 needs a
        // data address but has nothing read.
        for (int32_t i = 0; i < bytes; ++i) sink = uint8_t(sink + p[i]);
    }
    return {};
}

}  // namespace

IxfRowsCheck checkIxfRowsInput(const std::uint8_t* data, std::size_t size) {
    IxfRowsCheck check;
    if (size < 4) return check;
    const size_t bufferSize = 1 + ((size_t(data[0]) << 8 | data[1]) % 8192);
    const uint8_t options = data[2], seed = data[3];
    const std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
    zqtest::IxfFeed feed;
    feed.setForceIn(options & 1);
    feed.options->noCheckLengths = (options & 2) ? 1 : 0;
    feed.options->rowWarnings = 1;
    feed.setTarget(1208, 1208, 1200);
    const char* paths[] = {emptyFolder()};
    feed.cb.lobPaths = paths;
    feed.cb.lobPathCount = 1;
    feed.cb.lobLocationMode = (options & 4) ? 1 : 0;
    // Set to the maximum before the front runs, because the real table is built from the column
    // records that sqluiirp has yet to read.
    feed.cb.tableColumnCount = SQLU_IXF_MAX_COLUMNS;
    feed.addInput(file, bufferSize);
    feed.end();
    Uiiwa* wa = nullptr;
    check.frontResult = sqluiirp(&feed.cb, &feed.formatter, &wa, nullptr, 0, &feed.ca, 1);
    if (wa && check.frontResult >= 0) {
        const int32_t n = wa->ixfColumnCount;
        // At least one element, so that the arrays' data() addresses point at real storage even
        // when the file has no columns.
        std::vector<SQLD_COLUMN> columns(size_t(n > 0 ? n : 1));
        std::vector<SQLD_LOB_COLUMN> lobs(columns.size());
        std::vector<sqluColumnFlags> flags(columns.size());
        std::vector<uint32_t> t1(columns.size()), t2(columns.size());
        for (int32_t b = 0; b < n; ++b) {
            const IxfColumn& c = wa->columns[b];
            // Shortens every third column: with seed 4 these are columns 2, 5, 8 and so on.
            const bool shorten = (options & 0x20) && ((seed + b) % 3 == 0);
            columns[size_t(b)] = targetOf(c, shorten, &lobs[size_t(b)].maxLength);
            const uint16_t type = columns[size_t(b)].type;
            const bool binary = type == SQLV_TYPE_BLOB || (c.singleByteCodePage == 0 && c.doubleByteCodePage == 0);
            t1[size_t(b)] = binary || type >= SQLV_TYPE_GRAPHIC ? 0 : 1208;
            t2[size_t(b)] = type >= SQLV_TYPE_GRAPHIC ? 1200 : 0;
            // The seed's bits repeat every eight columns: seed 0x05 makes columns 0, 2, 8 and 10
            // not null.
            const bool notNull = (options & 0x10) && ((seed >> (b % 8)) & 1);
            // The flags repeat the code pages that sqluiirb gets in t1 and t2, so both
            // descriptions of a column agree.
            flags[size_t(b)] = {notNull ? 0u : uint32_t(SQLU_COLUMN_NULLABLE), t1[size_t(b)], t2[size_t(b)]};
        }
        SQLD_TCB table{};
        table.columnCount = uint16_t(n);
        table.columns = columns.data();
        table.lobColumns = lobs.data();
        feed.cb.columnFlags = flags.data();
        feed.cb.tableTCB = &table;
        // A position selection: each target the IXF column seed steps on.
        std::vector<sqluColumnSelectionEntry> entries(columns.size());
        // Positions run from 1 to n + 1, so one past the file's last column can be asked for. With
        // n = 3 and seed 2 they are 3, 2, 1; with n = 6 all are the same, since b * 7 leaves no
        // remainder by 7.
        for (int32_t b = 0; b < n; ++b) entries[size_t(b)] = {int16_t(1 + (b * 7 + seed) % (n + 1)), nullptr};
        sqluColumnSelection selection{'P', int16_t(n), entries.data()};
        std::vector<sqlz_value> values(columns.size());
        check.matchResult = sqluiirb(&table, values.data(), (options & 8) ? &selection : nullptr, t1.data(), t2.data(),
                                     wa, nullptr, nullptr, n, &feed.ca, (options & 0x40) ? 0 : 1);
        if (!kMatchCodes.count(check.matchResult)) check.failure = "match: " + std::to_string(check.matchResult);
        if (check.failure.empty() && check.matchResult >= 0 && n > 0) {
            values.resize(size_t(n));
            Homes homes;
            homes.take(wa, values);
            // rows counts the finished turns, including rows answered with 3108, but not the call
            // that ends the loop.
            for (check.rows = 0; check.rows < kMaxRows; ++check.rows) {
                check.lastRowResult = sqluiirr(wa, 0, values.data(), n);
                if (!kRowCodes.count(check.lastRowResult)) {
                    check.failure = "row: " + std::to_string(check.lastRowResult);
                    break;
                }
                if (check.lastRowResult == 100 || check.lastRowResult < 0) break;
                if (check.lastRowResult != 3108) {
                    check.failure = touch(values);
                    if (!check.failure.empty()) break;
                }
                // The next sqluiirr has to find the matcher's addresses again, so this also runs
                // after a 3108 row.
                homes.restore(wa, values);
            }
            // Closing is also tried after a row error or the end of the data, but not once a rule
            // is broken, so the first failure stays the one reported.
            const int end = check.failure.empty() ? sqluiire(wa) : 0;
            if (end != 0 && end != 3181 && end != -3005) check.failure = "end: " + std::to_string(end);
        }
    }
    if (wa) {
        // The buffer still held goes back before the work area that names it is freed, and before
        // the count below, which then includes it.
        if (wa->buffer) (void)sqlulPutBuff(&feed.cb, wa->buffer, feed.formatter.returnQueue, nullptr);
        sqluiirpFree(wa);
    }
    if (check.failure.empty() && feed.takeReturned() > feed.buffersWritten()) check.failure = "a buffer handed back twice";
    return check;
}
