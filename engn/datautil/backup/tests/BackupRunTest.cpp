// The backup agent's run (`ctest -R 'BackupRun|BackupAgentLoop|HistoryEntries'`):
// real backups of a page-store database on a harness agent through
// sqlubcka, with the buffer manipulators on subagents and the media
// controllers as EDUs writing image folders; the images are read back by
// kvtimg. A failed backup leaves no image file, no empty image folder level
// and no table space in BACKUP_IN_PROGRESS.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "backuptestblock.h"
#include "boundedwait.h"
#include "historyentries.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "readerrig.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSpaces =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

// One call of the agent: its outputs.
struct Call {
    uint32_t reply = 0;
    int32_t status = -1;
    sqlca ca{};
    char timestamp[15] = {};
    char agentId[33] = {};
    uint32_t sizeMB = 0;
};

class BackupRun : public readtest::Database {
protected:
    void SetUp() override {
        Database::SetUp();
        ddl(kSpaces);
        rows("APP.T", 1200);
        rows("APP.D", 1500);
        open();
    }
    // A request for `sessions` image folders target0 .. of the scratch folder.
    struct Request {
        SQLU_BAPP_CB app;
        sqlu_media_list media{};
        std::vector<sqlu_media_entry> local;
        std::vector<sqlu_tablespace_entry> names;
        sqlu_tablespace_bkrst_list list{};
        int32_t parallelism = 1;
    };
    Request request(int sessions, const std::string& under) {
        Request r;
        std::memcpy(r.app.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.app.dbAlias, sizeof r.app.dbAlias, "SAMPLE");
        r.app.bufferPages = 16;
        r.app.bufferCount = 4;
        r.local.resize(size_t(sessions));
        for (int i = 0; i < sessions; ++i) {
            const std::string folder = under + "/target" + std::to_string(i);
            fs::create_directories(folder);
            std::snprintf(r.local[size_t(i)].media_entry, 216, "%s", folder.c_str());
        }
        r.media.media_type = 'L';
        r.media.sessions = sessions;
        r.media.target.media = r.local.data();
        return r;
    }
    Call call(Request& r, int32_t action) {
        Call c;
        r.app.callerAction = action;
        harness_->run([&](sqle_agent_privatecb*) {
            c.status = 0;
            c.reply = sqlubcka(action, c.timestamp, c.agentId, r.parallelism, &c.sizeMB, &c.status, &r.app,
                               r.app.backupType == 3 ? &r.list : nullptr, &r.media, 1, &c.ca);
        });
        return c;
    }
    // The image files under a folder.
    static std::vector<std::string> imageFiles(const std::string& folder) {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& f : fs::recursive_directory_iterator(folder))
            if (f.is_regular_file()) out.push_back(f.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool anyFolderBelow(const std::string& folder) {
        for (const auto& f : fs::directory_iterator(folder))
            if (f.is_directory()) return true;
        return false;
    }
    std::set<uint16_t> inProgress() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        EXPECT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        std::set<uint16_t> on;
        for (uint32_t i = 0; i < count; ++i)
            if (pools[i].state & SQLB_POOL_BACKUP_IN_PROGRESS) on.insert(pools[i].poolId);
        return on;
    }
    // The history's backup entries: their object parts and locations.
    std::vector<std::pair<std::string, std::string>> backupEntries(char operation = 'B') {
        return readtest::historyEntries(folder_, operation);
    }
};

TEST_F(BackupRun, AnOfflineBackupToImageFoldersWritesImagesKvtimgVerifies) {
    for (int sessions : {1, 3}) {
        SCOPED_TRACE(sessions);
        const std::string under = scratch_.file("s" + std::to_string(sessions));
        Request r = request(sessions, under);
        r.parallelism = sessions == 3 ? 3 : 1;
        const Call c = call(r, SQLUB_ACTION_START);
        ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
        EXPECT_EQ(c.status, SQLUB_COMPLETED);
        EXPECT_EQ(c.reply & SQLUB_REPLY_ENDED, SQLUB_REPLY_ENDED);
        EXPECT_EQ(c.reply & SQLUB_REPLY_CONDITION, 0u);
        EXPECT_EQ(std::strlen(c.timestamp), 14u);
        EXPECT_NE(c.agentId[0], 0);
        std::vector<std::string> files;
        for (int s = 0; s < sessions; ++s) {
            const auto f = imageFiles(under + "/target" + std::to_string(s));
            files.insert(files.end(), f.begin(), f.end());
        }
        ASSERT_EQ(files.size(), size_t(sessions));
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), files.begin(), files.end());
        const zqtest::ProgramEnd verify = kvtimg(args);
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        EXPECT_TRUE(inProgress().empty());
    }
    const auto entries = backupEntries();
    EXPECT_EQ(entries.size(), 4u) << "one entry per session";
    for (const auto& [part, rest] : entries) {
        EXPECT_EQ(part.size(), 17u) << part;
        EXPECT_NE(rest.find("KVT BACKUP SAMPLE OFFLINE|F"), std::string::npos) << rest;
    }
}

TEST_F(BackupRun, ASecondStartWhileOneIsPausedIsRefusedAndTerminateRemovesTheImage) {
    const std::string under = scratch_.file("paused");
    Request r = request(1, under);
    const Call paused = call(r, SQLUB_ACTION_PARM_PAUSE);
    ASSERT_EQ(paused.ca.sqlcode, 0) << backuptest::tokens(paused.ca)[0];
    EXPECT_EQ(paused.status, SQLUB_PAUSED);
    EXPECT_EQ(paused.reply & SQLUB_REPLY_ENDED, 0u);
    Request other = request(1, scratch_.file("other"));
    const Call second = call(other, SQLUB_ACTION_START);
    EXPECT_EQ(second.ca.sqlcode, SQLUB_LATCH_BUSY);
    const Call ended = call(r, SQLUB_ACTION_TERMINATE);
    EXPECT_EQ(ended.ca.sqlcode, SQLUB_TERMINATED);
    EXPECT_EQ(ended.status, SQLUB_FAILED);
    EXPECT_TRUE(imageFiles(under).empty());
    EXPECT_FALSE(anyFolderBelow(under + "/target0")) << "no empty image folder level";
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(backupEntries().empty());
    // The latch is free again: a backup of the database runs.
    Request again = request(1, scratch_.file("again"));
    EXPECT_EQ(call(again, SQLUB_ACTION_START).ca.sqlcode, 0);
}

TEST_F(BackupRun, ContinueAfterTheParameterPauseCarriesTheBackupOn) {
    const std::string under = scratch_.file("cont");
    Request r = request(1, under);
    ASSERT_EQ(call(r, SQLUB_ACTION_PARM_PAUSE).status, SQLUB_PAUSED);
    const Call c = call(r, SQLUB_ACTION_CONTINUE);
    ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
    EXPECT_EQ(c.status, SQLUB_COMPLETED);
    const auto files = imageFiles(under);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(kvtimg({"verify", files[0]}).status, 0);
}

}  // namespace

namespace {

class BackupAgentLoop : public BackupRun {};

TEST_F(BackupAgentLoop, ACheckOfTheParametersAlonePassesAndLeavesNothing) {
    const std::string under = scratch_.file("check");
    Request r = request(2, under);
    const Call c = call(r, SQLUB_ACTION_PARM_CHECK);
    ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
    EXPECT_EQ(c.status, SQLUB_COMPLETED);
    EXPECT_EQ(c.reply & SQLUB_REPLY_ENDED, 0u) << "a check does not end a backup";
    EXPECT_TRUE(imageFiles(under).empty());
    EXPECT_TRUE(backupEntries().empty()) << "no history";
    EXPECT_TRUE(inProgress().empty());
}

// The liveness check after the idle rounds: a media controller writes its
// end and posts its end signal, and may do both between the agent's last
// look at its queue and the check. Its end waiting in the queue is no
// death; with the queue empty it went without a word.
TEST_F(BackupAgentLoop, AControllerWhoseEndWaitsInTheQueueHasNotDied) {
    backuptest::Block b('L', 1);
    ASSERT_NE(b.cb, nullptr);
    SQLU_BAGT_CB* cb = b.cb;
    ASSERT_EQ(sqluCreateQueueSet(cb->eduList, cb->bufManCount, 1, kvtEduCurrentId()), 0);
    sqlubRunState run;
    run.edus.resize(cb->eduCount);
    cb->run = &run;
    const uint32_t bm = 3, mc = 3 + cb->bufManCount;
    for (uint32_t i : {bm, mc}) {
        cb->eduList[i].alive = 1;
        cb->eduList[i].eduId = 7000 + i;
        ASSERT_EQ(sqluEduSignalsInit(&cb->eduList[i].signals), 0);
        sqluEduPostStarted(&cb->eduList[i].signals);
    }
    run.edus[bm].terminated = 1;  // told to terminate: its end is expected
    run.edus[mc].running = 1;
    EXPECT_FALSE(sqlubEDUDied(cb)) << "the controller is still running";
    SQLU_END_MSG end{};
    ASSERT_EQ(sqluSendCtlMsg(&cb->eduList[0].queue.handle, &end.head, sqluKind::SQLU_END_OF_BACKUP_MSG, 1,
                             cb->eduList[mc].eduId, nullptr),
              0);
    sqluEduPostEnded(&cb->eduList[mc].signals);
    EXPECT_FALSE(sqlubEDUDied(cb)) << "its end waits to be read";
    SQLU_END_MSG read{};
    read.head.length = sizeof read;
    ASSERT_EQ(sqluReadMsg(&cb->eduList[0].queue.handle, &read.head, 2, 0, nullptr), 0);
    EXPECT_TRUE(sqlubEDUDied(cb)) << "gone, and nothing of it in the queue";
    for (uint32_t i : {bm, mc}) sqluEduSignalsTerm(&cb->eduList[i].signals);
    sqluDestroyQueueSet(cb->eduList, cb->eduCount);
    cb->run = nullptr;
}

TEST_F(BackupAgentLoop, FourPipesWithThreeBuffersAreRefusedBeforeAnyData) {
    const std::string under = scratch_.file("pipes");
    fs::create_directories(under);
    Request r = request(4, under);
    for (int i = 0; i < 4; ++i) {
        const std::string fifo = under + "/pipe" + std::to_string(i);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::snprintf(r.local[size_t(i)].media_entry, 216, "%s", fifo.c_str());
    }
    r.app.bufferCount = 3;
    const Call c = call(r, SQLUB_ACTION_START);
    EXPECT_EQ(c.ca.sqlcode, SQLUB_BAD_PARAMETER);
    EXPECT_EQ(backuptest::tokens(c.ca)[0], "buffer_num");
    EXPECT_EQ(c.status, SQLUB_FAILED);
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(backupEntries().empty());
}

}  // namespace

namespace {

class BackupRunVendor : public BackupRun {
protected:
    // A request to the test vendor library ('O'), its objects in `store`.
    Request vendor(int sessions, const std::string& store, const std::string& faults = "") {
        Request r = request(1, scratch_.file("unused"));
        r.media.media_type = 'O';
        r.media.sessions = sessions;
        entries_.assign(size_t(sessions) * 520, 0);
        for (int s = 0; s < sessions; ++s)
            std::snprintf(reinterpret_cast<char*>(entries_.data()) + s * 520 + 4, 256, "%s", TEST_VENDOR_LIBRARY);
        r.media.target.other = entries_.data();
        options_ = "dir=" + store + (faults.empty() ? "" : ";fault=" + faults);
        r.app.vendorOptions = options_.c_str();
        r.app.vendorOptionsLength = uint32_t(options_.size() + 1);
        return r;
    }
    static std::vector<std::string> objects(const std::string& store) {
        std::vector<std::string> out;
        if (!fs::exists(store)) return out;
        for (const auto& f : fs::directory_iterator(store))
            if (f.path().filename() != "calls.log") out.push_back(f.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<uint8_t> entries_;
    std::string options_;
};

TEST_F(BackupRunVendor, ABackupToTheVendorLibraryWritesOneObjectPerSessionAndAFailedOneLeavesNone) {
    for (int sessions : {1, 3}) {
        SCOPED_TRACE(sessions);
        const std::string store = scratch_.file("store" + std::to_string(sessions));
        Request r = vendor(sessions, store);
        r.parallelism = sessions;
        const Call c = call(r, SQLUB_ACTION_START);
        ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
        const auto files = objects(store);
        ASSERT_EQ(files.size(), size_t(sessions));
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), files.begin(), files.end());
        const zqtest::ProgramEnd verify = kvtimg(args);
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    }
    const std::string store = scratch_.file("failing");
    Request r = vendor(2, store, "rc:sqluvput:30");
    const Call c = call(r, SQLUB_ACTION_START);
    EXPECT_LT(c.ca.sqlcode, 0);
    EXPECT_EQ(c.status, SQLUB_FAILED);
    EXPECT_TRUE(objects(store).empty()) << "the failed image's objects are deleted";
    std::ifstream calls(store + "/calls.log");
    const std::string log{std::istreambuf_iterator<char>(calls), std::istreambuf_iterator<char>()};
    EXPECT_NE(log.find("sqluvdel"), std::string::npos) << "through the library's delete";
    EXPECT_TRUE(inProgress().empty());
    const auto entries = backupEntries();
    EXPECT_EQ(entries.size(), 4u) << "the entries of the two backups that succeeded only";
}

}  // namespace

namespace {

TEST_F(BackupRun, CompressedBackupsThroughThePlugInWithOneAndThreeThreadsVerify) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
    for (int parallelism : {1, 3}) {
        SCOPED_TRACE(parallelism);
        const std::string under = scratch_.file("z" + std::to_string(parallelism));
        Request r = request(1, under);
        r.app.compress = 1;
        r.parallelism = parallelism;
        r.app.bufferCount = 6;
        const Call c = call(r, SQLUB_ACTION_START);
        ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
        const auto files = imageFiles(under);
        ASSERT_EQ(files.size(), 1u);
        const zqtest::ProgramEnd verify = kvtimg({"verify", files[0]});
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    }
}

TEST_F(BackupRun, ABackupToAFifoReadByAThreadIsAWholeImage) {
    const std::string fifo = scratch_.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string copy = scratch_.file("fromfifo.img");
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    });
    Request r = request(1, scratch_.file("unused"));
    std::snprintf(r.local[0].media_entry, 216, "%s", fifo.c_str());
    const Call c = call(r, SQLUB_ACTION_START);
    if (c.ca.sqlcode != 0) {
        // The reader still waits for a writer: one that opens and ends it.
        std::ofstream(fifo, std::ios::binary).close();
    }
    reader.join();
    ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
    const zqtest::ProgramEnd verify = kvtimg({"verify", copy});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    const auto entries = backupEntries();
    ASSERT_EQ(entries.size(), 1u);
}

}  // namespace

namespace {

// A full disk at the Nth file write of the process, for N over the writes
// of a backup: each backup that fails leaves no image file, no empty image
// folder level, no table space in BACKUP_IN_PROGRESS and no history entry;
// one that succeeds has its entry; the next backup runs.
TEST_F(BackupRun, AFullDiskAtEachWriteLeavesNothingOfTheFailedBackup) {
    // Whether the history holds an entry of the backup of this time stamp
    // (the automatic prune keeps the count of entries bounded).
    const auto recorded = [&](const char* stamp) {
        for (const auto& [part, rest] : backupEntries())
            if (stamp[0] && part.compare(0, 14, stamp) == 0) return true;
        return false;
    };
    int failures = 0;
    std::string seen;
    // Every write near the end (the end data, the tail, the history and
    // its commit), a few before.
    std::vector<int> points{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 24, 32};
    for (int n = 36; n <= 72; n += 2) points.push_back(n);
    for (int n : {96, 128, 256}) points.push_back(n);
    for (int n : points) {
        SCOPED_TRACE(n);
        const std::string under = scratch_.file("full" + std::to_string(n));
        Request r = request(1, under);
        ASSERT_EQ(kvtFaultSet(("write:" + std::to_string(n) + ":enospc").c_str()), 0);
        const Call c = call(r, SQLUB_ACTION_NO_INTERRUPT);
        kvtFaultReset();
        seen += std::to_string(n) + ":" + std::to_string(c.ca.sqlcode) + " ";
        EXPECT_TRUE(inProgress().empty());
        EXPECT_EQ(harness_->application().utilityBlock, nullptr);
        if (c.status == SQLUB_COMPLETED) {
            EXPECT_TRUE(recorded(c.timestamp)) << c.timestamp;
            EXPECT_EQ(imageFiles(under).size(), 1u);
            continue;
        }
        ++failures;
        EXPECT_EQ(c.status, SQLUB_FAILED);
        EXPECT_LT(c.ca.sqlcode, 0);
        EXPECT_TRUE(imageFiles(under).empty());
        EXPECT_FALSE(anyFolderBelow(under + "/target0")) << "no empty image folder level";
        EXPECT_FALSE(recorded(c.timestamp)) << c.ca.sqlcode;
    }
    EXPECT_GT(failures, 3) << seen;
    Request again = request(1, scratch_.file("after"));
    EXPECT_EQ(call(again, SQLUB_ACTION_START).status, SQLUB_COMPLETED);
}

}  // namespace

namespace {

class HistoryEntries : public BackupRun {
protected:
    // The tracking bits of every table space of the backup.
    std::set<uint32_t> trackingBits() {
        std::set<uint32_t> bits;
        for (const char* name : {"SMS1", "DMS1"}) {
            SQLB_POOL_INFO info{};
            EXPECT_EQ(sqlbQryPool(globals(), poolId(name), &info), 0);
            bits.insert(info.flags & SQLB_TRACK_MASK);
        }
        return bits;
    }
};

TEST_F(HistoryEntries, AFullThenAnIncrementalOnlineBackupFinishTheirTableSpacesAndRecordTheirTypes) {
    Request full = request(1, scratch_.file("full"));
    full.app.online = 1;
    const Call f = call(full, SQLUB_ACTION_START);
    ASSERT_EQ(f.ca.sqlcode, 0) << backuptest::tokens(f.ca)[0];
    EXPECT_EQ(trackingBits(), (std::set<uint32_t>{0})) << "after a full backup";
    // A change between the two: a page of the SMS table written again.
    harness_->run([&](sqle_agent_privatecb*) { stamp(poolId("SMS1"), 1, 0, 0, nextLsn()); });
    Request incremental = request(1, scratch_.file("incr"));
    incremental.app.online = 1;
    incremental.app.incremental = 0x10;
    const Call i = call(incremental, SQLUB_ACTION_START);
    ASSERT_EQ(i.ca.sqlcode, 0) << backuptest::tokens(i.ca)[0];
    SQLB_POOL_INFO changed{}, untouched{};
    ASSERT_EQ(sqlbQryPool(globals(), poolId("SMS1"), &changed), 0);
    ASSERT_EQ(sqlbQryPool(globals(), poolId("DMS1"), &untouched), 0);
    EXPECT_EQ(changed.flags & SQLB_TRACK_MASK, 0x80u) << "read by the incremental backup";
    EXPECT_EQ(untouched.flags & SQLB_TRACK_MASK, 0u) << "unchanged since the full backup: skipped";
    const auto entries = backupEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].second.find("KVT BACKUP SAMPLE ONLINE|N"), std::string::npos) << entries[0].second;
    EXPECT_NE(entries[1].second.find("KVT BACKUP SAMPLE ONLINE|O"), std::string::npos) << entries[1].second;
    // The location of a session to a folder: the folder and the image's levels.
    EXPECT_NE(entries[0].second.find(scratch_.file("full") + "/target0/SAMPLE.0/"), std::string::npos)
        << entries[0].second;
}

TEST_F(HistoryEntries, TheCommentsAndOperationTypesOfEveryKind) {
    struct Case {
        int32_t restore, online;
        uint32_t mode;
        int32_t withRf;
        const char* comment;
        char type;
    } cases[] = {
        {0, 1, 0, 0, "KVT BACKUP SAMPLE ONLINE", 'N'},   {0, 1, 0x10, 0, "KVT BACKUP SAMPLE ONLINE", 'O'},
        {0, 1, 0x30, 0, "KVT BACKUP SAMPLE ONLINE", 'E'}, {0, 0, 0, 0, "KVT BACKUP SAMPLE OFFLINE", 'F'},
        {0, 0, 0x10, 0, "KVT BACKUP SAMPLE OFFLINE", 'I'}, {0, 0, 0x30, 0, "KVT BACKUP SAMPLE OFFLINE", 'D'},
        {1, 1, 0, 1, "RESTORE SAMPLE WITH RF", 'N'},      {1, 1, 0x10, 0, "RESTORE SAMPLE NO RF INCR", 'O'},
        {1, 0, 0, 0, "RESTORE SAMPLE NO RF", 'F'},        {1, 0, 0x10, 1, "RESTORE SAMPLE WITH RF INCR", 'I'},
        {1, 0, 0x30, 0, "RESTORE SAMPLE NO RF", 'F'},
    };
    for (const Case& c : cases) {
        std::string comment;
        char type = 0;
        sqluBuildHistoryComment(c.restore, "SAMPLE", c.online, c.mode, c.withRf, comment, type);
        EXPECT_EQ(comment, c.comment);
        EXPECT_EQ(type, c.type) << c.comment;
    }
}

TEST_F(HistoryEntries, TheSessionListKeepsItsOrderAndItsCountAndIsFreedFromItsEnd) {
    SQLU_SEQ_INFO* list = nullptr;
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(sqluLinkNextHistFileEntry(&list, nullptr, 10 + i, i), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(list->last->sequence, 13);
    std::vector<int> order;
    for (const SQLU_SEQ_INFO* n = list; n; n = n->next) order.push_back(n->mediaIndex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sqluFreeHistFileList(&list, nullptr), 0);
    EXPECT_EQ(list, nullptr);
}

}  // namespace

namespace {

class BackupAgentLoopPause : public BackupRun {
protected:
    // A backup paused by its one device's full disk (warning 2059): the Nth
    // write of the process fails, for the first N that lands on the device.
    bool pausedOnAFullDevice(Request& r, Call& c) {
        for (int n = 2; n <= 40; ++n) {
            ASSERT_EQ_RETURN(kvtFaultSet(("write:" + std::to_string(n) + ":enospc").c_str()));
            c = call(r, SQLUB_ACTION_START);
            kvtFaultReset();
            if (c.status == SQLUB_PAUSED && c.ca.sqlcode == SQLUB_DEVICE_FULL) return true;
            if (c.status == SQLUB_PAUSED) (void)call(r, SQLUB_ACTION_TERMINATE);
        }
        return false;
    }
    static void ASSERT_EQ_RETURN(int rc) { EXPECT_EQ(rc, 0); }
};

TEST_F(BackupAgentLoopPause, AFullDevicePausesTheBackupItsOnlyDeviceIsKeptAndTerminateRemovesTheImage) {
    const std::string under = scratch_.file("full");
    Request r = request(1, under);
    Call c;
    ASSERT_TRUE(pausedOnAFullDevice(r, c)) << "no write landed on the device";
    EXPECT_EQ(c.reply & SQLUB_REPLY_ENDED, 0u);
    EXPECT_NE(harness_->application().utilityBlock, nullptr) << "the conversation is held";
    // The device that paused it is the only one: it cannot be dropped.
    const Call kept = call(r, SQLUB_ACTION_DEVICE_TERMINATE);
    EXPECT_EQ(kept.ca.sqlcode, SQLUB_DEVICE_KEPT);
    EXPECT_EQ(kept.status, SQLUB_PAUSED);
    const Call ended = call(r, SQLUB_ACTION_TERMINATE);
    EXPECT_EQ(ended.ca.sqlcode, SQLUB_TERMINATED);
    EXPECT_EQ(ended.status, SQLUB_FAILED);
    EXPECT_TRUE(imageFiles(under).empty());
    EXPECT_FALSE(anyFolderBelow(under + "/target0"));
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(backupEntries().empty());
}

TEST_F(BackupAgentLoopPause, AnApplicationThatEndsWhilePausedEndsItsBackupAndHoldsNothing) {
    const std::string under = scratch_.file("left");
    Request r = request(1, under);
    ASSERT_EQ(call(r, SQLUB_ACTION_PARM_PAUSE).status, SQLUB_PAUSED);
    EXPECT_TRUE(!inProgress().empty()) << "the paused backup holds its table spaces";
    // The application's end hands the held block back with the abort action,
    // through the engine's hook table (this datautil's own route-in).
    KVT_DATAUTIL_HOOKS hooks{};
    hooks.sqlubcka_route_in = reinterpret_cast<void*>(&sqlubcka_route_in);
    kvtDatautilRegister(&hooks);
    EXPECT_EQ(harness_->endApplication(), 0);
    kvtDatautilRegister(nullptr);
    EXPECT_EQ(harness_->application().utilityBlock, nullptr);
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(imageFiles(under).empty());
    Request again = request(1, scratch_.file("again"));
    EXPECT_EQ(call(again, SQLUB_ACTION_START).status, SQLUB_COMPLETED) << "no latch left held";
}

}  // namespace

namespace {

// The restore's writers over a real backup's image: entries pruned away are
// inserted again one per session, entries there are completed and not
// doubled, and the restore entries name the image.
// The entries of a full backup go in before its automatic prune: a sync of
// the history failing at any point either fails the writer with no entry
// written, or leaves the entry, the prune's failure being warning 2172.
TEST_F(HistoryEntries, AFailingPruneIsWarning2172AndNeverCostsTheEntry) {
    int warned = 0;
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        char stamp[15];
        std::snprintf(stamp, sizeof stamp, "202612300101%02d", n);
        int32_t rc = 0, code = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            backuptest::Block b('L', 1, 1, agent, {}, 16, {}, scratch_.file("image"));
            SQLU_BAGT_CB* cb = b.cb;
            cb->dbcb = agent->database;
            std::memcpy(cb->identity.alias, "SAMPLE", 7);
            std::memcpy(cb->backupTimestamp, stamp, 15);
            cb->request.backupType = 0;
            cb->request.incremental = 0;
            ASSERT_EQ(kvtFaultSet(("fsync:" + std::to_string(n)).c_str()), 0);
            rc = sqluRecordBackupHistory(cb);
            kvtFaultReset();
            code = cb->errorRecord.ca.sqlcode;
        });
        const auto entries = backupEntries();
        const bool kept = std::any_of(entries.begin(), entries.end(),
                                      [&](const auto& e) { return e.first == std::string(stamp) + "000"; });
        if (rc < 0) {
            EXPECT_FALSE(kept) << "a failed writer leaves no entry";
            continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(kept) << "warning " << code;
        EXPECT_TRUE(code == 0 || code == SQLUB_HISTORY_WARNING) << code;
        if (code == SQLUB_HISTORY_WARNING) ++warned;
    }
    EXPECT_GT(warned, 0) << "some sync of the prune failed it";
}

TEST_F(HistoryEntries, RestoreWritersInsertPrunedBackupEntriesAgainAndRecordTheRestore) {
    Request r = request(2, scratch_.file("image"));
    const Call c = call(r, SQLUB_ACTION_START);
    ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
    ASSERT_EQ(backupEntries().size(), 2u);
    sqlca pruned{};
    ASSERT_EQ(sqluhPrune(c.timestamp, 1, &pruned, &harness_->database()), 0) << pruned.sqlcode;
    ASSERT_TRUE(backupEntries().empty()) << "pruned";
    harness_->run([&](sqle_agent_privatecb* agent) {
        backuptest::Block b('L', 2, 1, agent, {}, 16, {}, scratch_.file("image"));
        SQLU_BAGT_CB* cb = b.cb;
        ASSERT_EQ(sqlubCheckMediaList(cb), 0);
        std::snprintf(cb->dbPath, sizeof cb->dbPath, "%s/", folder_.c_str());
        cb->dbcb = agent->database;
        std::memcpy(cb->identity.alias, "SAMPLE", 7);
        std::memcpy(cb->identity.timestamp, c.timestamp, 15);
        sqluMediaHeaderFields f;
        std::memcpy(f.alias, "SAMPLE", 7);
        std::memcpy(f.timestamp, c.timestamp, 15);
        f.sessions = 2;
        sqluPutMediaHeader(f, cb->mediaHeader);
        SQLU_SEQ_INFO* sessions = nullptr;
        ASSERT_EQ(sqluLinkNextHistFileEntry(&sessions, nullptr, 1, 1), 0);
        ASSERT_EQ(sqluLinkNextHistFileEntry(&sessions, nullptr, 2, 2), 0);
        cb->seqInfo = sessions;
        EXPECT_EQ(sqluRecordImageBackupEntries(cb), 0);
        EXPECT_EQ(sqluRecordImageBackupEntries(cb), 0) << "found the second time";
        EXPECT_EQ(sqludupHistoryFile(cb), 0);
        (void)sqluFreeHistFileList(&sessions, nullptr);
        cb->seqInfo = nullptr;
    });
    const auto entries = backupEntries();
    ASSERT_EQ(entries.size(), 2u) << "inserted again once, one per session";
    EXPECT_EQ(entries[0].first, std::string(c.timestamp) + "001");
    EXPECT_EQ(entries[1].first, std::string(c.timestamp) + "002");
    EXPECT_NE(entries[0].second.find("KVT BACKUP SAMPLE OFFLINE|F"), std::string::npos) << entries[0].second;
    const auto restores = backupEntries('R');
    ASSERT_EQ(restores.size(), 2u);
    EXPECT_EQ(restores[0].second.find("|RESTORE SAMPLE "), 0u) << restores[0].second;
}

}  // namespace

namespace {

// An interrupt or a force of the application while its backup waits (its
// one medium a FIFO nobody reads yet) ends the backup with -2001 or -1224;
// nothing of it stays.
TEST_F(BackupAgentLoop, AnInterruptOrAForceEndsTheBackupItWaitsFor) {
    struct Case {
        const char* what;
        int (*mark)(sqle_appcb*);
        int32_t code;
    } cases[] = {{"interrupt", kvtAgentInterrupt, SQLUB_TERMINATED}, {"force", kvtAgentForce, SQLUB_FORCED}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = scratch_.file("waiting" + std::to_string(++n));
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Request r = request(1, scratch_.file("unused"));
        std::snprintf(r.local[0].media_entry, 216, "%s", fifo.c_str());
        std::atomic<bool> marked{false};
        std::thread peer([&] {
            // The medium is opened when the backup waits: then the mark, then a reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            (void)c.mark(&harness_->application());
            marked = true;
            std::ifstream in(fifo, std::ios::binary);
            std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        });
        const Call call_ = call(r, SQLUB_ACTION_START);
        peer.join();
        ASSERT_TRUE(marked);
        EXPECT_EQ(call_.ca.sqlcode, c.code);
        EXPECT_EQ(call_.status, SQLUB_FAILED);
        EXPECT_TRUE(inProgress().empty());
        EXPECT_TRUE(backupEntries().empty());
        EXPECT_EQ(harness_->application().utilityBlock, nullptr);
    }
}

}  // namespace

namespace {

TEST_F(BackupAgentLoopPause, AnApplicationThatEndsWhileAFullDevicePausedItLeavesNoImage) {
    const std::string under = scratch_.file("leftfull");
    Request r = request(1, under);
    Call c;
    ASSERT_TRUE(pausedOnAFullDevice(r, c)) << "no write landed on the device";
    KVT_DATAUTIL_HOOKS hooks{};
    hooks.sqlubcka_route_in = reinterpret_cast<void*>(&sqlubcka_route_in);
    kvtDatautilRegister(&hooks);
    EXPECT_EQ(harness_->endApplication(), 0);
    kvtDatautilRegister(nullptr);
    EXPECT_EQ(harness_->application().utilityBlock, nullptr);
    EXPECT_TRUE(imageFiles(under).empty()) << "the abort removes what the backup wrote";
    EXPECT_FALSE(anyFolderBelow(under + "/target0"));
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(backupEntries().empty());
}

}  // namespace

namespace {

// The storage manager's class 'A': the library of the installation's bin
// folder (here the test vendor library installed under that name).
TEST_F(BackupRunVendor, ABackupToTheStorageManagerTakesTheInstalledLibrary) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(TEST_VENDOR_LIBRARY, bin / "libkvtkwf.so");
    const std::string store = scratch_.file("manager");
    Request r = vendor(2, store);
    r.media.media_type = 'A';
    r.parallelism = 2;
    const Call c = call(r, SQLUB_ACTION_START);
    ASSERT_EQ(c.ca.sqlcode, 0) << backuptest::tokens(c.ca)[0];
    const auto files = objects(store);
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> args{"verify"};
    args.insert(args.end(), files.begin(), files.end());
    EXPECT_EQ(kvtimg(args).status, 0);
    const auto entries = backupEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].second.find("bin\\kvtkwf.dll|"), 0u) << entries[0].second;
}

}  // namespace

namespace {

// A media controller that ended without a word (here told to terminate
// behind the agent's back while the backup was paused): after more than
// 100 idle rounds of the agent (engine time running 1000 times as fast)
// the backup fails with -2038 and leaves nothing.
TEST_F(BackupAgentLoop, AnEduThatDiedIsFoundAfterAHundredIdleRounds) {
    const std::string under = scratch_.file("dead");
    Request r = request(2, under);
    ASSERT_EQ(call(r, SQLUB_ACTION_PARM_PAUSE).status, SQLUB_PAUSED);
    auto* cb = static_cast<SQLU_BAGT_CB*>(harness_->application().utilityBlock);
    ASSERT_NE(cb, nullptr);
    SQLU_EDU_ENTRY& second = cb->eduList[3 + cb->bufManCount + 1];
    ASSERT_EQ(sqlubSendTo(cb, 3 + cb->bufManCount + 1, sqluKind::SQLU_TERMINATE_MSG), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return !sqluEduIsRunning(&second.signals); }, "the controller's end"));
    struct Fast {
        Fast() { EXPECT_EQ(kvtClockSetScale(1000), 0); }
        ~Fast() { (void)kvtClockSetScale(1); }
    };
    Call c;
    {
        const Fast fast;
        c = call(r, SQLUB_ACTION_CONTINUE);
    }
    EXPECT_EQ(c.ca.sqlcode, SQLUB_SYSTEM_ERROR);
    EXPECT_EQ(backuptest::tokens(c.ca)[0], "-1042");
    EXPECT_EQ(c.status, SQLUB_FAILED);
    EXPECT_TRUE(imageFiles(under).empty());
    EXPECT_TRUE(inProgress().empty());
    EXPECT_TRUE(backupEntries().empty());
}

}  // namespace

namespace {

// The plug-in's Compress failing: the backup fails and leaves nothing; the
// next backup runs. (A signal inside the library would keep every library
// from being loaded again in this process, so that case is the plug-in's
// own suite's.)
TEST_F(BackupRun, ACompressThatFailsLeavesNothingOfTheBackup) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
    int n = 0;
    for (const std::string options : {"fault=rc:Compress:30", "fault=rc:Compress:11"}) {
        SCOPED_TRACE(options);
        const std::string under = scratch_.file("cf" + std::to_string(++n));
        Request r = request(1, under);
        r.app.compress = 1;
        r.app.comprOptions = options.c_str();
        r.app.comprOptionsLength = uint32_t(options.size() + 1);
        const Call c = call(r, SQLUB_ACTION_START);
        EXPECT_LT(c.ca.sqlcode, 0);
        EXPECT_EQ(c.status, SQLUB_FAILED);
        EXPECT_TRUE(imageFiles(under).empty());
        EXPECT_FALSE(anyFolderBelow(under + "/target0"));
        EXPECT_TRUE(inProgress().empty());
        EXPECT_TRUE(backupEntries().empty());
    }
    Request again = request(1, scratch_.file("cfafter"));
    EXPECT_EQ(call(again, SQLUB_ACTION_START).status, SQLUB_COMPLETED);
}

}  // namespace

namespace {

// A file open failing (EIO) at the Nth open of the process, over the opens
// of a backup (the buffer manipulators' object files, the media, the
// history): a backup that fails leaves nothing of itself.
TEST_F(BackupRun, AnOpenThatFailsAtEachPointLeavesNothingOfTheFailedBackup) {
    size_t entries = backupEntries().size();
    int failures = 0;
    for (int n : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64}) {
        SCOPED_TRACE(n);
        const std::string under = scratch_.file("open" + std::to_string(n));
        Request r = request(1, under);
        ASSERT_EQ(kvtFaultSet(("open:" + std::to_string(n) + ":eio").c_str()), 0);
        const Call c = call(r, SQLUB_ACTION_NO_INTERRUPT);
        kvtFaultReset();
        EXPECT_TRUE(inProgress().empty());
        EXPECT_EQ(harness_->application().utilityBlock, nullptr);
        if (c.status == SQLUB_COMPLETED) {
            EXPECT_EQ(backupEntries().size(), ++entries);
            continue;
        }
        ++failures;
        EXPECT_LT(c.ca.sqlcode, 0);
        EXPECT_TRUE(imageFiles(under).empty());
        EXPECT_FALSE(anyFolderBelow(under + "/target0"));
        EXPECT_EQ(backupEntries().size(), entries);
    }
    EXPECT_GT(failures, 2);
}

}  // namespace
