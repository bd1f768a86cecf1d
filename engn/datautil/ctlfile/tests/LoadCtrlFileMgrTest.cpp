// The control file manager over real files: consistency points, flags and
// counters, the page 0 images, the errors' sqlca, and pages saved from four
// threads while a fifth writes consistency points.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "ctltestfiles.h"
#include "kvtfault.h"

namespace {

using namespace ctltest;

class LoadCtrlFileMgr : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        names = namesIn(scratch.path().string());
    }
    void TearDown() override {
        mgr.term();
        kvtFaultReset();
    }
    void start(int terminate, char action = 'I', bool lf = false) {
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), terminate, names.min.c_str()), 0);
        const uint32_t s = kPageSize;
        ASSERT_EQ(mgr.create(1, kPool, kObject, action, kPageSize, 0, lf ? &s : nullptr, nullptr, "in.del"), 0);
    }
    uint64_t fileSize(const std::string& path) { return std::filesystem::file_size(path); }

    zqtest::ScratchFolder scratch{"ctlmgr"};
    Names names;
    sqlulCtrlFileMgr mgr;
};

TEST_F(LoadCtrlFileMgr, TheFirstConsistencyPointFixesThePage0Offsets) {
    start(1, 'I', true);
    std::vector<uint8_t> dat = page(0x11), lf = page(0x12, 0, 0, 2);
    const std::vector<uint8_t> block = progress(10);
    ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), lf.data(), nullptr, 5, 9, block.data(), 1, 0), 0);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::datPage0), 2992u);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lfPage0), 2992u + kPageSize);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::datPages), 5u);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::phaseValue), 9u);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::dataConsistencyPoints), 1u);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_CPT_DONE), 1);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_LOAD_PHASE_E), 0);
    // A later point keeps the offsets, whatever the stream says now.
    ctlPut32(mgr.image(), ctlfield::streamLength, 500);
    ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), lf.data(), nullptr, 6, 9, nullptr, 0, 1), 0);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::datPage0), 2992u);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::dataConsistencyPoints), 1u);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_LOAD_PHASE_E), 1);
    EXPECT_EQ(rowsRead(mgr.image()), 10u);
    // The page reads back and passes its check.
    std::vector<uint8_t> back(kPageSize);
    ASSERT_EQ(mgr.readDatPage0(back.data(), kPageSize), 0);
    EXPECT_EQ(back, dat);
}

TEST_F(LoadCtrlFileMgr, WithoutTrackingAPointCutsTheFileBehindThePage0Images) {
    start(0);
    ASSERT_EQ(mgr.writeConsistencyPoint(nullptr, nullptr, nullptr, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(fileSize(names.ct1()), 2992u);
    EXPECT_EQ(fileSize(names.ct2()), 2992u);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::highWaterMark), 2992u);
    const CopyHeader ct1 = readHeader(names.ct1());
    EXPECT_TRUE(ct1.valid);
    EXPECT_EQ(ct1.lsn, 2u);
}

// The fixed part in memory checked as a copy is: a failure also makes the
// manager's first error -3508.
TEST_F(LoadCtrlFileMgr, ItsOwnImageFailingTheCheckRecordsAFileError) {
    struct Case {
        const char* what;
        bool sameParity;
        uint32_t pool;
        bool torn;
        int result;
    };
    const Case cases[] = {
        {"as written", true, kPool, false, 0},
        {"the other parity", false, kPool, false, SQLUL_CTL_RC_INVALID},
        {"another pool", true, kPool + 1, false, SQLUL_CTL_RC_INVALID},
        {"a byte changed behind the checksum", true, kPool, true, SQLUL_CTL_RC_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(1);
        ASSERT_EQ(mgr.firstError(), 0);
        const int even = (ctlGet64(mgr.image(), ctlfield::lsn) & 1) == 0;
        if (c.torn) mgr.image()[100] ^= 0x40;
        const uint32_t object = kObject;
        EXPECT_EQ(mgr.validateImage(c.sameParity ? even : !even, &c.pool, &object), c.result);
        EXPECT_EQ(mgr.firstError(), c.result ? SQLUL_CTL_ERR_FILE : 0);
        mgr.close();
        mgr.term();
    }
}

TEST_F(LoadCtrlFileMgr, TwoWrittenFlagsRaiseTheLsnByTwo) {
    start(1);
    const uint64_t lsn = ctlGet64(mgr.image(), ctlfield::lsn);
    ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_COPY_YES, 1, 1), 0);
    ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_NOINIT, 1, 0), 0);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lsn), lsn + 2);
    ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_TABLE_CHANGED, 0, 1), 0);  // not written
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lsn), lsn + 2);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_COPY_YES), 1);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_NOINIT), 0);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_TABLE_CHANGED), 0);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lsn), lsn + 2);
}

// What the creator hands `create` goes out with the creation's own commit
// (LSN 1, one update): a reopen finds the bits and the phase record's
// fields, and the header's own bits and the kept ones beside them.
TEST_F(LoadCtrlFileMgr, TheStartStateGivenToCreateIsInTheFirstCommit) {
    ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    const uint32_t s = kPageSize;
    auto startState = [](uint8_t* image) {
        sqlulCtlSetBit(image, SQLUL_CTL_BIT_COPY_YES);
        sqlulCtlSetBit(image, 25);
        ctlPut32(image, ctlfield::initialDatPages, 77);
        memcpy(image + ctlfield::keyCommitLsn.offset, "\1\2\3\4\5\6", 6);
    };
    ASSERT_EQ(mgr.create(1, kPool, kObject, 'R', kPageSize, 0, &s, nullptr, "in.del", startState), 0);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lsn), 1u);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
    const uint8_t* image = mgr.image();
    EXPECT_EQ(ctlGet64(image, ctlfield::lsn), 1u);
    for (int bit : {SQLUL_CTL_BIT_COPY_YES, 25, SQLUL_CTL_BIT_REPLACE, SQLUL_CTL_BIT_NOINIT, SQLUL_CTL_BIT_LF})
        EXPECT_EQ(sqlulCtlTestBit(image, bit), 1) << bit;
    EXPECT_EQ(sqlulCtlTestBit(image, SQLUL_CTL_BIT_INSERT), 0);
    EXPECT_EQ(ctlGet32(image, ctlfield::initialDatPages), 77u);
    EXPECT_EQ(memcmp(image + ctlfield::keyCommitLsn.offset, "\1\2\3\4\5\6", 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image) + ctlfield::sourceName.offset), "in.del");
}

TEST_F(LoadCtrlFileMgr, AnotherOpenTypeOpensWithModeZero) {
    start(1);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    std::filesystem::remove(names.min);
    ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(9, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists(names.min));  // mode 0 creates it
    const uint32_t otherPool = kPool + 1;
    sqlulCtrlFileMgr other;
    other.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
    EXPECT_EQ(other.create(2, otherPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), SQLUL_CTL_RC_INVALID);
    other.term();
}

TEST_F(LoadCtrlFileMgr, ATornDatPage0FailsItsCheck) {
    start(1);
    std::vector<uint8_t> dat = page(0x44);
    ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), nullptr, nullptr, 1, 0, nullptr, 1, 0), 0);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    for (const std::string& path : {names.ct1(), names.ct2()}) {
        std::vector<uint8_t> bytes = readFile(path);
        bytes[2992 + 3000] ^= 0xff;
        writeFile(path, bytes);
    }
    ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
    std::vector<uint8_t> back(kPageSize);
    EXPECT_EQ(mgr.readDatPage0(back.data(), kPageSize), SQLUL_CTL_RC_BAD_JOB);
}

TEST_F(LoadCtrlFileMgr, EachInternalCodeGivesItsSqlca) {
    struct Case {
        int code;
        int32_t sqlcode;
        const char* tokens;
    };
    const Case cases[] = {
        {.code = -4, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "1\xff" "P"},
        {.code = -5, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "1\xff" "P"},
        {.code = -6, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "5\xff" "P"},
        {.code = -7, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "6\xff" "P"},
        {.code = -8, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "2\xff" "P"},
        {.code = -9, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "2\xff" "P"},
        {.code = -10, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "3\xff" "P"},
        {.code = -11, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "3\xff" "P"},
        {.code = -12, .sqlcode = -3508, .tokens = "TEMP_FILE\xff" "4\xff" "P"},
        {.code = -3, .sqlcode = -3011, .tokens = ""},
        {.code = -1, .sqlcode = -2038, .tokens = "-3012"},
        {.code = -2, .sqlcode = -2038, .tokens = "-3012"},
        {.code = 7, .sqlcode = -2038, .tokens = "-3012"},
    };
    for (const Case& c : cases) {
        sqlca ca{};
        int32_t out = 0;
        ASSERT_EQ(sqlulSetTempFileSqlca(c.code, -3012, "P", &ca, &out), 0);
        EXPECT_EQ(out, c.sqlcode) << c.code;
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.code;
        EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), c.tokens) << c.code;
    }
}

TEST_F(LoadCtrlFileMgr, APointThatFailsToWriteLeavesTheFileAsItWas) {
    start(1);
    std::vector<uint8_t> dat = page(0x55);
    uint32_t rows = 100;
    // A short write is finished by the layer: it fails nothing.
    for (const char* fault : {"write:1:eio", "write:2:eio", "write:3:enospc", "write:4:eio", "fsync:1"}) {
        SCOPED_TRACE(fault);
        const uint64_t lsn = ctlGet64(mgr.image(), ctlfield::lsn);
        ASSERT_EQ(kvtFaultSet(fault), 0);
        const std::vector<uint8_t> block = progress(++rows);
        EXPECT_NE(mgr.writeConsistencyPoint(dat.data(), nullptr, nullptr, 1, 0, block.data(), 1, 0), 0);
        kvtFaultReset();
        sqlulCtrlFileMgr reader;
        reader.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
        ASSERT_EQ(reader.create(4, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(ctlGet64(reader.image(), ctlfield::lsn), lsn);
        EXPECT_NE(rowsRead(reader.image()), rows);
        reader.close();
        reader.term();
        // The manager goes on from the file as it is.
        mgr.close();
        mgr.term();
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
        ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
    }
}

TEST_F(LoadCtrlFileMgr, TheLifeBoatComesBackInPlace) {
    start(1);
    std::vector<uint8_t> buffer(8192, 0xcc);
    sqlulLifeBoatView view{};
    view.operation = 99;
    ASSERT_EQ(mgr.readLifeBoat(buffer.data(), (uint32_t)buffer.size(), &view), 0);  // none saved
    EXPECT_EQ(view.operation, 99);
    EXPECT_EQ(buffer[0], 0xcc);

    std::vector<uint8_t> media(512, 0x5a), sources(2 * 260, 0x61), copies(220, 0x62);
    sqlu_media_list source{}, copy{};
    source.media_type = 'S';
    source.sessions = 2;
    source.target.other = sources.data();
    copy.media_type = 'L';
    copy.sessions = 1;
    copy.target.other = copies.data();
    for (bool withCopy : {true, false}) {
        SCOPED_TRACE(withCopy);
        const uint64_t at = ctlGet64(mgr.image(), ctlfield::highWaterMark);
        ASSERT_EQ(mgr.saveLifeBoat(3, media.data(), &source, withCopy ? &copy : nullptr), 0);
        EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::lbOffset), at);
        EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::lbTotalSize), 512u + 12 + 520 + (withCopy ? 12 + 220 : 0));
        // The list heads' pointer slots are 0 on disk.
        const std::vector<uint8_t> file = readFile(names.ct1());
        ASSERT_GE(file.size(), at + 512 + 12);
        EXPECT_EQ(file[at + 512], 'S');
        uint32_t slot = 1;
        kvtGet32(file.data() + at + 512, 12, {.offset = 8, .width = 4}, &slot);
        EXPECT_EQ(slot, 0u);
        mgr.close();
        mgr.term();
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
        ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(mgr.readLifeBoat(buffer.data(), (uint32_t)buffer.size(), &view), 0);
        EXPECT_EQ(view.operation, 3);
        EXPECT_EQ(memcmp(view.mediaHeader, media.data(), 512), 0);
        ASSERT_EQ(view.hasSource, 1);
        EXPECT_EQ(view.sourceList.media_type, 'S');
        EXPECT_EQ(view.sourceList.sessions, 2);
        EXPECT_EQ(memcmp(view.sourceList.target.other, sources.data(), sources.size()), 0);
        EXPECT_EQ(view.hasCopy, withCopy ? 1 : 0);
        if (withCopy) {
            EXPECT_EQ(memcmp(view.copyList.target.other, copies.data(), copies.size()), 0);
        }
        // A buffer too small for what the file announces is refused.
        EXPECT_EQ(mgr.readLifeBoat(buffer.data(), 600, &view), SQLUL_CTL_RC_INVALID);
    }
}

// A list head read back announces its entries by count; counts whose size
// would not fit (260 x 16519105 wraps 32 bits to 4) or passes the list's
// bytes are refused, never taken as a size.
TEST_F(LoadCtrlFileMgr, AListHeadAnnouncingMoreThanItsBytesIsRefused) {
    start(1);
    std::vector<uint8_t> media(512, 0x5a), sources(260, 0x61);
    sqlu_media_list source{};
    source.media_type = 'S';
    source.sessions = 1;
    source.target.other = sources.data();
    const uint64_t at = ctlGet64(mgr.image(), ctlfield::highWaterMark);
    ASSERT_EQ(mgr.saveLifeBoat(3, media.data(), &source, nullptr), 0);
    mgr.close();
    mgr.term();
    for (uint32_t sessions : {2u, 16519105u, 0x7fffffffu}) {
        SCOPED_TRACE(sessions);
        for (const std::string& path : {names.ct1(), names.ct2()}) {
            std::vector<uint8_t> bytes = readFile(path);
            if (bytes.size() < at + 512 + 12) continue;
            kvtPut32(bytes.data() + at + 512, 12, {.offset = 4, .width = 4}, sessions);
            writeFile(path, bytes);
        }
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
        ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        std::vector<uint8_t> buffer(4096);
        sqlulLifeBoatView view{};
        EXPECT_EQ(mgr.readLifeBoat(buffer.data(), (uint32_t)buffer.size(), &view), SQLUL_CTL_RC_INVALID);
        EXPECT_EQ(view.hasSource, 0);
        mgr.close();
        mgr.term();
    }
}

TEST_F(LoadCtrlFileMgr, AQueueListPointsInsideItsFirstEntry) {
    start(1);
    // A 'Q' list's data: its length word, the rest of its 8-byte head, then the text.
    std::vector<uint8_t> queue(8 + 21 + 9, 0);
    queue[0] = 21;
    memcpy(queue.data() + 8, "queue.manager.target", 21);
    sqlu_media_list source{};
    source.media_type = 'Q';
    source.sessions = 1;
    source.target.other = queue.data();
    ASSERT_EQ(mgr.saveLifeBoat(1, nullptr, &source, nullptr), 0);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::lbSourceSize), 12u + 21 + 9);
    std::vector<uint8_t> buffer(4096);
    sqlulLifeBoatView view{};
    ASSERT_EQ(mgr.readLifeBoat(buffer.data(), (uint32_t)buffer.size(), &view), 0);
    ASSERT_EQ(view.hasSource, 1);
    EXPECT_EQ(view.hasCopy, 0);
    ASSERT_NE(view.queueData, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(view.queueData), "queue.manager.target");
    EXPECT_EQ(view.queueData, static_cast<const uint8_t*>(view.sourceList.target.other) + 8);
    // An unknown list type is refused before anything is written.
    source.media_type = 'Z';
    EXPECT_EQ(mgr.saveLifeBoat(1, nullptr, &source, nullptr), SQLUL_CTL_RC_BAD_JOB);
}

TEST_F(LoadCtrlFileMgr, DeleteRemovesTheCopiesAndLeavesTheMinFile) {
    start(1);
    ASSERT_EQ(mgr.close(), 0);
    EXPECT_TRUE(sqlulShadowFile::filesExist(names.prefix.c_str()));
    ASSERT_EQ(mgr.remove(), 0);
    EXPECT_FALSE(std::filesystem::exists(names.ct1()));
    EXPECT_FALSE(std::filesystem::exists(names.ct2()));
    EXPECT_TRUE(std::filesystem::exists(names.min));
    EXPECT_FALSE(sqlulShadowFile::filesExist(names.prefix.c_str()));
}

TEST_F(LoadCtrlFileMgr, AFailedAllocationIsAMemoryError) {
    start(1);
    // The job list's first node, then a node of the update's pending list.
    for (const char* fault : {"alloc:1", "alloc:2"}) {
        SCOPED_TRACE(fault);
        mgr.close();
        mgr.term();
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
        ASSERT_EQ(mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(kvtFaultSet(fault), 0);
        const int rc = mgr.setFlag(SQLUL_CTL_BIT_COPY_YES, 1, 1);
        kvtFaultReset();
        EXPECT_EQ(rc, SQLUL_CTL_RC_MEMORY);
        sqlca ca{};
        int32_t code = 0;
        mgr.reportError(rc, &ca, &code);
        EXPECT_EQ(code, -3011);
    }
}

TEST_F(LoadCtrlFileMgr, FourSaversAndAConsistencyPointWriterShareTheManager) {
    start(1, 'I', true);
    ASSERT_EQ(mgr.enableAPgTracking(), 0);
    ctlPut32(mgr.image(), ctlfield::lfLimit, 1000000);
    ASSERT_EQ(mgr.enableAPgTracking(), 0);
    constexpr int kSavers = 4, kPagesEach = 25;
    std::atomic<int> failures{0};
    std::atomic<bool> saving{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kSavers; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPagesEach; ++i) {
                std::vector<uint8_t> apg = page(0x60 + t, 1000 + t * 100 + i, 1 + t * 100 + i, 2);
                if (mgr.saveAPg(apg.data()) != 0) ++failures;
            }
        });
    std::thread writer([&] {
        std::vector<uint8_t> dat = page(0x70);
        for (int i = 0; saving && i < 200; ++i)
            if (mgr.writeConsistencyPoint(dat.data(), nullptr, nullptr, (uint32_t)i, 0, nullptr, 1, 0) != 0) ++failures;
    });
    for (std::thread& t : threads) t.join();
    saving = false;
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(mgr.writeConsistencyPoint(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0), 0);
    // Every page is saved for terminate once.
    const uint8_t* smp = mgr.apgMgr()->holderSmp(0);
    ASSERT_NE(smp, nullptr);
    EXPECT_EQ(ctlSmpGet(smp, SQLUL_SMP_TERMINATE_ONLY), (uint32_t)(kSavers * kPagesEach));
    EXPECT_EQ(ctlSmpGet(smp, SQLUL_SMP_RESTART_ONLY) + ctlSmpGet(smp, SQLUL_SMP_BOTH), 0u);
}

}  // namespace
