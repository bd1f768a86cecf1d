// Test support of the data manager's tests: table descriptors built by hand
// (the catalog builds them in the engine), values of a row with what the
// reader must give back, and bytes as hex.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "forkedchildren.h"
#include "kvtnumbers.h"
#include "sqld.h"

namespace dmtest {

using Bytes = std::vector<uint8_t>;

inline std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// An INTEGER value's number: its bytes point into a record, unaligned.
inline int32_t integerOf(const sqlz_value& v) {
    int32_t n = 0;
    std::memcpy(&n, v.data, sizeof n);
    return n;
}

struct ColumnSpec {
    uint16_t type;
    int16_t length;
    uint16_t flags;
};

// A table descriptor of the columns, laid out by sqldLayoutColumns.
struct RowTable {
    explicit RowTable(std::initializer_list<ColumnSpec> specs, uint32_t maxRecord = 4000) {
        for (const ColumnSpec& s : specs) columns.push_back({s.type, s.length, s.flags, 0});
        EXPECT_EQ(sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength), 0);
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.maxRecordLength = maxRecord;
    }
    RowTable(const RowTable& other) : columns(other.columns), tcb(other.tcb) { tcb.columns = columns.data(); }
    RowTable& operator=(const RowTable&) = delete;

    std::vector<SQLD_COLUMN> columns;
    SQLD_TCB tcb{};

    template <class V>
    int format(V& values, bool compressed, uint8_t* record, uint32_t room, uint32_t* length) {
        std::vector<SQLD_VALUE*> p = values.pointers();
        return compressed ? sqldFastFormatValCompress(&tcb, p.data(), uint32_t(p.size()), record, room, length)
                          : sqldFastFormatFixedVar(&tcb, p.data(), uint32_t(p.size()), record, room, length);
    }
    template <class V>
    Bytes build(V& values, bool compressed) {
        Bytes record(8192);
        uint32_t length = 0;
        EXPECT_EQ(format(values, compressed, record.data(), uint32_t(record.size()), &length), 0);
        record.resize(length);
        return record;
    }
};

// The values of a row and what reading the row must give for each column.
class Values {
public:
    Values& integer(uint16_t column, int32_t v) {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        return add(column, SQLV_TYPE_INTEGER, 4, b, b);
    }
    Values& varchar(uint16_t column, const std::string& s) {
        const Bytes b(s.begin(), s.end());
        return add(column, SQLV_TYPE_VARCHAR, int16_t(s.size()), b, b);
    }
    // A CHAR value; it reads back padded to the column's length.
    Values& chars(uint16_t column, const std::string& s) {
        const Bytes b(s.begin(), s.end());
        add(column, SQLV_TYPE_CHAR, int16_t(s.size()), b, b);
        expected_[column].padded = true;
        return *this;
    }
    Values& bytes(uint16_t column, uint16_t type, int16_t length, const Bytes& b) {
        return add(column, type, length, b, b);
    }
    Values& null(uint16_t column, uint16_t type, uint16_t flags = SQLZ_VALUE_NULL) {
        add(column, type, 0, {}, {});
        values_.back().value.flags = flags | SQLZ_VALUE_NULL;
        expected_[column] = {true, uint16_t(flags | SQLZ_VALUE_NULL), {}, false};
        return *this;
    }

    std::vector<SQLD_VALUE*> pointers() {
        std::vector<SQLD_VALUE*> p;
        for (SQLD_VALUE& v : values_) p.push_back(&v);
        return p;
    }

    // The column as the reader gave it: the last value given, or the
    // table's missing value of a column without one.
    void expectRead(const RowTable& table, uint32_t c, const sqlz_value& read) const {
        SCOPED_TRACE("column " + std::to_string(c));
        auto it = expected_.find(c);
        if (it == expected_.end()) {
            sqlz_value missing{};
            ASSERT_EQ(sqldGetMissingZValue(&table.tcb, nullptr, &table.columns[c], &missing, c), 0);
            ASSERT_EQ(read.flags & SQLZ_VALUE_NULL, missing.flags & SQLZ_VALUE_NULL);
            if (!(missing.flags & SQLZ_VALUE_NULL)) {
                EXPECT_EQ(std::memcmp(read.data, missing.data, size_t(missing.length)), 0);
            }
            return;
        }
        const Expected& e = it->second;
        if (e.null) {
            ASSERT_TRUE(read.flags & SQLZ_VALUE_NULL);
            EXPECT_EQ(read.flags & SQLD_NULL_INDICATOR_BITS, e.flags & SQLD_NULL_INDICATOR_BITS);
            return;
        }
        ASSERT_FALSE(read.flags & SQLZ_VALUE_NULL);
        Bytes want = e.bytes;
        if (e.padded) want.resize(size_t(table.columns[c].length), ' ');
        if (table.columns[c].type == SQLV_TYPE_VARCHAR) {
            EXPECT_EQ(read.length, int16_t(want.size()));
        }
        const auto* got = static_cast<const uint8_t*>(read.data);
        EXPECT_EQ(hex(Bytes(got, got + want.size())), hex(want));
    }

private:
    struct Expected {
        bool null = false;
        uint16_t flags = 0;
        Bytes bytes;
        bool padded = false;
    };

    Values& add(uint16_t column, uint16_t type, int16_t length, const Bytes& b, const Bytes& expect) {
        buffers_.push_back(b);
        SQLD_VALUE v{};
        v.column = column;
        v.value = {type, length, 0, 0, buffers_.back().empty() ? nullptr : buffers_.back().data()};
        values_.push_back(v);
        expected_[column] = {false, 0, expect, false};
        return *this;
    }

    std::deque<Bytes> buffers_;
    std::deque<SQLD_VALUE> values_;
    std::map<uint32_t, Expected> expected_;
};

// An agent of the tests: any address serves as its identity.
inline sqle_agent_privatecb* agent(int n) {
    static char agents[16];
    return reinterpret_cast<sqle_agent_privatecb*>(&agents[n]);
}

// The table most tests use: ID INTEGER NOT NULL, NAME VARCHAR(40),
// AMOUNT DECIMAL(12,2), DAY DATE.
inline RowTable peopleTable() {
    return RowTable({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL},
                     {SQLV_TYPE_VARCHAR, 40, SQLD_COLUMN_NULLABLE},
                     {SQLV_TYPE_DECIMAL, 12 | 2 << 8, SQLD_COLUMN_NULLABLE},
                     {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NULLABLE}});
}

// A row of the people table as the tests read it back.
struct Person {
    int32_t id = 0;
    std::string name;
    bool operator==(const Person&) const = default;
};

// A database with the data manager over it, a pool for the tables and a
// bound agent; tables made with makeTable are closed before the database.
class DmTest : public kvtstoragetest::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        SQLB_POOL_DEF def = poolDef();
        if (const int frames = bufferPoolFrames()) {
            ASSERT_EQ(kvtStorageCreateBufferPool(db_, "SMALLBP", def.pageSize, frames, &def.bufferPoolId), 0);
        }
        pool_ = createPool(def);
        openDm();
    }
    void TearDown() override {
        closeDm();
        StorageTest::TearDown();
    }
    // The pool of the tables: SMS, 4 KB pages.
    virtual SQLB_POOL_DEF poolDef() { return kvtstoragetest::smsPool("USERS"); }
    // The frames of a buffer pool of the pool's own; 0: the database's first.
    virtual int bufferPoolFrames() { return 0; }

    void openDm() {
        ASSERT_EQ(sqldOpenDatabase(dbFolder_.c_str(), db_, &dm_), 0);
        ASSERT_EQ(sqldInitAgent(agent(0), dm_), 0);
    }
    void closeDm() {
        for (RowTable& t : tables_)
            if (t.tcb.state) sqldTableClose(&t.tcb);
        if (dm_) {
            EXPECT_EQ(sqldCloseDatabase(dm_), 0);
        }
        dm_ = nullptr;
    }
    // Closes and opens the data manager and the page store, then the tables: a restart.
    void restart() {
        closeDm();
        ASSERT_EQ(reopen(), 0);
        openAgain();
    }
    // Opens the data manager and the tables again over an open page store.
    void openAgain() {
        openDm();
        for (RowTable& t : tables_) ASSERT_EQ(sqldTableOpen(dm_, &t.tcb), 0);
    }
    // Runs `body` in a child process over the database, which the test
    // closes first and opens again afterwards; answers the child's status.
    int inChildProcess(const std::function<int(SQLD_DATABASE*)>& body) {
        closeDm();
        closeDatabase();
        const int status = zqtest::inChild([&] {
            SQLB_GLOBALS* g = nullptr;
            SQLD_DATABASE* d = nullptr;
            if (kvtStorageOpen(dbFolder_.c_str(), &g) || sqldOpenDatabase(dbFolder_.c_str(), g, &d) ||
                sqldInitAgent(agent(0), d))
                return 101;
            for (RowTable& t : tables_)
                if (sqldTableOpen(d, &t.tcb)) return 102;
            return body(d);
        });
        EXPECT_EQ(reopen(), 0);
        openAgain();
        return status;
    }
    // A table of the fixture's, made in the pool; it lives as long as the test.
    RowTable& makeTable(const RowTable& spec, int16_t id = 4) {
        RowTable& t = tables_.emplace_back(spec);
        t.tcb.poolId = int16_t(pool_);
        t.tcb.tableId = id;
        EXPECT_EQ(sqldTableInit(dm_, &t.tcb), 0);
        return t;
    }

    uint32_t insertPerson(RowTable& t, int32_t id, const std::string& name) {
        Values v;
        v.integer(0, id).varchar(1, name);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t rid = 0;
        EXPECT_EQ(sqldRowInsert(agent(0), &t.tcb, p.data(), uint32_t(p.size()), &rid), 0) << "row " << id;
        return rid;
    }
    static Person personOf(RowTable& t, const uint8_t* record, uint32_t length) {
        // Its first column the id, its second (a VARCHAR or CHAR) the name.
        sqlz_value v[2];
        const uint32_t n = std::min<uint32_t>(2, t.tcb.columnCount);
        Person p;
        EXPECT_EQ(sqldRowToValues(&t.tcb, record, length, v, n), 0);
        p.id = integerOf(v[0]);
        if (n > 1 && !(v[1].flags & SQLZ_VALUE_NULL))
            p.name.assign(static_cast<const char*>(v[1].data), size_t(v[1].length));
        return p;
    }
    // The row of `rid`, or the fetch's code in `rc`.
    Person fetchPerson(RowTable& t, uint32_t rid, int* rc = nullptr) {
        uint8_t record[4096];
        uint32_t length = 0;
        const int got = sqldFetchDirect(agent(0), &t.tcb, rid, record, sizeof record, &length);
        if (rc) *rc = got;
        if (got) return {};
        return personOf(t, record, length);
    }
    int updateName(RowTable& t, uint32_t rid, const std::string& name) {
        Values v;
        v.varchar(1, name);
        std::vector<SQLD_VALUE*> p = v.pointers();
        return sqldRowUpdate(agent(0), &t.tcb, rid, p.data(), uint32_t(p.size()));
    }
    // Every row of a scan, with its row id.
    std::vector<std::pair<uint32_t, Person>> scanAll(RowTable& t, uint32_t start = uint32_t(SQLD_NO_RID)) {
        std::vector<std::pair<uint32_t, Person>> rows;
        SQLD_SCAN* scan = nullptr;
        EXPECT_EQ(sqldScanOpen(agent(0), &t.tcb, SQLD_SCAN_NO_LOCK, start, &scan), 0);
        if (!scan) return rows;
        SQLD_ROW row;
        int rc = 0;
        while ((rc = sqldRowFetch(scan, &row)) == 0) rows.emplace_back(row.rid, personOf(t, row.record, row.length));
        EXPECT_EQ(rc, SQLD_NO_MORE_ROWS);
        sqldmclo(scan);
        return rows;
    }

    uint16_t pool_ = 0;
    SQLD_DATABASE* dm_ = nullptr;
    std::deque<RowTable> tables_;
};

}  // namespace dmtest
