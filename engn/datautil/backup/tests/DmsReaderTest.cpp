// The backup's reader of database-managed table spaces (`ctest -R
// DmsReader`): a table space of two containers filled by kvteng, backed up
// by real buffer manipulators, comes as kind-12 pieces whose pages are the
// containers' pages up to the high-water mark; an incremental backup keeps
// the pages changed since its reference position and every page of a
// long-object extent.
#include <gtest/gtest.h>

#include "readerrig.h"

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

}  // namespace
