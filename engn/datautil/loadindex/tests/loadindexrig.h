// Test support of the load's index keys: a table descriptor and index
// definitions made by hand, keys of values held with their headers, a
// real database's agent for the engine's sort, and a load pool.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqlomem.h"
#include "sqluloadindex.h"

namespace ixtest {

// A table of columns and indexes described in place.
struct Table {
    // The tcb and the set point into this object's own vectors and at its tcb, so a copy would
    // still refer to the original. Use it where it was built and leave the vectors alone
    // afterwards.
    struct Col {
        uint16_t type;
        int16_t length;
        bool nullable;
    };
    struct Key {
        // Position in the column list, from 0; it must name an existing column, since the
        // constructor indexes with it unchecked.
        uint16_t column;
        bool descending = false;
        bool include = false;
    };
    struct Index {
        bool unique;
        std::vector<Key> keys;
    };
    Table(std::vector<Col> cols, std::vector<Index> ixs) {
        for (const Col& c : cols)
            columns.push_back(SQLD_COLUMN{c.type, c.length, uint16_t(c.nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL), 0});
        // Taken after the last push_back, because growing the vector could move the columns and
        // leave the pointer stale.
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.codepage = 819;
        tcb.pageSize = 4096;
        for (size_t i = 0; i < ixs.size(); ++i) {
            SQLD_IDEF d{};
            d.flags = ixs[i].unique ? SQLD_IDEF_UNIQUE : 0;
            // Index ids start at 1 while positions in the set start at 0: the second index has
            // position 1 and id 2.
            d.indexId = uint16_t(i + 1);
            d.keyCount = uint16_t(ixs[i].keys.size());
            for (size_t k = 0; k < ixs[i].keys.size(); ++k) {
                const Key& key = ixs[i].keys[k];
                d.keys[k].column = key.column;
                d.keys[k].flags = uint16_t((key.descending ? SQLD_IDEF_KEY_DESCENDING : 0) | (key.include ? SQLD_IDEF_KEY_INCLUDE : 0));
                d.keys[k].type = cols[key.column].type;
                d.keys[k].length = cols[key.column].length;
            }
            defs.push_back(d);
            ids.push_back(d.indexId);
        }
        tcb.indexCount = uint32_t(defs.size());
        tcb.indexDefs = defs.data();
        set = SQLU_SORT_INDEX_SET{int32_t(defs.size()), defs.data(), ids.data(), &tcb};
    }
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_IDEF> defs;
    std::vector<uint16_t> ids;
    SQLD_TCB tcb{};
    SQLU_SORT_INDEX_SET set{};
};

// The values of one key, with their headers pointing at them.
struct KeyValues {
    // bytes[i] holds the data of values[i]; add() appends to both, which keeps them in step.
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<sqlz_value> values;
    KeyValues& integer(int32_t n) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &n, 4);
        return add(SQLV_TYPE_INTEGER, 4, b, false);
    }
    KeyValues& text(const std::string& s) {
        return add(SQLV_TYPE_VARCHAR, int16_t(s.size()), std::vector<uint8_t>(s.begin(), s.end()), false);
    }
    // A null still gets zeroed bytes of its full length, so its header has storage behind it for a
    // positive length.
    KeyValues& null(uint16_t type, int16_t length) { return add(type, length, std::vector<uint8_t>(size_t(length)), true); }
    // The data pointers are set here and not in add(), because copying a KeyValues gives the bytes
    // new addresses. The result holds until the object is changed or destroyed.
    sqlz_value* get() {
        for (size_t i = 0; i < values.size(); ++i) values[i].data = bytes[i].data();
        return values.data();
    }

private:
    KeyValues& add(uint16_t type, int16_t length, std::vector<uint8_t> b, bool isNull) {
        bytes.push_back(std::move(b));
        sqlz_value v{};
        v.type = type;
        v.length = length;
        v.flags = isNull ? SQLZ_VALUE_NULL : 0;
        values.push_back(v);
        return *this;
    }
};

// Copies the bytes, so the value need not be aligned. It does not look at the null flag; the data
// must hold at least 4 bytes.
inline int32_t integerOf(const sqlz_value& v) {
    int32_t n = 0;
    std::memcpy(&n, v.data, 4);
    return n;
}

// A real database's agent, and a load pool.
class Engine {
public:
    Engine() : harness_(std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"))) {
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool_), 0);
    }
    // The pool is released in the body, before the harness member is destroyed.
    ~Engine() { (void)sqlofpol(pool_); }
    void run(const std::function<void(sqle_agent_privatecb*)>& fn) { harness_->run(fn); }
    SQLO_MEM_POOL pool() const { return pool_; }
    zqtest::KvtEngineHarness& harness() { return *harness_; }
    const zqtest::ScratchFolder& scratch() const { return scratch_; }

private:
    // Declared before the harness, whose database lives in this folder: the folder is made first
    // and, as members are destroyed in reverse, goes last.
    zqtest::ScratchFolder scratch_{"loadindex"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLO_MEM_POOL pool_ = nullptr;
};

}  // namespace ixtest
