// The backup's readers of file-system-managed table spaces
// (`ctest -R SmsReader`), on a real database filled by kvteng and backed up
// by real buffer manipulators on subagents: each table's objects in the
// kinds' order with their sizes, the pieces' bytes equal to the object
// files', long fields in groups led by their allocation pages, LOBs with
// their holes, an empty LOB, incremental runs, a dropped table, and a
// damaged page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "readerrig.h"
#include <functional>
#include "sqld.h"
#include "sqldlob.h"
#include "sqlp.h"

namespace {

using readtest::Backup;
using readtest::BackupOptions;
using readtest::Piece;
namespace fs = std::filesystem;
using readtest::BackupRun;

constexpr const char* kTables =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n";

constexpr const char* kLongTables =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLE APP.L (A INTEGER NOT NULL, C CLOB(1M), L LONG VARCHAR) IN SMS1;\n"
    "CREATE TABLE APP.E (A INTEGER NOT NULL, C BLOB(1M)) IN SMS1;\n";

// Whether the folder's file system keeps holes (SEEK_HOLE finds one).
bool keepsHoles(const std::string& folder) {
    const std::string path = folder + "/hole.probe";
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, "x", 1, 1 << 20) == 1;
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    ::unlink(path.c_str());
    return written && hole == 0;
}

class SmsReader : public readtest::Database {
protected:
    void dropped(uint32_t online);
    BackupRun backup(const BackupOptions& o = {}) {
        BackupRun out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, o, scratch_.file("image.001"));
            out = b.run();
        });
        return out;
    }
    uint16_t tableId(const std::string& schema, const std::string& name) {
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        EXPECT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot), 0);
        uint16_t pool = 0, id = 0;
        EXPECT_EQ(kvtCatalogSnapshotFind(snapshot, schema.c_str(), name.c_str(), &pool, &id), 0) << name;
        kvtCatalogSnapshotRelease(snapshot);
        return id;
    }
};

TEST_F(SmsReader, EachTableComesInTheKindsOrderAndItsPiecesAreItsFiles) {
    ddl(kTables);
    rows("APP.T", 2000);
    open();
    const uint16_t sms = poolId("SMS1");
    const uint16_t t = tableId("APP", "T");
    const BackupRun run = backup();
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    ASSERT_TRUE(run.tail);
    EXPECT_EQ(run.mediaCount, 1u);
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    // The kinds of the table in their order, each object's pieces together.
    std::vector<uint8_t> kinds;
    for (const Piece& p : run.pieces)
        if (p.header.pool == sms && p.header.objectNumber == t && (kinds.empty() || kinds.back() != p.header.type))
            kinds.push_back(p.header.type);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{0, 1})) << readtest::describe(run) << diagLog().substr(0, 6000);
    for (const auto& [kind, suffix] : std::vector<std::pair<uint8_t, std::string>>{{0, ".DAT"}, {1, ".INX"}}) {
        const auto pieces = readtest::objectPieces(run, kind, sms, t);
        ASSERT_FALSE(pieces.empty());
        EXPECT_STREQ(pieces.front()->header.name, "APP.T");
        const std::vector<uint8_t> file = readtest::fileBytes(objectFile("sms1", t, suffix));
        EXPECT_EQ(pieces.front()->header.objectSize, file.size() / 4096) << suffix;
        EXPECT_TRUE(readtest::assemble(pieces, 4096) == file) << suffix;
    }
}

// Values that fill their segments in part: the long-field file ends inside
// its last segment, pages before the object's size says it ends; the
// backup takes the pages the file holds and ends the object there.
TEST_F(SmsReader, ALongFieldFileEndingInsideItsLastSegmentIsBackedUpToItsEnd) {
    ddl(kLongTables);
    open();
    const uint16_t sms = poolId("SMS1");
    const uint16_t l = tableId("APP", "L");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, sms, l, 0, 0, &tcb), 0);
        SQLD_LF_WORKAREA lf{};
        ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &lf), 0);
        uint8_t descriptor[SQLD_LONG_DESCRIPTOR_SIZE] = {};
        for (uint32_t length : {20000u, 18000u}) {
            const std::vector<uint8_t> value(length, uint8_t('a' + length % 26));
            ASSERT_EQ(sqldlInsertData(&lf, SQLD_STORE_NEW, 2, length, value.data(), descriptor), 0);
        }
        ASSERT_EQ(sqldlTermWorkArea(&lf), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
    const std::vector<uint8_t> lfFile = readtest::fileBytes(objectFile("sms1", l, ".LF"));
    const BackupRun run = backup();
    ASSERT_TRUE(run.errors.empty()) << run.errors.front() << readtest::describe(run);
    const auto longField = readtest::objectPieces(run, 2, sms, l);
    ASSERT_FALSE(longField.empty()) << readtest::describe(run);
    EXPECT_GT(uint64_t(longField.front()->header.objectSize) * 4096, lfFile.size() + 4096)
        << "the segments reach past the file";
    std::vector<uint8_t> assembled = readtest::assemble(longField, 4096);
    EXPECT_EQ(assembled.size(), (lfFile.size() + 4095) / 4096 * 4096);
    ASSERT_GE(assembled.size(), lfFile.size());
    EXPECT_TRUE(std::all_of(assembled.begin() + long(lfFile.size()), assembled.end(), [](uint8_t b) { return b == 0; }));
    assembled.resize(lfFile.size());
    EXPECT_TRUE(assembled == lfFile);
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    // A file cut before its last segment is damaged: the backup fails.
    harness_.reset();
    fs::resize_file(objectFile("sms1", l, ".LF"), 2 * 4096);
    open();
    EXPECT_FALSE(backup().errors.empty()) << "a long-field file cut short";
}

// A table's long-field object of 200 values in 200 segments (three groups
// on 4096-byte pages) and its LOB object with one value of a 4 KB hole and
// 2 KB of data, stored through the engine's managers and committed.
TEST_F(SmsReader, LongFieldsComeInGroupsAndLobsWithTheirHoles) {
    ddl(kLongTables);
    open();
    if (!keepsHoles(folder_)) GTEST_SKIP() << "the database's file system keeps no holes (SEEK_HOLE)";
    const uint16_t sms = poolId("SMS1");
    const uint16_t l = tableId("APP", "L"), e = tableId("APP", "E");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, sms, l, 0, 0, &tcb), 0);
        SQLD_LF_WORKAREA lf{};
        ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &lf), 0);
        std::vector<uint8_t> value(32000);
        uint8_t descriptor[SQLD_LONG_DESCRIPTOR_SIZE] = {};
        for (int i = 0; i < 200; ++i) {
            std::fill(value.begin(), value.end(), uint8_t('a' + i % 26));
            ASSERT_EQ(sqldlInsertData(&lf, SQLD_STORE_NEW, 2, uint32_t(value.size()), value.data(), descriptor), 0);
        }
        ASSERT_EQ(sqldlTermWorkArea(&lf), 0);
        SQLDX_LOB_WORKAREA lob{};
        ASSERT_EQ(sqldxInitWorkArea(agent, tcb, 0, &lob), 0);
        uint8_t lobDescriptor[SQLD_LOB_DESCRIPTOR_SIZE] = {};
        const std::vector<uint8_t> tail(2048, 0x5A);
        ASSERT_EQ(sqldxCreateLob(&lob, SQLD_STORE_NEW, 1, 4096, 6144, nullptr, 0, lobDescriptor), 0);
        ASSERT_EQ(sqldxAppendLob(&lob, SQLD_STORE_NEW, 1, uint32_t(tail.size()), tail.data(), lobDescriptor), 0);
        ASSERT_EQ(sqldxTermWorkArea(&lob), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
    const BackupRun run = backup();
    ASSERT_TRUE(run.errors.empty()) << run.errors.front() << readtest::describe(run);
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;

    // The long field: its pieces never cross a group of 721 pages, whose
    // allocation pages 0, 721 and 1442 each start one.
    const auto longField = readtest::objectPieces(run, 2, sms, l);
    ASSERT_FALSE(longField.empty()) << readtest::describe(run);
    std::vector<uint32_t> starts;
    for (const Piece* p : longField) {
        const uint32_t first = p->header.position, last = first + uint32_t(p->data.size() / 4096) - 1;
        EXPECT_EQ(first / 721, last / 721) << "a piece from page " << first << " to " << last;
        if (first % 721 == 0) starts.push_back(first);
    }
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 721, 1442}));
    const std::vector<uint8_t> lfFile = readtest::fileBytes(objectFile("sms1", l, ".LF"));
    EXPECT_EQ(longField.front()->header.objectSize, (lfFile.size() + 4095) / 4096);
    // The file ends inside its last page (values are sectors): the piece
    // holds zeros past it.
    std::vector<uint8_t> assembled = readtest::assemble(longField, 4096);
    ASSERT_GE(assembled.size(), lfFile.size());
    EXPECT_TRUE(std::all_of(assembled.begin() + long(lfFile.size()), assembled.end(), [](uint8_t b) { return b == 0; }));
    assembled.resize(lfFile.size());
    EXPECT_TRUE(assembled == lfFile);

    // The LOB: units 0-3 (the object's first page), a hole of 4096 bytes
    // at unit 4, units 8-9; the bytes are the file's, its hole zeros.
    const auto lob = readtest::objectPieces(run, 16, sms, l);
    ASSERT_EQ(lob.size(), 3u) << readtest::describe(run);
    EXPECT_EQ(lob[0]->header.type, 16);
    EXPECT_EQ(lob[0]->header.position, 0u);
    EXPECT_EQ(lob[0]->data.size(), 4096u);
    EXPECT_EQ(lob[1]->header.type, 23);
    EXPECT_EQ(lob[1]->header.position, 4u);
    EXPECT_EQ(lob[1]->header.extraLength, 4096u);
    EXPECT_TRUE(lob[1]->data.empty());
    EXPECT_EQ(lob[2]->header.type, 16);
    EXPECT_EQ(lob[2]->header.position, 8u);
    EXPECT_EQ(lob[2]->data.size(), 2048u);
    EXPECT_TRUE(readtest::assemble(lob, 1024) == readtest::fileBytes(objectFile("sms1", l, ".LOB")));

    // The table without a LOB value: its object holds its first page only.
    const auto first = readtest::objectPieces(run, 16, sms, e);
    ASSERT_EQ(first.size(), 1u) << readtest::describe(run);
    EXPECT_TRUE(readtest::assemble(first, 1024) == readtest::fileBytes(objectFile("sms1", e, ".LOB")));
}

// An incremental backup of one table whose pages 10 to 12 changed since
// the reference position (page 10 exactly at it): the data object starts
// with an empty piece at page 0, then one piece of pages 10-12; an index
// that did not change gives its empty first piece alone.
TEST_F(SmsReader, AnIncrementalBackupKeepsTheRunsOfChangedPagesAfterAnEmptyFirstPiece) {
    ddl(kTables);
    rows("APP.T", 2000);
    open();
    const uint16_t sms = poolId("SMS1");
    const uint16_t t = tableId("APP", "T");
    const SQLP_LSN reference = nextLsn();
    recordFullBackup(reference);
    stamp(sms, t, SQLB_OBJ_DATA, 10, reference);
    for (uint32_t page : {11u, 12u}) stamp(sms, t, SQLB_OBJ_DATA, page, nextLsn());
    BackupOptions o;
    o.edit = [](SQLU_BAPP_CB& r) { r.incremental = 0x10; };
    const BackupRun run = backup(o);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    const auto data = readtest::objectPieces(run, 0, sms, t);
    ASSERT_EQ(data.size(), 2u) << readtest::describe(run);
    EXPECT_EQ(data[0]->header.position, 0u);
    EXPECT_TRUE(data[0]->data.empty());
    EXPECT_EQ(data[1]->header.position, 10u);
    ASSERT_EQ(data[1]->data.size(), 3u * 4096);
    const std::vector<uint8_t> file = readtest::fileBytes(objectFile("sms1", t, ".DAT"));
    EXPECT_TRUE(std::equal(data[1]->data.begin(), data[1]->data.end(), file.begin() + 10 * 4096));
    const auto index = readtest::objectPieces(run, 1, sms, t);
    ASSERT_EQ(index.size(), 1u) << readtest::describe(run);
    EXPECT_TRUE(index[0]->data.empty());
    // The untouched table spaces are skipped: no data of theirs.
    for (const Piece& p : run.pieces)
        if (p.header.type == 0 || p.header.type == 1 || p.header.type == 12) EXPECT_EQ(p.header.pool, sms);
}

// Hostile object files: a page whose bytes changed on disk (its checksum
// fails, also when read again through the buffer pool) and a data file cut
// inside a page. Either fails the backup with -2412 and a diagnostic entry
// naming the pool, the object and the page; nothing of the page is in the
// image as if it were sound.
TEST_F(SmsReader, ADamagedOrTruncatedObjectFileFailsWithItsPage) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> damage;
        uint32_t page;
    } const cases[] = {
        {"a flipped byte in page 5",
         [](const std::string& file) {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(5 * 4096 + 1000);
             f.put(char(0x5A ^ 0xFF));
         },
         5},
        {"the file cut inside page 7", [](const std::string& file) { fs::resize_file(file, 7 * 4096 + 1000); }, 7},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ddl(kTables);
        rows("APP.T", 2000);
        const std::string file = objectFile("sms1", 1, ".DAT");
        c.damage(file);
        open();
        const uint16_t sms = poolId("SMS1");
        const BackupRun run = backup();
        ASSERT_EQ(run.errors.size(), 1u) << c.what;
        EXPECT_EQ(run.errors[0], -2412) << c.what;
        for (const Piece& p : run.pieces)
            if (p.header.type == 0 && p.header.pool == sms)
                EXPECT_LE(p.header.position + p.data.size() / 4096, c.page) << c.what;
        const std::string log = diagLog();
        const std::string naming = "Pool id: " + std::to_string(sms) + ", object id: 1, kind: 0, page: " +
                                   std::to_string(c.page);
        EXPECT_NE(log.find(naming), std::string::npos) << c.what << "\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }
}

// A table dropped while the backup reads its table space, after the object
// map was copied: it is passed over without an error, and the tables after
// it are still in the image; online and offline (the offline backup's
// database is quiet when it starts).
TEST_F(SmsReader, ATableDroppedAfterTheMapWasCopiedIsPassedOver) { dropped(1); }
TEST_F(SmsReader, ATableDroppedAfterTheMapWasCopiedIsPassedOverOffline) { dropped(0); }

void SmsReader::dropped(uint32_t online) {
    ddl("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
        "CREATE TABLE APP.A (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
        "CREATE TABLE APP.X (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
        "CREATE TABLE APP.C (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n");
    rows("APP.A", 3000);
    rows("APP.X", 100);
    rows("APP.C", 100);
    open();
    const uint16_t sms = poolId("SMS1");
    const uint16_t a = tableId("APP", "A"), x = tableId("APP", "X"), c = tableId("APP", "C");
    ASSERT_LT(a, x);
    ASSERT_LT(x, c);
    std::atomic<bool> dropped{false};
    BackupOptions o;
    o.buffers = 2;
    o.edit = [online](SQLU_BAPP_CB& r) { r.online = online; };
    // The first buffer of APP.A's pages: the map is copied, APP.X not read yet.
    o.onBuffer = [&](const SQLU_XFER_BUFFER* b) {
        if (dropped || b->used < 512) return;
        sqluboh h;
        if (sqluGetObjectHeader(b->data, b->used, KVT_IMG_ENGINE_LEVEL, h) != 0 || h.pool != sms) return;
        std::thread drop([&] {
            sqlca ca{};
            EXPECT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "DROP TABLE APP.X", &ca), 0)
                << ca.sqlcode;
            dropped = true;
        });
        drop.join();
    };
    const BackupRun run = backup(o);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_FALSE(readtest::objectPieces(run, 0, sms, a).empty());
    EXPECT_TRUE(readtest::objectPieces(run, 0, sms, x).empty()) << readtest::describe(run);
    EXPECT_FALSE(readtest::objectPieces(run, 0, sms, c).empty()) << "the table after the dropped one";
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
}

// Objects of an id the catalog names no table for (as the catalog's own
// tables are) are read by their descriptors, each kind whose object is
// there: a data object of three pages, and a LOB data object that holds
// nothing, which goes as one piece of 1024 zero bytes.
TEST_F(SmsReader, ObjectsTheCatalogDoesNotNameAreReadByTheirDescriptors) {
    ddl(kTables);
    open();
    const uint16_t sms = poolId("SMS1");
    constexpr uint16_t kLoose = 77;
    SQLB_OBJECT_DESC data{};
    data.poolId = data.tablePoolId = sms;
    data.objectId = data.tableObjectId = kLoose;
    data.kind = SQLB_OBJ_DATA;
    ASSERT_EQ(sqlbSetupObjDesc(&data, globals()), 0);
    ASSERT_EQ(sqlbCreateObject(&data, 0, globals()), 0);
    SQLB_PAGE* pages = nullptr;
    ASSERT_EQ(kvtStorageAllocPages(3, 4096, &pages), 0);
    for (uint32_t i = 0; i < 3; ++i) {
        auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(pages) + i * 4096);
        uint32_t poolPage = 0;
        ASSERT_EQ(sqlbLoadGetExtent(globals(), &data, i, &poolPage, nullptr), 0);
        ASSERT_EQ(sqlbpini(page, &data, i, poolPage), 0);
        std::memset(reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE, int(0x30 + i), 4096 - SQLB_PAGE_HEADER_SIZE);
        sqlbSetChkSum(page, 4096);
    }
    SQLB_DIRECT_IO_CB w{&data, SQLB_ADDR_OBJECT, 3, 0, 0, SQLB_UNIT_PAGES, pages, globals(), SQLB_IO_WRITE_THROUGH, 0};
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(sqlbFlushObject(&data, 0, globals()), 0);
    kvtStorageFreePages(pages);
    SQLB_OBJECT_DESC lob = data;
    lob.kind = SQLB_OBJ_LOB;
    ASSERT_EQ(sqlbSetupObjDesc(&lob, globals()), 0);
    ASSERT_EQ(sqlbCreateObject(&lob, 0, globals()), 0);

    const BackupRun run = backup();
    ASSERT_TRUE(run.errors.empty()) << run.errors.front() << readtest::describe(run);
    const auto pieces = readtest::objectPieces(run, 0, sms, kLoose);
    ASSERT_FALSE(pieces.empty());
    EXPECT_STREQ(pieces[0]->header.name, ("Tablespace: " + std::to_string(sms) + ", Table: SQL00077").c_str());
    EXPECT_TRUE(readtest::assemble(pieces, 4096) == readtest::fileBytes(objectFile("sms1", kLoose, ".DAT")));
    const auto empty = readtest::objectPieces(run, 16, sms, kLoose);
    ASSERT_EQ(empty.size(), 1u) << readtest::describe(run);
    EXPECT_EQ(empty[0]->header.position, 0u);
    EXPECT_EQ(empty[0]->data, std::vector<uint8_t>(1024, 0));
    EXPECT_TRUE(readtest::objectPieces(run, 1, sms, kLoose).empty()) << "no index object, no index piece";
}

}  // namespace
