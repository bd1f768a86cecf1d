// The parsers of transfer rows over arbitrary bytes (see transferrowscheck.h).
#include "transferrowscheck.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "LdReqDesc.h"
#include "ixffeed.h"
#include "sqlomem.h"
#include "sqlr.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlulxldrow.h"
#include "sqlulxrd.h"

namespace {

using namespace sqlulxrow;

// One entry per column in each vector, in the same order: the descriptor, a size for a LOB column
// or 0, and the byte length of a fixed value, or 0 for one that carries its own length.
struct Shape {
    std::vector<SQLD_COLUMN> columns;
    std::vector<uint32_t> lobs;
    std::vector<int32_t> fixed;
};

Shape shape(int which) {
    const uint16_t n = SQLD_COLUMN_NULLABLE;
    switch (which % 4) {
    case 0: return {{{SQLV_TYPE_INTEGER, 4, n, 0}, {SQLV_TYPE_VARCHAR, 10, n, 0}, {SQLV_TYPE_CHAR, 5, n, 0}},
                    {0, 0, 0}, {4, 0, 5}};
    // The decimal holds precision 9 in the low byte and scale 2 in the next; nine packed digits
    // and a sign take 5 bytes, its length in fixed.
    case 1: return {{{SQLV_TYPE_SMALLINT, 2, n, 0}, {SQLV_TYPE_BIGINT, 8, n, 0}, {SQLV_TYPE_DOUBLE, 8, n, 0},
                     {SQLV_TYPE_DECIMAL, 9 | 2 << 8, n, 0}, {SQLV_TYPE_DATE, 4, n, 0}, {SQLV_TYPE_TIMESTAMP, 10, n, 0}},
                    {0, 0, 0, 0, 0, 0}, {2, 8, 8, 5, 4, 10}};
    case 2: return {{{SQLV_TYPE_INTEGER, 4, n, 0}, {SQLV_TYPE_CLOB, 0, n, 0}, {SQLV_TYPE_BLOB, 0, n, 0},
                     {SQLV_TYPE_LONG_VARCHAR, 32700, n, 0}},
                    {0, 2000, 1u << 20, 0}, {4, 0, 0, 0}};
    // These columns lack the nullable flag of the other shapes, so a null entry meets a column
    // that cannot hold one.
    default: return {{{SQLV_TYPE_INTEGER, 4, 0, 0}, {SQLV_TYPE_VARCHAR, 30, 0, 0}}, {0, 0}, {4, 0}};
    }
}

// The engine's locators the rows may name: handles 1 to 4 of a key of the
// check's own, a new one for each input (the engine numbers a key's
// handles from 1 and never reuses them).
struct Locators {
    explicit Locators(void* key) : key(key) {
        const sqlz_value v{SQLV_TYPE_BLOB, 5, 0, 0, const_cast<char*>("bytes")};
        for (uint32_t& h : handles) (void)sqlrh_create_handle(key, &v, &h, SQLV_TYPE_BLOB);
    }
    ~Locators() {
        for (uint32_t h : handles) (void)sqlrh_free_handle(key, h, 0, nullptr, 0);
    }
    void* key;
    uint32_t handles[4] = {};
};

// Builds the control blocks for one shape. tcb and cb point into this object and its vectors, so a
// Run must not be copied or moved, and the vectors must not grow after the constructor.
struct Run {
    Shape s;
    std::vector<SQLD_LOB_COLUMN> lobs;
    SQLD_TCB tcb{};
    std::vector<int32_t> positions, targets;
    SQLU_CROSS_CB cb{};
    SQLU_XLD_LOCATOR_WAIT wait{};
    // A partitioned load's node (bit 3 of the first byte): LOB file
    // references name files of the cursor's node.
    LdReqDesc partitioned;
    explicit Run(int which) : s(shape(which)) {
        const int32_t count = int32_t(s.columns.size());
        for (int32_t i = 0; i < count; ++i) {
            lobs.push_back({s.lobs[size_t(i)], 0, 0});
            positions.push_back(i + 1);
            targets.push_back(i);
        }
        tcb.columnCount = uint16_t(count);
        tcb.columns = s.columns.data();
        tcb.lobColumns = lobs.data();
        static uintptr_t keys = 0x10000;
        // The agent is a number with no object behind it, so it must not be read through. It
        // doubles as the key of Locators; steps of 64 from 0x10000 make the first one 0x10040 and
        // keep the keys of different inputs apart.
        cb.agent = reinterpret_cast<sqle_agent_privatecb*>(__atomic_add_fetch(&keys, 64, __ATOMIC_RELAXED));
        cb.fileType = '5';
        cb.columnCount = count;
        cb.fixedLengths = s.fixed.data();
        cb.sourcePositions = positions.data();
        cb.targetColumns = targets.data();
        (void)sqloique(&wait.queue, wait.name, 1);
        wait.created = 1;
        cb.locatorWait = &wait;
        // With byte 0x0A the shape is 2 (10 % 4), bit 3 sets a request, and the node is 2 (10 &
        // 7). Without bit 3, cb.request stays null.
        if (which & 0x8) {
            std::snprintf(partitioned.lobFileBase, sizeof partitioned.lobFileBase, "/nonexistent/xlob");
            partitioned.lobFileNode = which & 0x7;
            cb.request = &partitioned;
        }
    }
    ~Run() { (void)sqlodque(&wait.queue); }
};

// 0 and SQLU_RC_SKIP_ROW let the reading go on; the other three end it without being failures.
bool allowed(int rc) {
    return rc == 0 || rc == SQLU_RC_END_OF_INPUT_ROWS || rc == SQLU_RC_SKIP_ROW || rc == SQLU_SQLCODE_BAD_TRANSFER ||
           rc == SQLU_SQLCODE_LOCATOR_QUEUE;
}

// A describe output of byte 1 % 8 columns whose attribute area holds the
// rest of the bytes (its offsets from them too), each part in a block of
// its own size: every record read stays in the area, every copy in its
// block.
TransferRowsCheck checkAttributes(const std::uint8_t* data, std::size_t size) {
    TransferRowsCheck out;
    const uint32_t columns = data[1] % 8;
    const std::vector<uint8_t> rest(data + 2, data + size);
    std::vector<uint8_t> records(rest);
    std::vector<uint8_t> area(SQLR_ATTRIBUTE_HEADER + 4 * columns, 0);
    std::vector<uint8_t> describe(SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * columns, 0);
    uint8_t* recordArea = records.empty() ? nullptr : records.data();
    std::memcpy(area.data() + 8, &recordArea, sizeof recordArea);
    put32(area.data() + 4 * 10, uint32_t(records.size()));
    // An odd byte 0 makes this size one less than the one before: 10 record bytes and 0xF1 give 10
    // and 9. An empty area keeps 0, as taking 1 from it would wrap around.
    put32(area.data() + 4 * 11, uint32_t(records.size()) - (records.empty() ? 0 : data[0] % 2));
    // The same bytes serve as the columns' offsets, with 0xFF widened to 0xFFFFFFFF and 0 past the
    // end: FF 05 with three columns give 0xFFFFFFFF, 5 and 0.
    for (uint32_t c = 0; c < columns; ++c)
        put32(area.data() + SQLR_ATTRIBUTE_HEADER + 4 * c,
              c < rest.size() && rest[c] == 0xFF ? 0xFFFFFFFFu : uint32_t(c < rest.size() ? rest[c] : 0));
    uint8_t* attributes = area.data();
    std::memcpy(describe.data() + 8, &attributes, sizeof attributes);
    put32(describe.data() + 16, columns);
    // Goes from 0 through columns, so at least one number is out of range whether columns count
    // from 0 or from 1.
    for (uint32_t c = 0; c <= columns; ++c) {
        sqluColAttr flat;
        const int rc = sqlulxldGetColAttr(describe.data(), c, &flat);
        if (rc != 0 && rc != SQLU_RC_NO_ATTRIBUTE) out.failure = "a record answered " + std::to_string(rc);
        if (rc == 0) ++out.rows;
    }
    SQLO_MEM_POOL pool = nullptr;
    (void)sqlogmpol2(nullptr, 79, -1, 0, 0, 0, &pool);
    for (uint32_t options : {0u, 1u, 2u, 4u, 5u, 8u, 9u}) {
        std::vector<uint8_t> caller(size_t(data[0]) * 8 + 64);
        void* into = options & SQLU_DESCRIBE_INTO_CALLER ? caller.data() : nullptr;
        uint32_t total = 0;
        const int rc = sqlulxldCopyDescribe(pool, &into, describe.data(), options, uint32_t(caller.size()), &total);
        if (rc != 0 && rc != SQLU_RC_CALLER_BLOCK) out.failure = "a copy answered " + std::to_string(rc);
        // A copy in the caller's block is not freed here, as the vector owns that memory.
        if (rc == 0 && !(options & SQLU_DESCRIBE_INTO_CALLER)) sqlulxldFreeDescribe(&into);
    }
    (void)sqlofpol(pool);
    return out;
}

}  // namespace

TransferRowsCheck checkTransferRowsInput(const std::uint8_t* data, std::size_t size) {
    TransferRowsCheck out;
    if (size < 2) return out;
    // Byte 0 from 0xF0 up goes to the other check; below that it picks the shape, byte 1 seeds the
    // cuts, and the rows start at byte 2.
    if (data[0] >= 0xF0) return checkAttributes(data, size);
    Run run(data[0]);
    // Made before the rows are parsed, which may name these handles, and after run, whose agent
    // number is the key.
    Locators locators(run.cb.agent);
    zqtest::IxfFeed feed;
    feed.agent.cursorLoadCB = &run.cb;
    feed.agent.formatterCount = 1 + data[0] / 4 % 2;
    feed.cb.tableTCB = &run.tcb;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<size_t> cuts;
    uint32_t seed = data[1] * 2654435761u + 1;
    for (size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        // A piece has 1 to 97 bytes, so the cuts rise and the loop ends. They depend on byte 1 and
        // the length alone, so a repeated input is cut the same way. The last cut can lie past the
        // end of bytes.
        at += 1 + (seed >> 16) % 97;
        cuts.push_back(at);
    }
    feed.addInputCuts(bytes, cuts);
    feed.end();
    std::vector<sqlz_value> values(run.tcb.columnCount);
    SQLO_MEM_POOL pool = nullptr;
    (void)sqlogmpol2(nullptr, 78, -1, 0, 0, 0, &pool);
    sqluXrdState* state = nullptr;
    int rc = sqlulxrb(&run.tcb, values.data(), &feed.formatter, &state, pool, &feed.cb, &feed.ca);
    if (rc != 0) out.failure = "set-up answered " + std::to_string(rc);
    // A row needs a header, so more rows than this mean that the parser does not advance; the test
    // in the loop also keeps it from running forever.
    const size_t most = bytes.size() / SQLU_XROW_HEADER + 1;
    while (out.failure.empty() && rc == 0) {
        rc = sqluixrr(&run.tcb, values.data(), state);
        if (!allowed(rc)) out.failure = "a row answered " + std::to_string(rc);
        if (rc == 0) ++out.rows;
        if (rc == SQLU_RC_SKIP_ROW) {
            ++out.refused;
            rc = 0;
        }
        if (size_t(out.rows + out.refused) > most) out.failure = "more rows than the bytes hold";
    }
    // These two end the loop, so the row that raised them is counted here, once.
    if (rc == SQLU_SQLCODE_BAD_TRANSFER || rc == SQLU_SQLCODE_LOCATOR_QUEUE) ++out.refused;
    // Set-up can fail without a state. The state is freed before the pool is measured, or its own
    // memory could count as left over.
    if (state) {
        (void)sqluixre(state);
        sqluXrdFree(state);
    }
    // What the parser took it gave back.
    uint64_t poolSize = 0, used = 0;
    (void)sqloGetPoolInfo(pool, &poolSize, &used);
    if (out.failure.empty() && used != 0) out.failure = "the parser left " + std::to_string(used) + " bytes";
    (void)sqlofpol(pool);
    return out;
}

// Gives five inputs for checkTransferRowsInput, one per shape and one with LOB file references,
// each with three rows and a rejected one.
std::vector<std::vector<std::uint8_t>> transferRowsSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // Writes a header and then the entries: the status at 0, and at 2 the length of both together.
    // The resize comes before data() is taken, as it can move the bytes.
    const auto row = [](std::vector<uint8_t>& b, const std::vector<uint8_t>& entries, uint16_t status) {
        const size_t at = b.size();
        b.resize(at + SQLU_XROW_HEADER);
        put16(b.data() + at, status);
        put32(b.data() + at + 2, uint32_t(SQLU_XROW_HEADER + entries.size()));
        b.insert(b.end(), entries.begin(), entries.end());
    };
    // Two zero flag bytes, then the value as it lies in memory, without a length: the shape gives
    // it.
    const auto fixed = [](std::vector<uint8_t>& e, const void* p, size_t n) {
        e.insert(e.end(), {0, 0});
        e.insert(e.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    // Two zero flag bytes, a four-byte length, then the text, so aa takes 8 bytes.
    const auto varying = [](std::vector<uint8_t>& e, const std::string& text) {
        uint8_t h[6] = {};
        put32(h + 2, uint32_t(text.size()));
        e.insert(e.end(), h, h + 6);
        e.insert(e.end(), text.begin(), text.end());
    };
    for (int shapeNo = 0; shapeNo < 4; ++shapeNo) {
        std::vector<uint8_t> b = {uint8_t(shapeNo), 7};
        for (int r = 0; r < 3; ++r) {
            std::vector<uint8_t> e;
            const int32_t n = 100 + r;
            if (shapeNo == 0 || shapeNo == 3) {
                fixed(e, &n, 4);
                varying(e, std::string(size_t(r + 1), 'a'));
                if (shapeNo == 0) {
                    // A null is its two flag bytes alone, with no value after them.
                    if (r == 1) e.insert(e.end(), {SQLU_XCOL_NULL, 0});
                    else fixed(e, "abcde", 5);
                }
            } else if (shapeNo == 1) {
                const int16_t s16 = int16_t(r);
                const int64_t s64 = r;
                const double d = r * 1.5;
                fixed(e, &s16, 2);
                fixed(e, &s64, 8);
                fixed(e, &d, 8);
                fixed(e, "\x00\x00\x12\x34\x5C", 5);
                fixed(e, "\x20\x24\x01\x31", 4);
                fixed(e, "\x20\x24\x01\x31\x12\x30\x45\x00\x00\x00", 10);
            } else {
                fixed(e, &n, 4);
                varying(e, std::string(size_t(10 * r), 'c'));
                uint8_t loc[SQLU_XLOC_ENTRY] = {};
                put16(loc, SQLU_XCOL_LOCATOR);
                putLocator(loc + 2, Locator{uint16_t(r + 1), 0, 0, 0, SQLU_XLOC_LAST});
                e.insert(e.end(), loc, loc + sizeof loc);
                varying(e, "long text");
            }
            row(b, e, uint16_t(shapeNo == 2 ? SQLU_XROW_FORMATTED | SQLU_XROW_LOCATORS : SQLU_XROW_FORMATTED));
        }
        row(b, {}, SQLU_XROW_REJECTED);  // a rejected row: the number is the column
        seeds.push_back(b);
    }
    // A partitioned load's rows of shape 2 whose BLOB is a LOB file reference.
    std::vector<uint8_t> b = {uint8_t(0x8 | 2), 7};
    for (uint32_t r = 0; r < 3; ++r) {
        std::vector<uint8_t> e;
        const int32_t n = int32_t(200 + r);
        fixed(e, &n, 4);
        varying(e, "c");
        uint8_t ref[SQLU_XCOL_FLAGS + SQLU_XLOBFILE_RECORD] = {};
        put16(ref, SQLU_XCOL_LOBFILE);
        put64(ref + 2, uint64_t(r) * 4096);
        put32(ref + 10, 4096);
        put32(ref + 14, r);
        e.insert(e.end(), ref, ref + sizeof ref);
        varying(e, "long text");
        row(b, e, SQLU_XROW_FORMATTED);
    }
    row(b, {}, SQLU_XROW_REJECTED);
    seeds.push_back(b);
    return seeds;
}
