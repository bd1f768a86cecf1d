// The special sections of a backup image (`ctest -R SpecialSections`),
// written by the first buffer manipulator of a real backup: the sections in
// the image's order, the pool table in units of the transfer size, the
// files of the database folder with their section flags, the engine's
// files byte for byte, a compressed image with its library, and the end
// point of an offline backup that never lowers the log's time value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "readerrig.h"
#include "sqlotime.h"
#include "sqlubsfp.h"

namespace {

using readtest::Backup;
using readtest::BackupOptions;
using readtest::BackupRun;
using readtest::Piece;
namespace fs = std::filesystem;

// Fixture whose tests each start from a filled but still closed database: they set up hooks or
// files first, call open() themselves, then take a backup and look at the pieces of its image.
class SpecialSections : public readtest::Database {
protected:
    // The base class goes first because ddl and rows work on the database it sets up. The 200 rows
    // give the table space some data, so the special sections are checked in an image that holds
    // table pages too.
    void SetUp() override {
        Database::SetUp();
        ddl("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n");
        rows("APP.T", 200);
    }
    // Runs one whole backup on an agent of the harness and hands its result out through the
    // captured variable. The image has the same file name on every call, so a test that backs up
    // in a loop finishes with one run's image before it starts the next.
    BackupRun backup(const BackupOptions& o = {}) {
        BackupRun out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, o, scratch_.file("image.001"));
            out = b.run();
        });
        return out;
    }
    // Gives the pieces of one type in image order; with a null name, pieces of any name match. The
    // pointers lead into run.pieces, so the run must outlive the result: keep it in a named
    // variable and don't pass a temporary.
    std::vector<const Piece*> section(const BackupRun& run, uint8_t type, const char* name = nullptr) {
        std::vector<const Piece*> out;
        for (const Piece& p : run.pieces)
            if (p.header.type == type && (!name || std::string(p.header.name) == name)) out.push_back(&p);
        return out;
    }
};

TEST_F(SpecialSections, TheSectionsComeInTheImagesOrderAndHoldTheDatabasesFiles) {
    open();
    // The pool table as the backup's set-up left it, when the initial data reads it.
    std::vector<uint8_t> poolTable;
    BackupOptions o;
    o.beforeStart = [&](SQLU_BAGT_CB*) { poolTable = readtest::fileBytes(folder_ + "/pools.tbl"); };
    const BackupRun run = backup(o);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    // The checker carries its state from call to call, so the pieces must be fed in the order the
    // image holds them. The tail is passed by hand after the loop, as the last section.
    sqluImageOrder order;
    sqluImageOrderInit(&order, KVT_IMG_ENGINE_LEVEL);
    for (const Piece& p : run.pieces)
        EXPECT_EQ(sqluImageOrderCheck(&order, p.header.type, p.header.name), 0) << unsigned(p.header.type);
    EXPECT_EQ(sqluImageOrderCheck(&order, SQLUB_OBJ_TAIL, ""), 0);
    const std::string folder = folder_ + "/";
    // The pool table is compared with the copy taken in the hook, while the other two files are
    // read here, after the run, and so must still be as the backup saved them.
    struct File {
        uint8_t type;
        std::vector<uint8_t> bytes;
    } const files[] = {{SQLUB_OBJ_POOL_TABLE, poolTable},
                       {SQLUB_OBJ_BUFFERPOOL, readtest::fileBytes(folder + "bufpool.bpf")},
                       {SQLUB_OBJ_HISTORY, readtest::fileBytes(folder + "kvtrhist.asc")}};
    for (const File& f : files) {
        const auto pieces = section(run, f.type);
        ASSERT_FALSE(pieces.empty()) << unsigned(f.type);
        // Without this an empty file would match an object without data and the comparison below
        // would prove nothing.
        EXPECT_FALSE(f.bytes.empty()) << unsigned(f.type);
        // Positions in these sections count bytes, hence the unit of 1, where table space pieces
        // are assembled by page or LOB unit.
        EXPECT_TRUE(readtest::assemble(pieces, 1) == f.bytes) << unsigned(f.type);
        EXPECT_EQ(pieces.front()->header.objectSize, f.bytes.size()) << unsigned(f.type);
    }
    const auto config = section(run, SQLUB_OBJ_CONFIG);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0]->data.size(), 4096u);
    uint8_t expected[4096] = {};
    ASSERT_EQ(sqlfgdbc("SAMPLE", expected, sizeof expected), 0);
    EXPECT_TRUE(std::equal(config[0]->data.begin(), config[0]->data.end(), expected));
    // The start marker names the log the backup began in.
    const auto marker = section(run, SQLUB_OBJ_START_MARKER);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(sqlpValidateBackupCid(folder_.c_str(), 0, marker[0]->data.data()), 0);
    const auto header = section(run, SQLUB_OBJ_LOG_HEADER);
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0]->data.size(), size_t(SQLP_LOG_CONTROL_SIZE));
}

TEST_F(SpecialSections, ThePoolTableGoesIn16KUnitsBelow17PagesAnd64KFrom17) {
    open();
    // The two cases sit on either side of the limit: 16 pages of 4096 bytes are 65536 bytes, below
    // 69632, and give the 16384 unit; 17 pages are exactly 69632 and give 65536.
    for (const auto& [pages, unit] : std::vector<std::pair<uint32_t, uint32_t>>{{16, 16384}, {17, 65536}}) {
        BackupOptions o;
        o.bufferPages = pages;
        std::vector<uint8_t> poolTable;
        o.beforeStart = [&](SQLU_BAGT_CB*) { poolTable = readtest::fileBytes(folder_ + "/pools.tbl"); };
        const BackupRun run = backup(o);
        ASSERT_TRUE(run.errors.empty()) << run.errors.front();
        const auto pieces = section(run, SQLUB_OBJ_POOL_TABLE);
        ASSERT_FALSE(pieces.empty()) << pages << " " << fs::file_size(run.image) << " " << run.messages.size() << "\n" << readtest::describe(run);
        // Multiples of 65536 are multiples of 16384 as well, so the remainder checks alone would
        // pass if the small buffer still used large units. This flag shows that at least one piece
        // was really smaller than a block or not a whole number of them.
        bool belowBlock = false;
        for (const Piece* p : pieces) {
            EXPECT_EQ(p->header.position % unit, 0u) << pages;
            EXPECT_EQ(p->data.size() % unit, 0u) << pages;
            // The last byte counts, not the one after it: a piece of 16384 bytes at 49152 ends at
            // 65535 and is still in block 0.
            EXPECT_EQ(p->header.position / 65536, (p->header.position + p->data.size() - 1) / 65536)
                << "a piece crosses from one table space's block into the next";
            belowBlock = belowBlock || p->data.size() % 65536 != 0;
        }
        EXPECT_EQ(belowBlock, unit == 16384) << pages;
        EXPECT_TRUE(readtest::assemble(pieces, 1) == poolTable);
    }
    EXPECT_EQ(sqlubPoolTableUnit(69632 - 4096), 16384u);
    EXPECT_EQ(sqlubPoolTableUnit(69632), 65536u);
}

// The two files are treated differently: kvtpath.cfg gives an object only when it is there, while
// KVTTSCHG.HIS gives exactly one piece in each case, of size 0 when the file is missing or empty.
// The 24 is the length of the history line written below, newline included.
TEST_F(SpecialSections, TheFilesOfTheDatabaseFolderComeWithTheirFlags) {
    struct Case {
        const char* what;
        bool pathFile;        // kvtpath.cfg there (with bytes)
        int history;          // KVTTSCHG.HIS: -1 missing, 0 empty, 1 with bytes
        bool pathObject;      // a kvtpath.cfg object
        uint32_t historySize; // the KVTTSCHG.HIS object's size
    } const cases[] = {
        {"neither file", false, -1, false, 0},
        {"an empty history", false, 0, false, 0},
        {"both with bytes", true, 1, true, 24},
    };
    open();
    for (const Case& c : cases) {
        const std::string path = folder_ + "/kvtpath.cfg", history = folder_ + "/KVTTSCHG.HIS";
        // Both files are removed first so that no case sees what the database or the case before
        // it left behind.
        fs::remove(path);
        fs::remove(history);
        if (c.pathFile) std::ofstream(path) << "/some/database/path\n";
        // Opening the stream creates the file even when nothing is written, which makes the empty
        // case. The temporary stream closes at the end of the statement, so the bytes are in the
        // file before the backup starts.
        if (c.history >= 0) std::ofstream(history) << (c.history ? "S0000001.LOG 20261229 2\n" : "");
        const BackupRun run = backup();
        ASSERT_TRUE(run.errors.empty()) << c.what << ": " << run.errors.front();
        // Both files share one object type, so the name has to tell them apart.
        const auto pathPieces = section(run, SQLUB_OBJ_DB_FILE, "kvtpath.cfg");
        EXPECT_EQ(!pathPieces.empty(), c.pathObject) << c.what;
        if (c.pathObject) {
            EXPECT_TRUE(readtest::assemble(pathPieces, 1) == readtest::fileBytes(path)) << c.what;
            EXPECT_EQ(pathPieces[0]->header.flags, 0) << c.what;
        }
        const auto historyPieces = section(run, SQLUB_OBJ_DB_FILE, "KVTTSCHG.HIS");
        ASSERT_EQ(historyPieces.size(), 1u) << c.what;
        EXPECT_EQ(historyPieces[0]->header.flags, 6) << c.what;
        EXPECT_EQ(historyPieces[0]->header.objectSize, c.historySize) << c.what;
        EXPECT_EQ(historyPieces[0]->data.size(), c.historySize) << c.what;
    }
}

TEST_F(SpecialSections, ACompressedImageCarriesItsLibraryAndItsData) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    // The library has to be in the installation's bin folder before the backup that asks for
    // compression runs.
    fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
    open();
    BackupOptions o;
    o.edit = [](SQLU_BAPP_CB& r) { r.compress = 1; };
    const BackupRun run = backup(o);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front() << readtest::describe(run) << diagLog();
    const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    const auto library = section(run, SQLUB_OBJ_COMPR_LIBRARY);
    ASSERT_FALSE(library.empty()) << readtest::describe(run);
    // Named as the request names the library; its bytes the file that was
    // loaded (pieces stored compressed carry their length before).
    EXPECT_STREQ(library[0]->header.name, "kvtcompr.dll");
    uint64_t bytes = 0;
    for (const Piece* p : library) bytes += (p->header.flags & 0x10) ? p->header.extraLength : p->data.size();
    EXPECT_EQ(bytes, fs::file_size(KVTCOMPR_LIBRARY));
    EXPECT_EQ(library[0]->header.objectSize, fs::file_size(KVTCOMPR_LIBRARY));
    const auto data = section(run, SQLUB_OBJ_COMPR_DATA);
    ASSERT_FALSE(data.empty());
    EXPECT_GE(data[0]->header.objectSize, 16u);
}

// The offline end point raises the log's time value to the machine's time
// and never lowers it; a second thread raising it at once keeps the larger.
TEST_F(SpecialSections, TheOfflineEndPointNeverLowersTheStoredTime) {
    uint64_t stored = 100;
    EXPECT_EQ(sqlubRaiseTime(&stored, 50), 100u);
    EXPECT_EQ(stored, 100u);
    EXPECT_EQ(sqlubRaiseTime(&stored, 150), 150u);
    EXPECT_EQ(stored, 150u);
    // The eight threads offer every value from 1000 to 8999 once, each thread in rising order. The
    // largest is 1000 + 999 * 8 + 7 = 8999; a raise that overwrote a larger value could leave
    // less.
    std::vector<std::thread> raisers;
    for (uint64_t t = 0; t < 8; ++t)
        raisers.emplace_back([&, t] {
            for (uint64_t i = 0; i < 1000; ++i) (void)sqlubRaiseTime(&stored, 1000 + i * 8 + t);
        });
    // All threads must have ended before the plain variable is read.
    for (std::thread& r : raisers) r.join();
    EXPECT_EQ(stored, 1000u + 999 * 8 + 7);

    open();
    uint32_t now = 0;
    ASSERT_EQ(sqlogmt(&now), 0);
    // The first value lies ahead of the machine's time and must stay; the second, 0, lies behind
    // it and must be raised.
    for (const uint64_t before : {uint64_t(now) + 100000, uint64_t(0)}) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            harness_->database().logTime = before;
            SQLU_BAGT_CB cb;
            SQLU_BUFMAN_CB bm;
            // The function finds the control block through this pointer and leaves the end point
            // there, where the checks read it.
            bm.agent = &cb;
            bm.dbAgent = agent;
            ASSERT_EQ(sqlubSetEndOfBackupPoint(&bm), 0);
            if (before > now) {
                EXPECT_EQ(cb.endPoint, before) << "a machine time earlier than the stored one leaves it";
                EXPECT_EQ(harness_->database().logTime, before);
            } else {
                // The clock may have moved on since it was read above, so the end point is only
                // bounded from below; the stored time must still equal it exactly.
                EXPECT_GE(cb.endPoint, now);
                EXPECT_EQ(harness_->database().logTime, cb.endPoint);
            }
        });
    }
}

}  // namespace
