// The update protocol through crashes: a child process makes one update of
// a control file (or saves a tree of sections, one update per message and
// its extent last) and is ended at each kill point it passes, or has each
// of its writes and syncs fail in turn; every reopen then selects one
// complete copy holding the state before the update or after it (no tree,
// or the whole tree), and a second reopen selects the same state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "ctltestfiles.h"
#include "kvtfault.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using namespace ctltest;
namespace fs = std::filesystem;

// What a reopen found.
struct Seen {
    bool opened = false;
    uint64_t lsn = 0;
    bool after = false;   // the update's state
    bool whole = false;   // the state is one of the two, unmixed
};

class LoadShadowFileCrash : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        // The state before: one consistency point of 1 row with DAT page 0x11.
        const Names names = namesIn(base().string());
        sqlulCtrlFileMgr mgr;
        mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
        const uint32_t s = kPageSize;
        ASSERT_EQ(mgr.create(1, kPool, kObject, 'I', kPageSize, 0, &s, nullptr, "in.del"), 0);
        std::vector<uint8_t> dat = page(0x11);
        const std::vector<uint8_t> block = progress(1);
        ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), nullptr, nullptr, 1, 0, block.data(), 1, 0), 0);
        mgr.close();
        mgr.term();
    }
    fs::path base() { return fs::path(scratch.folder("base")); }
    // A fresh copy of the state before, for one run.
    std::string freshCopy() {
        const fs::path run = scratch.path() / ("run" + std::to_string(++runs));
        fs::copy(base(), run, fs::copy_options::recursive);
        return run.string();
    }
    zqtest::ProgramEnd runChild(const std::string& folder, const std::string& action,
                                const std::vector<std::pair<std::string, std::string>>& env) {
        zqtest::ProgramRun run(scratch, "child" + std::to_string(runs));
        return run.wait(run.start({CTLFILE_CHILD, folder, action}, env));
    }

    Seen reopen(const std::string& folder, const std::string& action) {
        const Names names = namesIn(folder);
        sqlulCtrlFileMgr mgr;
        mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
        Seen seen;
        if (mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr) != 0) return seen;
        seen.opened = true;
        seen.lsn = ctlGet64(mgr.image(), ctlfield::lsn);
        if (action == "sections") {
            seen.whole = loadTestTree(mgr, &seen.after);
        } else if (action == "loadparms") {
            seen.whole = loadLoadParms(mgr, &seen.after);
        } else if (action == "cp") {
            const uint32_t rows = rowsRead(mgr.image());
            std::vector<uint8_t> dat(kPageSize);
            const bool read = mgr.readDatPage0(dat.data(), kPageSize) == 0;
            seen.after = rows == 2;
            seen.whole = read && (rows == 1 || rows == 2) && dat == page(rows == 2 ? 0x22 : 0x11);
        } else {
            const uint32_t smps = ctlGet32(mgr.image(), ctlfield::smpCount);
            seen.after = smps == 1;
            // The slot and its image, read without the hand-back (which writes).
            if (mgr.loadCtrlSMPs() == 0 && mgr.apgMgr()->holderCount() == smps) {
                if (smps == 0) {
                    seen.whole = true;
                } else {
                    const uint8_t* smp = mgr.apgMgr()->holderSmp(0);
                    std::vector<uint8_t> back(kPageSize);
                    sqlulCtlJob job{.operation = SQLUL_CTL_OP_READ, .kind = SQLUL_CTL_APG, .origin = 0,
                                    .offset = ctlSmpOwnOffset(smp) + 512, .buffer = back.data(), .length = kPageSize,
                                    .transferred = 0};
                    seen.whole = ctlSmpSlot(smp, 0) == SQLUL_SMP_RESTART && mgr.ctlFile()->readJob(&job) == 0 &&
                                 back == page(0x66, 20, 3, 2);
                }
            }
        }
        mgr.close();
        mgr.term();
        return seen;
    }
    // Two reopens agree and find one whole state.
    void expectConsistent(const std::string& folder, const std::string& action, const std::string& what) {
        const Seen first = reopen(folder, action), second = reopen(folder, action);
        EXPECT_TRUE(first.opened) << what;
        EXPECT_TRUE(first.whole) << what;
        EXPECT_TRUE(second.whole) << what;
        // Reading sections back is an update of its own, which moves the LSN on.
        if (action != "sections" && action != "loadparms") {
            EXPECT_EQ(first.lsn, second.lsn) << what;
        }
        EXPECT_EQ(first.after, second.after) << what;
        if (first.after) ++afterStates;
        else ++beforeStates;
    }

    // The kill points the update passes, in order, with their counts.
    std::vector<std::pair<std::string, unsigned>> traceOf(const std::string& action) {
        const std::string folder = freshCopy(), trace = scratch.file("trace" + std::to_string(runs));
        const zqtest::ProgramEnd end = runChild(folder, action, {{"KVT_KILLPOINT_TRACE", trace}});
        EXPECT_EQ(end.status, 0) << end.err;
        std::vector<std::pair<std::string, unsigned>> points;
        std::ifstream in(trace);
        std::string name;
        unsigned count = 0;
        while (in >> name >> count)
            if (name.rfind("ctlfile.", 0) == 0) points.emplace_back(name, count);
        return points;
    }

    void crashAtEveryPoint(const std::string& action) {
        const auto points = traceOf(action);
        ASSERT_GE(points.size(), 5u);
        EXPECT_EQ(points.front().first, "ctlfile.target");
        EXPECT_EQ(points.back().first, "ctlfile.invalidate");
        for (const auto& [name, count] : points) {
            const std::string folder = freshCopy(), what = name + ":" + std::to_string(count);
            const zqtest::ProgramEnd end = runChild(folder, action, {{"KVT_KILLPOINT", what}});
            EXPECT_EQ(end.status, KVT_KILLPOINT_STATUS) << what << end.err;
            expectConsistent(folder, action, what);
        }
        EXPECT_GT(beforeStates, 0);  // the target point
        EXPECT_GT(afterStates, 0);   // from the header on
    }

    void failEveryWriteAndSync(const std::string& action) {
        for (const char* how : {"write:%u:short", "write:%u:eio", "write:%u:enospc", "fsync:%u"}) {
            bool reachedEnd = false;
            for (unsigned n = 1; n <= 60 && !reachedEnd; ++n) {
                char fault[32];
                snprintf(fault, sizeof fault, how, n);
                const std::string folder = freshCopy();
                const zqtest::ProgramEnd end = runChild(folder, action, {{"KVT_FAULT", fault}});
                ASSERT_TRUE(end.status == 0 || end.status == 2) << fault << end.err;
                reachedEnd = end.status == 0;  // the fault came after the last write
                expectConsistent(folder, action, fault);
            }
            EXPECT_TRUE(reachedEnd) << how;
        }
    }

    // The creation of a control file in an empty folder, ended at each kill
    // point of its commit or with each sync failing in turn: every reopen
    // finds no valid copy (the load never started) or the new file whole,
    // and a second reopen finds the same.
    std::string emptyFolder() { return scratch.folder("new" + std::to_string(++runs)); }
    void expectNoneOrNew(const std::string& folder, bool madeWhole, const std::string& what) {
        uint64_t lsn[2] = {};
        bool opened[2] = {};
        for (int i = 0; i < 2; ++i) {
            const Names names = namesIn(folder);
            sqlulCtrlFileMgr mgr;
            mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
            opened[i] = mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr) == 0;
            if (opened[i]) {
                lsn[i] = ctlGet64(mgr.image(), ctlfield::lsn);
                EXPECT_EQ(rowsRead(mgr.image()), 0u) << what;
                EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::smpCount), 0u) << what;
            }
            mgr.close();
            mgr.term();
        }
        EXPECT_EQ(opened[0], opened[1]) << what;
        EXPECT_EQ(lsn[0], lsn[1]) << what;
        if (madeWhole) EXPECT_TRUE(opened[0]) << what;
        if (opened[0]) ++afterStates;
        else ++beforeStates;
    }

    zqtest::ScratchFolder scratch{"ctlcrash"};
    int runs = 0;
    int beforeStates = 0, afterStates = 0;
};

TEST_F(LoadShadowFileCrash, AConsistencyPointEndedAtEachKillPoint) { crashAtEveryPoint("cp"); }

TEST_F(LoadShadowFileCrash, ASavedAllocationPageEndedAtEachKillPoint) { crashAtEveryPoint("apg"); }

TEST_F(LoadShadowFileCrash, ASectionTreeSavedEndedAtEachKillPoint) { crashAtEveryPoint("sections"); }

TEST_F(LoadShadowFileCrash, AConsistencyPointWithEachWriteAndSyncFailing) { failEveryWriteAndSync("cp"); }

TEST_F(LoadShadowFileCrash, ASavedAllocationPageWithEachWriteAndSyncFailing) { failEveryWriteAndSync("apg"); }

TEST_F(LoadShadowFileCrash, ASectionTreeSavedWithEachWriteAndSyncFailing) { failEveryWriteAndSync("sections"); }

TEST_F(LoadShadowFileCrash, LoadParmsSavedEndedAtEachKillPoint) { crashAtEveryPoint("loadparms"); }

TEST_F(LoadShadowFileCrash, LoadParmsSavedWithEachWriteAndSyncFailing) { failEveryWriteAndSync("loadparms"); }

TEST_F(LoadShadowFileCrash, ACreationEndedAtEachKillPointLeavesNoFileOrTheNewOneWhole) {
    const std::string traced = emptyFolder(), trace = scratch.file("createtrace");
    const zqtest::ProgramEnd made = runChild(traced, "create", {{"KVT_KILLPOINT_TRACE", trace}});
    ASSERT_EQ(made.status, 0) << made.err;
    expectNoneOrNew(traced, true, "no kill");
    std::vector<std::pair<std::string, unsigned>> points;
    std::ifstream in(trace);
    std::string name;
    unsigned count = 0;
    while (in >> name >> count)
        if (name.rfind("ctlfile.", 0) == 0) points.emplace_back(name, count);
    ASSERT_GE(points.size(), 3u);
    for (const auto& [point, n] : points) {
        const std::string folder = emptyFolder(), what = point + ":" + std::to_string(n);
        const zqtest::ProgramEnd end = runChild(folder, "create", {{"KVT_KILLPOINT", what}});
        EXPECT_EQ(end.status, KVT_KILLPOINT_STATUS) << what << end.err;
        // From the target's header on, the new file stands.
        expectNoneOrNew(folder, point != "ctlfile.target", what);
    }
    EXPECT_GT(beforeStates, 0);
}

TEST_F(LoadShadowFileCrash, ACreationWithEachWriteAndSyncFailingLeavesNoFileOrTheNewOneWhole) {
    for (const char* how : {"write:%u:eio", "write:%u:enospc", "fsync:%u"}) {
        bool reachedEnd = false;
        for (unsigned n = 1; n <= 60 && !reachedEnd; ++n) {
            char fault[32];
            snprintf(fault, sizeof fault, how, n);
            const std::string folder = emptyFolder();
            const zqtest::ProgramEnd end = runChild(folder, "create", {{"KVT_FAULT", fault}});
            ASSERT_TRUE(end.status == 0 || end.status == 2) << fault << end.err;
            reachedEnd = end.status == 0;
            expectNoneOrNew(folder, reachedEnd, fault);
        }
        EXPECT_TRUE(reachedEnd) << how;
    }
    EXPECT_GT(beforeStates, 0);
}

}  // namespace
