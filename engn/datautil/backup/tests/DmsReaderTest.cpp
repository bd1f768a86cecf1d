// The backup's reader of database-managed table spaces (`ctest -R
// DmsReader`): a table space of two containers filled by kvteng, backed up
// by real buffer manipulators, comes as kind-12 pieces whose pages are the
// containers' pages up to the high-water mark; an incremental backup keeps
// the pages changed since its reference position and every page of a
// long-object extent.
#include <gtest/gtest.h>

#include <cstring>

#include "readerrig.h"
#include "sqldlob.h"
#include "sqlomem.h"
#include "sqlp.h"

namespace {

using readtest::Backup;
using readtest::BackupOptions;
using readtest::BackupRun;
using readtest::Piece;

constexpr const char* kSpaces =
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

class DmsReader : public readtest::Database {
protected:
    BackupRun backup(const BackupOptions& o = {}) {
        BackupRun out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, o, scratch_.file("image.001"));
            out = b.run();
        });
        return out;
    }
    // The pool's pages as its containers hold them, one after the other.
    std::vector<uint8_t> containers() {
        std::vector<uint8_t> all = readtest::fileBytes(folder_ + "/dms1a");
        const std::vector<uint8_t> second = readtest::fileBytes(folder_ + "/dms1b");
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }
};

TEST_F(DmsReader, TheTableSpaceComesPageByPageUpToItsHighWaterMark) {
    ddl(kSpaces);
    rows("APP.D", 5000);
    open();
    const uint16_t dms = poolId("DMS1");
    uint32_t hwm = 0;
    ASSERT_EQ(sqlbHighWaterMark(globals(), dms, &hwm), 0);
    ASSERT_GT(hwm, 160u) << "the pages reach into the second container";
    const BackupRun run = backup();
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    ASSERT_TRUE(run.tail);
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    const auto pieces = readtest::objectPieces(run, 12, dms, 0);
    ASSERT_FALSE(pieces.empty());
    for (const Piece* p : pieces) EXPECT_STREQ(p->header.name, "DMS.TABLESPACE.DATA");
    EXPECT_EQ(pieces.front()->header.position, 0u);
    std::vector<uint8_t> pages = containers();
    ASSERT_GE(pages.size(), size_t(hwm) * 4096);
    pages.resize(size_t(hwm) * 4096);
    EXPECT_TRUE(readtest::assemble(pieces, 4096) == pages);
}

// An incremental backup of a table space that holds long-field values
// (their sectors are no pages, their bytes zeros) and one page changed
// after the reference position: the image holds exactly the pages whose
// extent the long-object map marks and the pages whose LSN is at or above
// the reference, each piece a run of them with the containers' bytes.
TEST_F(DmsReader, AnIncrementalBackupKeepsChangedPagesAndEveryLongObjectExtent) {
    ddl("CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
        "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200), L LONG VARCHAR) IN DMS1;\n");
    open();
    const uint16_t dms = poolId("DMS1");
    KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot), 0);
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snapshot);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
        SQLD_LF_WORKAREA lf{};
        ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &lf), 0);
        const std::vector<uint8_t> zeros(20000, 0);
        uint8_t descriptor[SQLD_LONG_DESCRIPTOR_SIZE] = {};
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(sqldlInsertData(&lf, SQLD_STORE_NEW, 2, uint32_t(zeros.size()), zeros.data(), descriptor), 0);
        ASSERT_EQ(sqldlTermWorkArea(&lf), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
    const SQLP_LSN reference = nextLsn();
    recordFullBackup(reference);
    stamp(pool, table, SQLB_OBJ_DATA, 0, reference);
    ASSERT_EQ(sqlbFlushPool(globals(), dms, 0), 0);
    uint32_t hwm = 0;
    ASSERT_EQ(sqlbHighWaterMark(globals(), dms, &hwm), 0);
    uint8_t* map = nullptr;
    uint32_t mapLength = 0;
    ASSERT_EQ(sqlbMapLongObjectExtents(globals(), dms, &map, &mapLength), 0);
    SQLB_POOL_INFO info{};
    ASSERT_EQ(sqlbQryPool(globals(), dms, &info), 0);
    const std::vector<uint8_t> pages = containers();
    std::vector<bool> wanted(hwm);
    size_t marked = 0, changed = 0;
    for (uint32_t p = 0; p < hwm; ++p) {
        const uint32_t extent = p / info.extentSize;
        const bool inMap = extent / 8 < mapLength && (map[extent / 8] & (0x80 >> (extent % 8)));
        const bool newer = std::memcmp(pages.data() + size_t(p) * 4096 + 10, reference.bytes, 6) >= 0;
        wanted[p] = inMap || newer;
        marked += inMap;
        changed += newer && !inMap;
    }
    sqlofmblkEx(map);
    ASSERT_GT(marked, 0u) << "the long field owns extents";
    ASSERT_GT(changed, 0u) << "the stamped page";

    BackupOptions o;
    o.edit = [](SQLU_BAPP_CB& r) { r.incremental = 0x10; };
    const BackupRun run = backup(o);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    std::vector<bool> got(hwm);
    for (const Piece* p : readtest::objectPieces(run, 12, dms, 0)) {
        ASSERT_LE(p->header.position + p->data.size() / 4096, hwm);
        EXPECT_TRUE(std::equal(p->data.begin(), p->data.end(), pages.begin() + long(p->header.position) * 4096));
        for (size_t i = 0; i < p->data.size() / 4096; ++i) {
            EXPECT_FALSE(got[p->header.position + i]) << "page " << p->header.position + i << " twice";
            got[p->header.position + i] = true;
        }
    }
    EXPECT_EQ(got, wanted);
}

}  // namespace
