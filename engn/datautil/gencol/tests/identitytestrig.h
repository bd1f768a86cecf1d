// Test rig of the identity value manager: an engine database of the test's
// own with a table whose identity sequence the manager draws from, a table
// descriptor built by hand for the formatted rows, rows in record-list
// entries, a real agent queue, and the agent's side served on the database
// agent's thread while formatter threads take values.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogdb.h"
#include "sqld.h"
#include "sqlomem.h"
#include "sqloque.h"
#include "sqluident.h"
#include "sqlulfrm.h"
#include "sqlulmsgs.h"
#include "sqlv.h"

namespace identtest {

// A table descriptor of two columns: the identity column of `type` and
// `length` (column 0) and an INTEGER; value compression on request, with
// the identity column compressing its system default.
class RowTable {
public:
    RowTable(uint16_t type, int16_t length, bool compressed = false) {
        columns_[0] = {type, length, uint16_t(compressed ? SQLD_COLUMN_COMPRESS_DEFAULT : 0), 0};
        columns_[1] = {SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NULLABLE, 0};
        uint16_t fixed = 0;
        EXPECT_EQ(sqldLayoutColumns(columns_, 2, &fixed), 0);
        tcb_.columnCount = 2;
        tcb_.fixedLength = fixed;
        tcb_.columns = columns_;
        tcb_.maxRecordLength = 256;
        if (compressed) tcb_.flags |= SQLD_TCB_VALUE_COMPRESSION;
    }
    const SQLD_TCB* tcb() const { return &tcb_; }
    // A row with the identity value's bytes (16 at most) and the INTEGER q.
    std::vector<uint8_t> row(const void* identity, int32_t q) const {
        uint8_t bytes[16] = {};
        std::memcpy(bytes, identity, 16);
        SQLD_VALUE v[2] = {};
        v[0].column = 0;
        v[0].value = {columns_[0].type, columns_[0].length, 0, 0, bytes};
        v[1].column = 1;
        v[1].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &q};
        SQLD_VALUE* p[2] = {&v[0], &v[1]};
        std::vector<uint8_t> out(300);
        uint32_t length = 0;
        const int rc = (tcb_.flags & SQLD_TCB_VALUE_COMPRESSION)
                           ? sqldFastFormatValCompress(&tcb_, p, 2, out.data(), uint32_t(out.size()), &length)
                           : sqldFastFormatFixedVar(&tcb_, p, 2, out.data(), uint32_t(out.size()), &length);
        EXPECT_EQ(rc, 0);
        out.resize(length);
        return out;
    }
    // The identity value of a row, as a 64-bit number.
    int64_t identity(const uint8_t* row, uint32_t length) const {
        sqlz_value v[2] = {};
        EXPECT_EQ(sqldRowToValues(&tcb_, row, length, v, 2), 0);
        int64_t n = 0;
        sqlz_value out{SQLV_TYPE_BIGINT, 8, 0, 0, &n};
        EXPECT_EQ(sqlvcnum(&v[0], &out), 0);
        return n;
    }

private:
    SQLD_COLUMN columns_[2] = {};
    SQLD_TCB tcb_{};
};

// A batch of rows in record-list entries, each with the placeholder 1.
class Rows {
public:
    Rows(const RowTable& t, int count, int32_t firstQ = 0) : table_(t) {
        uint8_t one[16] = {};
        // The placeholder of the formatter: 1 in the column's type.
        sqlz_value from{SQLV_TYPE_INTEGER, 4, 0, 0, nullptr};
        int32_t i1 = 1;
        from.data = &i1;
        const SQLD_COLUMN& c = t.tcb()->columns[0];
        sqlz_value to{c.type, c.length, 0, 0, one};
        EXPECT_EQ(sqlvcnum(&from, &to), 0);
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> r = t.row(one, firstQ + i);
            auto block = std::make_unique<uint8_t[]>(SQLU_RECLIST_ENTRY(r.size()) + 8);
            auto* rec = reinterpret_cast<SQLU_RECLIST_REC*>(block.get());
            std::memset(rec, 0, sizeof *rec);
            rec->length = int32_t(r.size() + 4);
            rec->needsIdentity = 1;
            std::memcpy(sqlulRecRow(rec), r.data(), r.size());
            if (!recs_.empty()) recs_.back()->next = rec;
            recs_.push_back(rec);
            blocks_.push_back(std::move(block));
        }
    }
    SQLU_RECLIST_REC* head() { return recs_.empty() ? nullptr : recs_.front(); }
    size_t size() const { return recs_.size(); }
    SQLU_RECLIST_REC* at(size_t i) { return recs_[i]; }
    int64_t identity(size_t i) { return table_.identity(sqlulRecRow(recs_[i]), uint32_t(recs_[i]->length - 4)); }

private:
    const RowTable& table_;
    std::vector<SQLU_RECLIST_REC*> recs_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
};

// A queue of the process, read by the test as the agent's.
class AgentQueue {
public:
    AgentQueue() {
        char name[SQLO_QUEUE_NAME_SIZE] = {};
        EXPECT_EQ(sqloique(&desc, name, 0), 0);
    }
    ~AgentQueue() { (void)sqlodque(&desc); }
    uint32_t waiting() {
        uint32_t n = 0;
        EXPECT_EQ(sqloqque(&desc, &n), 0);
        return n;
    }
    // The next refill message within `seconds`; false when none came.
    bool take(SQLU_IDENTITY_REFILL_MSG* msg, int32_t seconds = 0) {
        SQLU_MSG_AREA a{};
        a.capacity = sizeof a;
        if (sqlorque2(&desc, &a, SQLU_MSG_READ_OPTION, seconds) != 0) return false;
        std::memcpy(msg, &a, sizeof *msg);
        return true;
    }
    SQLO_QUE_DESC desc{};
};

// The database with one table per identity type; the manager over `pool`.
class IdentityDatabase : public cattest::CatalogDatabase {
protected:
    void SetUp() override {
        CatalogDatabase::SetUp();
        ASSERT_EQ(sqlogmpol2(nullptr, 91, -1, 0, 0, 0, &pool_), 0);
    }
    void TearDown() override {
        (void)sqlofpol(pool_);
        CatalogDatabase::TearDown();
    }
    sqluident* manager(int32_t reference, uint32_t formatters, int32_t waitPost = 1) {
        managers_.push_back(std::make_unique<sqluident>());
        sqluident* m = managers_.back().get();
        m->construct();
        const uint8_t seq[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(sqluIdentityInit(m, nullptr, pool_, waitPost, formatters, 0, reference, seq), 0);
        return m;
    }
    void TearDownManagers() {
        for (auto& m : managers_) EXPECT_EQ(sqluIdentityTerm(m.get()), 0);
        managers_.clear();
    }
    SQLO_MEM_POOL pool_ = nullptr;
    std::vector<std::unique_ptr<sqluident>> managers_;
};

}  // namespace identtest
