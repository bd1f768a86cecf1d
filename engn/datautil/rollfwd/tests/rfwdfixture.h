// What the rollforward suites share: a recoverable harness database
// (LOGRETAIN on) with its own hook table, request blocks of the
// rollforward's versions, and doubles of the load's pending processor and
// of the load-copy restore that record how they were called.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlu.h"
#include "sqlurfwd.h"

namespace rfwdtest {

// The doubles' record.
struct Doubles {
    int copyAnswers[8] = {};  // what sqludcpy answers call by call (0 after the list)
    int copyCalls = 0;
    std::vector<uint16_t> copyActions;
    std::vector<uint8_t> lccb;
    int pendingCalls = 0;
};
inline Doubles& doubles() {
    static Doubles d;
    return d;
}

// The load's pending processor: a copy entry (18) asks for its copy in the roll-forward.
inline int pendingDouble(sqle_agent_privatecb* agent, uint32_t kind, void*, const SQLP_LSN*, void*, uint32_t*, void*) {
    ++doubles().pendingCalls;
    return kind == SQLP_PENDING_LOAD_COPY && sqlpRecMode(agent) == SQLP_REC_MODE_ROLLFORWARD ? SQLP_RFW_LOAD_COPY : 0;
}

// sqludcpy: records the action and the LCCB, answers as told.
inline int copyDouble(uint16_t action, sqle_agent_privatecb*, void* lrscb, void*, sqlca* ca) {
    Doubles& d = doubles();
    d.copyActions.push_back(action);
    auto* state = static_cast<SQLP_LRSCB*>(lrscb);
    if (state && state->lccb) d.lccb.assign(state->lccb, state->lccb + state->lccbLength);
    const int answer = d.copyCalls < 8 ? d.copyAnswers[d.copyCalls] : 0;
    ++d.copyCalls;
    if (state) state->agentState = answer ? 1 : 0;
    if (ca) {
        std::memset(ca, 0, sizeof *ca);
        ca->sqlcode = answer;
    }
    return answer;
}

class Database : public ::testing::Test {
protected:
    void SetUp() override {
        doubles() = Doubles{};
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(&pendingDouble);
        hooks_.sqludcpy = reinterpret_cast<void*>(&copyDouble);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
        ASSERT_EQ(harness_->openCode(), 0);
    }
    void TearDown() override {
        harness_.reset();
        kvtDatautilRegister(nullptr);
        sqluRfwdSetEngine(nullptr);
    }
    // Reopens the database with LOGRETAIN on and the doubles registered.
    void recoverable(bool on = true, int32_t filePages = 0) {
        harness_.reset();
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        const std::string cfg = folder_ + "/NODE0000/db.cfg";
        (void)kvt::inst::readConfig(cfg, kvt::inst::ConfigScope::Database, block);
        const uint16_t retain = on ? 1 : 0;
        ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &retain, sizeof retain), 0);
        if (filePages) {
            ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGFILSIZ, &filePages, sizeof filePages), 0);
        }
        ASSERT_EQ(kvt::inst::writeConfig(cfg, block), 0);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
        ASSERT_EQ(harness_->openCode(), 0);
        kvtDatautilRegister(&hooks_);
    }
    SQLB_GLOBALS* globals() { return harness_->database().globals; }
    std::string dbFolder() const { return folder_ + "/NODE0000"; }
    std::string historyText() const {
        std::ifstream in(dbFolder() + "/kvtrhist.asc", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Every pool as a restore leaves it: waiting for the roll-forward.
    void restoredPending() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        ASSERT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        std::vector<SQLB_STATE_ENTRY> items;
        for (uint32_t i = 0; i < count; ++i) {
            SQLB_STATE_ENTRY e{};
            e.poolId = pools[i].poolId;
            e.setStates = SQLB_POOL_ROLLFORWARD_PENDING;
            e.operation = SQLB_STATE_FORCE;
            items.push_back(e);
        }
        ASSERT_EQ(sqlbTestSetDatapoolState(globals(), items.data(), uint32_t(items.size())), 0);
    }
    uint32_t pendingPools() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0, pending = 0;
        EXPECT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        for (uint32_t i = 0; i < count; ++i) {
            SQLB_POOL_STATE s{};
            EXPECT_EQ(sqlbGetDatapoolState(globals(), &pools[i].poolId, 1, &s), 0);
            if (s.state & SQLB_POOL_ROLLFORWARD_PENDING) ++pending;
        }
        return pending;
    }
    // A committed unit with one pending entry of `kind`.
    void commitPending(uint32_t kind, const std::vector<uint8_t>& entry) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_EQ(sqlpwpen(agent, entry.data(), kind, uint32_t(entry.size())), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }

    zqtest::ScratchFolder scratch_{"rollfwd"};
    std::string folder_ = scratch_.folder("db");
    KVT_DATAUTIL_HOOKS hooks_{};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

// A request block of `count` triplets (triplet 0 the sqlca) whose triplets
// point into buffers the request owns.
struct Request {
    explicit Request(uint32_t count) : memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8), data(count) {
        block()->count = uint16_t(count);
        kvtRequestInit(block(), SQLE_REQUEST_ROLLFORWARD, uint16_t(count));
        block()->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    }
    sqle_kvtra* block() { return reinterpret_cast<sqle_kvtra*>(memory.data()); }
    void bytes(uint32_t k, const void* p, size_t n) {
        data[k].assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        block()->triplet[k] = {uint32_t(n), 0, data[k].data()};
    }
    void u16(uint32_t k, uint16_t v) { bytes(k, &v, 2); }
    void i32(uint32_t k, int32_t v) { bytes(k, &v, 4); }
    void text(uint32_t k, const std::string& t) { bytes(k, t.c_str(), t.size() + 1); }
    void room(uint32_t k, size_t n) { bytes(k, std::vector<uint8_t>(n).data(), n); }
    template <typename T>
    T* out(uint32_t k) { return reinterpret_cast<T*>(data[k].data()); }

    std::vector<uint64_t> memory;
    std::vector<std::vector<uint8_t>> data;
    sqlca ca{};
};

// A version 5 request: action, table-space flag, stop time, position.
inline std::unique_ptr<Request> version5(uint16_t action, uint16_t tableSpaces, const std::string& stop,
                                         int32_t position = -1) {
    auto r = std::make_unique<Request>(30);
    r->i32(1, 5);
    r->text(2, "SQLN");
    r->text(4, "HARNESS");
    r->u16(7, tableSpaces);
    r->text(8, stop);
    r->i32(14, position);
    r->u16(15, action);
    r->text(16, "");
    r->room(21, 4);
    r->room(22, sizeof(sqlurf_info));
    return r;
}

inline std::vector<std::string> tokens(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace rfwdtest
