// Test support of the index manager: an index object in the fixture's
// pool, index control blocks of given key columns, and an index read back
// whole by a scan.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DmTestSupport.h"
#include "SortTestSupport.h"
#include "sqli.h"

namespace indextest {

using sorttest::Row;

struct Column {
    uint16_t type;
    int16_t length;
    uint16_t flags;
    bool descending = false;
};

// A control block over the object for the columns (all of them ordering
// parts unless `includes` of the last are include columns).
inline SQLI_IXCB block(SQLB_GLOBALS* db, SQLB_OBJECT_DESC* object, uint16_t id, const std::vector<Column>& columns,
                       bool unique, uint16_t includes = 0) {
    SQLI_IXCB b{};
    b.object = object;
    b.globals = db;
    b.indexId = id;
    b.keyColumnCount = uint16_t(columns.size());
    b.partCount = uint16_t(columns.size() - includes);
    b.flags = unique ? SQLI_IXCB_UNIQUE : 0;
    for (size_t i = 0; i < columns.size(); ++i)
        b.parts[i] = {uint16_t(i), uint16_t(columns[i].descending), columns[i].type, columns[i].length,
                      columns[i].flags, 0, 0, {}};
    EXPECT_EQ(kvtIndexInitCB(&b), 0);
    return b;
}

inline std::vector<SQLS_FIELD> fieldsOf(const std::vector<Column>& columns) {
    std::vector<SQLS_FIELD> f;
    for (const Column& c : columns) f.push_back({c.type, c.length, c.flags});
    return f;
}

// An entry as the tests compare them: the key's bytes as the index gives
// them back (null: "N"; else the value's bytes), and the row id.
struct Entry {
    std::vector<std::string> key;
    uint32_t rid;
    bool operator==(const Entry&) const = default;
};

inline std::string textOf(const sqlz_value& v, size_t bytes) {
    if (v.flags & 1) return "N";
    return std::string(static_cast<const char*>(v.data), bytes);
}

inline size_t bytesOf(const sqlz_value& v) {
    switch (v.type) {
    case SQLV_TYPE_VARCHAR: return size_t(v.length);
    case SQLV_TYPE_DECIMAL: return size_t(sqlzPackedLength(v.length & 0xFF));
    case SQLV_TYPE_CHAR: return size_t(v.length);
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_TIME: return 3;
    case SQLV_TYPE_REAL: case SQLV_TYPE_INTEGER: case SQLV_TYPE_DATE: return 4;
    case SQLV_TYPE_TIMESTAMP: return 10;
    default: return 8;
    }
}

inline Entry entryOf(const sqlz_value* key, uint32_t columns, uint32_t rid) {
    Entry e{{}, rid};
    for (uint32_t i = 0; i < columns; ++i) e.key.push_back(textOf(key[i], bytesOf(key[i])));
    return e;
}

// The entries a scan gives, start to stop.
inline std::vector<Entry> indexEntries(SQLI_IXCB& index, const sqlz_value* start = nullptr, bool startIn = true,
                                  const sqlz_value* stop = nullptr, bool stopIn = true) {
    KVT_INDEX_SCAN* scan = nullptr;
    EXPECT_EQ(kvtIndexScanOpen(dmtest::agent(0), &index, start, startIn, stop, stopIn, &scan), 0);
    std::vector<Entry> out;
    sqlz_value key[SQLI_MAX_KEY_PARTS];
    uint32_t rid = 0;
    int rc;
    while ((rc = kvtIndexScanNext(scan, key, &rid)) == 0) out.push_back(entryOf(key, index.keyColumnCount, rid));
    EXPECT_EQ(rc, SQLD_NO_MORE_ROWS);
    EXPECT_EQ(kvtIndexScanClose(scan), 0);
    return out;
}

// The check's faults, one line each.
inline std::vector<std::string> faultsOf(SQLI_IXCB& index, uint64_t* entries = nullptr) {
    std::vector<std::string> lines;
    const int n = kvtIndexCheck(&index, [](void* c, const char* line) { static_cast<std::vector<std::string>*>(c)->push_back(line); },
                                &lines, entries);
    EXPECT_EQ(n, int(lines.size()));
    return lines;
}

// The expected order of rows' keys with their row ids: the index's own
// comparator over the ordering parts, then the row id.
inline std::vector<Entry> expectedOrder(const SQLI_IXCB& index, std::vector<std::pair<const Row*, uint32_t>> rows) {
    std::vector<SQLV_KEY_PART> parts;
    for (uint16_t i = 0; i < index.partCount; ++i) parts.push_back({i, index.parts[i].order, index.parts[i].compareType});
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const int c = sqlvKeyCompareParts(nullptr, parts.data(), uint32_t(parts.size()), a.first->values.data(),
                                          b.first->values.data());
        return c == SQLV_EQUAL ? a.second < b.second : c == SQLV_LESS;
    });
    std::vector<Entry> out;
    for (const auto& [row, rid] : rows) out.push_back(entryOf(row->values.data(), index.keyColumnCount, rid));
    return out;
}

// The fixture: the data manager's, with an index object in its pool.
class IndexTest : public dmtest::DmTest {
protected:
    void SetUp() override {
        DmTest::SetUp();
        object_ = kvtstoragetest::object(db_, pool_, 7, SQLB_OBJ_INDEX);
        ASSERT_EQ(sqlbCreateObject(&object_, 0, db_), 0);
        ASSERT_EQ(kvtIndexFormatObject(db_, &object_, nullptr), 0);
    }
    // The page store and data manager closed and opened again.
    void restartAll() {
        ASSERT_EQ(sqlbFlushObject(&object_, 0, db_), 0);
        restart();
        object_ = kvtstoragetest::object(db_, pool_, 7, SQLB_OBJ_INDEX);
    }
    SQLI_IXCB makeIndex(uint16_t id, const std::vector<Column>& columns, bool unique, uint16_t includes = 0) {
        SQLI_IXCB b = block(db_, &object_, id, columns, unique, includes);
        EXPECT_EQ(kvtIndexCreate(dmtest::agent(0), &b), 0);
        return b;
    }
    SQLB_OBJECT_DESC object_{};
};

}  // namespace indextest
