// Test support of the log and the units of work: a data-manager database
// with its log open, the datautil hooks played by a recording table (each
// call a line, kept in memory and appended to a file, so that what a child
// process ran before it was killed is known), and a child process that
// opens the database as the engine does (restart included) and runs a body.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DmTestSupport.h"
#include "cfgfile.h"
#include "sqlp.h"

namespace logtest {

using dmtest::agent;
using dmtest::Person;

// What the hooks were called with, in order.
struct Recording {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string file;          // each call appended here too ("" none)
    int commitAnswer = 0;      // what the commit callback answers
    int undoAnswer = 0;        // what the undo hooks answer

    void note(const std::string& call) {
        std::lock_guard<std::mutex> g(mutex);
        calls.push_back(call);
        if (file.empty()) return;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const std::string line = call + "\n";
        if (fd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(mutex);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> fromFile() const {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

inline Recording& recording() {
    static Recording r;
    return r;
}

inline std::string bodyText(const void* body, uint32_t length) {
    return std::string(static_cast<const char*>(body), length);
}

inline KVT_TXN_HOOKS recordingHooks() {
    KVT_TXN_HOOKS h{};
    h.commitCallback = [] {
        recording().note("commit callback");
        return recording().commitAnswer;
    };
    h.rollbackCallback = [] {
        recording().note("rollback callback");
        return 0;
    };
    h.pending = [](sqle_agent_privatecb* a, uint32_t action, void* entry, const SQLP_LSN* lsn, void* element,
                   uint32_t* out, void*) {
        uint16_t length = 0;
        std::memcpy(&length, static_cast<uint8_t*>(element) + 4, 2);
        const bool atCommit = lsn && std::any_of(lsn->bytes, lsn->bytes + 6, [](uint8_t b) { return b != 0; });
        recording().note("pending " + std::to_string(action) + " " + bodyText(entry, length) + " mode " +
                         std::to_string(sqlpRecMode(a)) + (atCommit ? "" : " without LSN"));
        *out = 0;
        return 0;
    };
    h.redoLoadStart = [](sqle_agent_privatecb*, const void* body, uint32_t length, const SQLP_LSN*, void*) {
        recording().note("redo 74 " + bodyText(body, length));
        return 0;
    };
    h.undoLoadStart = [](sqle_agent_privatecb*, const void* body, uint32_t length, const SQLP_LSN*, void*) {
        recording().note("undo 74 " + bodyText(body, length));
        return recording().undoAnswer;
    };
    h.redoQuiesce = [](sqle_agent_privatecb*, const void* body, uint32_t length, const SQLP_LSN*, void*) {
        recording().note("redo 80 " + bodyText(body, length));
        return 0;
    };
    h.redoBackup = [](sqle_agent_privatecb*, const void* body, uint32_t length, const SQLP_LSN*, void*) {
        recording().note("redo 79 " + bodyText(body, length));
        return 0;
    };
    h.redoArchive = [](sqle_agent_privatecb*, const void* body, uint32_t length, const SQLP_LSN*, void*) {
        recording().note("redo 105 " + bodyText(body, length));
        return 0;
    };
    h.undoLoadLoc = [](sqle_agent_privatecb*, const void* body) {
        recording().note("undo 107 " + bodyText(body, 4));
        return recording().undoAnswer;
    };
    return h;
}

// The runs of a pending entry ("pending <kind> <entry>") that a crash test
// counts against its unit: once when the unit committed, else never. A
// crash between the entry's end and its done mark reaching the disk (killed
// at the mark's write or flush) runs it again at restart, in mode 1: that
// pair counts as its one run.
inline size_t pendingRuns(const std::vector<std::string>& calls, const std::string& entry,
                          const std::string& killPoint) {
    const size_t ran = size_t(std::count_if(calls.begin(), calls.end(),
                                            [&](const std::string& c) { return c.rfind(entry, 0) == 0; }));
    const bool markLost = ran == 2 && (killPoint == "log.write" || killPoint == "log.flush") &&
                          std::count(calls.begin(), calls.end(), entry + " mode 0") == 1 &&
                          std::count(calls.begin(), calls.end(), entry + " mode 1") == 1;
    return markLost ? 1 : ran;
}

// A data-manager database of the test's with its log open and the recording hooks.
class LogTest : public dmtest::DmTest {
protected:
    void SetUp() override {
        recording().taken();
        recording().file.clear();
        recording().commitAnswer = recording().undoAnswer = 0;
        const KVT_TXN_HOOKS h = recordingHooks();
        kvtTxnSetHooks(&h);
        kvtTxnSetEndCallback(
            [](void*, sqle_agent_privatecb*, int committed) { recording().note("end " + std::to_string(committed)); },
            nullptr);
        DmTest::SetUp();
        if (const int32_t pages = logFilePages(); pages || logRetain()) {
            kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
            if (pages) {
                ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGFILSIZ, &pages, sizeof pages), 0);
            }
            const uint16_t retain = logRetain() ? 1 : 0;
            ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &retain, sizeof retain), 0);
            ASSERT_EQ(kvt::inst::writeConfig(dbFolder_ + "/db.cfg", block), 0);
        }
        ASSERT_EQ(kvtLogOpen(dm_), 0);
        logOpen_ = true;
    }
    void TearDown() override {
        if (logOpen_) {
            EXPECT_EQ(kvtLogClose(dm_), 0);
        }
        logOpen_ = false;
        DmTest::TearDown();
        kvtTxnSetHooks(nullptr);
        kvtTxnSetEndCallback(nullptr, nullptr);
    }
    // LOGFILSIZ and LOGRETAIN of the test's db.cfg (0 and false: none written, the defaults).
    virtual int32_t logFilePages() { return 0; }
    virtual bool logRetain() { return false; }
    // Closes everything (the log first) and opens it again as the engine
    // does: the page store, the data manager, the log (restart when it was
    // not closed consistent), then the tables.
    void restartAll(int expectLog = 0) {
        if (logOpen_) {
            EXPECT_EQ(kvtLogClose(dm_), 0);
        }
        logOpen_ = false;
        closeDm();
        ASSERT_EQ(reopen(), 0);
        openDm();
        ASSERT_EQ(kvtLogOpen(dm_), expectLog);
        logOpen_ = expectLog == 0;
        if (!logOpen_) return;
        for (dmtest::RowTable& t : tables_) ASSERT_EQ(sqldTableOpen(dm_, &t.tcb), 0);
    }
    // Runs `body` in a child process that opens the database with its log
    // (restarting it); the test's own handles are closed first and opened
    // again (with a restart) afterwards. Answers the child's status.
    // `beforeOpen` (may be empty) runs in the child before the database opens.
    int inLoggedChild(const std::function<int(SQLD_DATABASE*)>& body, int expectLog = 0,
                      const std::function<void()>& beforeOpen = {}) {
        closeAll();
        const int status = childOverClosedDatabase(body, beforeOpen);
        openAll(expectLog);
        return status;
    }
    // The child alone: the test's handles must be closed (closeAll) and stay so.
    int childOverClosedDatabase(const std::function<int(SQLD_DATABASE*)>& body,
                                const std::function<void()>& beforeOpen = {}) {
        return zqtest::inChild([&] {
            if (beforeOpen) beforeOpen();
            SQLB_GLOBALS* g = nullptr;
            SQLD_DATABASE* d = nullptr;
            if (kvtStorageOpen(dbFolder_.c_str(), &g) || sqldOpenDatabase(dbFolder_.c_str(), g, &d) ||
                sqldInitAgent(agent(0), d))
                return 101;
            if (kvtLogOpen(d)) return 103;
            for (dmtest::RowTable& t : tables_)
                if (sqldTableOpen(d, &t.tcb)) return 102;
            return body(d);
        });
    }
    void closeAll() {
        if (logOpen_) {
            EXPECT_EQ(kvtLogClose(dm_), 0);
        }
        logOpen_ = false;
        closeDm();
        closeDatabase();
    }
    void openAll(int expectLog = 0) {
        EXPECT_EQ(reopen(), 0);
        openDm();
        EXPECT_EQ(kvtLogOpen(dm_), expectLog);
        logOpen_ = expectLog == 0;
        if (!logOpen_) return;
        for (dmtest::RowTable& t : tables_) {
            EXPECT_EQ(sqldTableOpen(dm_, &t.tcb), 0);
        }
    }
    // The people of a scan, in row-id order, as "id:name".
    std::vector<std::string> people(dmtest::RowTable& t) {
        std::vector<std::string> out;
        for (const auto& [rid, p] : scanAll(t)) out.push_back(std::to_string(p.id) + ":" + p.name);
        std::sort(out.begin(), out.end());
        return out;
    }
    int insert(dmtest::RowTable& t, int32_t id, const std::string& name, int who = 0, uint32_t* rid = nullptr) {
        dmtest::Values v;
        v.integer(0, id).varchar(1, name);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t got = 0;
        const int rc = sqldRowInsert(agent(who), &t.tcb, p.data(), uint32_t(p.size()), &got);
        if (rid) *rid = got;
        return rc;
    }
    static int writeRecord(int who, uint32_t kind, const std::string& body, SQLP_LSN* lsn = nullptr) {
        SQLP_LR_PART part{0, 0, uint32_t(body.size()), body.data()};
        return sqlpWriteLR(agent(who), 1, 0, kind, 2, uint32_t(body.size()), body.empty() ? nullptr : &part,
                           uint32_t(body.size()), lsn);
    }
    static int queue(int who, uint32_t kind, const std::string& entry) {
        return sqlpwpen(agent(who), entry.data(), kind, uint32_t(entry.size()));
    }
    // The journals of units left (those removed at units' ends settled
    // first); a file kept for an agent's next unit, its head's unit id 0,
    // is none.
    std::vector<std::string> journals() const {
        if (logOpen_) {
            EXPECT_EQ(kvtLogSettleRemovals(dm_), 0);
        }
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(dbFolder_ + "/jrnl", ec))
            if (!isKeptJournal(f.path().string())) names.push_back(f.path().filename().string());
        return names;
    }
    // Whether the journal file's head is that of one kept between units.
    static bool isKeptJournal(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        char head[16] = {};
        if (!in.read(head, sizeof head)) return false;
        return std::string(head, 8) == "KVTJRNL2" && std::all_of(head + 8, head + 16, [](char c) { return c == 0; });
    }
    // Every journal file in the folder, kept ones too.
    std::vector<std::string> journalFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(dbFolder_ + "/jrnl", ec))
            names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool logOpen_ = false;
};

}  // namespace logtest
