// The initial sections of an image on a restore buffer manipulator
// (`ctest -R RestoreInitialData`): image buffers made by the fixture builder
// go through real queues into the section routines. The history decision
// (taken for a history restore, on request, over an empty or unsound
// history; kept over a sound one), the database files by their section
// flags (KVTTSCHG.HIS of length 0 with flags 6 deleted in a database
// restore, kept in a table-space restore), the library-only restore
// (-2578 without a library, -2570 from another platform), the sections
// that must be there (-2530), and the restore-in-progress state of the
// restored table spaces over a real page store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "historysupport.h"
#include "imagefixture.h"
#include "restorebuffer.h"
#include "restorefeed.h"
#include "restoreinitialdata.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlubufman.h"
#include "sqluhist.h"

namespace {

namespace fs = std::filesystem;
using imagefixture::Bytes;
using imagefixture::Piece;

// Section tests here put settings into a shared agent block, queue pieces of an image, call a
// section routine, and compare its code with the files in a scratch database folder and the
// agent's fields. The agent and the buffer manipulator live for a whole test, so a loop over cases
// has to put back what the case before left in them. A routine may leave an object it read for the
// next routine, and the buffer it holds is given back before more pieces are fed. A derived
// fixture adds a page store with two table spaces for the restore-in-progress state.
constexpr uint32_t kTransfer = 32768;

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fixture with one agent, one buffer manipulator and its three queues. The tests call the section
// routines directly on bm_, without a running buffer manipulator process.
class RestoreInitialData : public ::testing::Test {
protected:
    // The folder ends in a slash because file names are appended straight to it, here and through
    // the agent's dbPath. The default media header is in place before a routine can look at it.
    void SetUp() override {
        folder_ = scratch_.folder("db") + "/";
        std::snprintf(agent_.dbPath, sizeof agent_.dbPath, "%s", folder_.c_str());
        header({});
        bm_.agent = &agent_;
        bm_.rst.level = 0xA00;
        ASSERT_EQ(sqluCreateQueue(&bm_.fullQ, fullName_), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.emptyQ, emptyName_), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.listenQ, listenName_), 0);
    }
    // The held buffer goes back first, since returning it sends it to the empty-buffer queue,
    // which must still exist. A test that holds none ignores the code.
    void TearDown() override {
        (void)sqludReturnBuffer(&bm_);
        (void)sqluDestroyQueue(&bm_.fullQ);
        (void)sqluDestroyQueue(&bm_.emptyQ);
        (void)sqluDestroyQueue(&bm_.listenQ);
    }
    void header(const sqluMediaHeaderFields& f) { sqluPutMediaHeader(f, agent_.mediaHeader); }
    // Clearing positioned makes the next routine read from the queue. Left at 1 by a routine that
    // stopped at an object it did not want, it would present that old object instead of the pieces
    // fed now.
    void feed(const std::vector<Piece>& pieces) {
        bm_.rst.positioned = 0;
        feed_.feed(bm_, imagefixture::pieceBuffers(kTransfer, pieces), kTransfer);
    }
    // A history of `entries` backup entries in `folder`: its file's bytes.
    Bytes history(const std::string& folder, int entries) {
        sqle_dbcb db{};
        std::snprintf(db.path, sizeof db.path, "%s", folder.c_str());
        EXPECT_EQ(sqluhct2(folder.c_str()), 0);
        for (int i = 0; i < entries; ++i) {
            historytest::Values v;
            // One digit for i keeps the value at 17 characters, for example 20260102030402001 for
            // i = 2. More than ten entries would make it longer.
            v.objectPart = "2026010203040" + std::to_string(i) + "001";
            historytest::Entry e(v);
            EXPECT_EQ(sqluhInsertSingle(&db, e.get()), 0);
        }
        return fileBytes(folder + SQLUH_FILE_NAME);
    }
    // Cuts a history into pieces that each carry the size of the whole file and their own byte
    // offset. A file of 20000 bytes gives pieces at 0, 8192 and 16384, the last of 3616 bytes; an
    // empty file gives none.
    std::vector<Piece> historyPieces(const Bytes& bytes) {
        std::vector<Piece> out;
        const uint32_t unit = 8192;
        for (uint32_t at = 0; at < bytes.size(); at += unit) {
            const uint32_t n = std::min<uint32_t>(unit, uint32_t(bytes.size()) - at);
            out.push_back({.type = 10, .name = "kvtrhist.asc", .size = uint32_t(bytes.size()), .position = at,
                           .data = Bytes(bytes.begin() + at, bytes.begin() + at + n)});
        }
        return out;
    }
    std::string own() const { return folder_ + SQLUH_FILE_NAME; }

    // Declared first, so it is destroyed last, after the members that use paths inside it.
    zqtest::ScratchFolder scratch_{"restoreinitial"};
    std::string folder_;
    SQLU_BAGT_CB agent_;
    SQLU_BUFMAN_CB bm_;
    restoretest::BufferFeed feed_;
    char fullName_[SQLO_QUEUE_NAME_SIZE] = {}, emptyName_[SQLO_QUEUE_NAME_SIZE] = {},
         listenName_[SQLO_QUEUE_NAME_SIZE] = {};
};

// Each case builds the database's own history, runs the restore of the image's history over it,
// and checks which of the two the file holds afterwards.
TEST_F(RestoreInitialData, TheHistoryIsTakenOnRequestOrOverAnEmptyOrUnsoundOne) {
    // Three entries against the two of a sound own history, so the files differ and comparing
    // bytes tells which one is in place.
    const Bytes image = history(scratch_.folder("image") + "/", 3);
    // Empty is a created history without entries; Unsound is a sound one of two entries with a
    // line appended that is no entry.
    enum class Own { None, Empty, Sound, Unsound };
    struct Case {
        const char* what;
        Own own;
        int32_t type;
        int32_t requestFlag;
        bool taken;
    } const cases[] = {
        {"no history of its own", Own::None, 0, 0, true},
        {"an empty history", Own::Empty, 0, 0, true},
        {"a sound history", Own::Sound, 0, 0, false},
        {"a sound history, table spaces", Own::Sound, 4, 0, false},
        {"an unsound history", Own::Unsound, 0, 0, true},
        {"a history restore over a sound one", Own::Sound, 5, 0, true},
        {"the request asks for it", Own::Sound, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case, or a history and marker files of the case before
        // would decide this one.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (c.own != Own::None) (void)history(folder_, c.own == Own::Empty ? 0 : 2);
        if (c.own == Own::Unsound) std::ofstream(own(), std::ios::app) << "not an entry at all\n";
        std::ofstream(folder_ + "kvtrhist.mg3") << "";
        // Read after the unsound line is appended, so it is the exact state the restore meets.
        // Without an own history it is empty.
        const Bytes before = fs::exists(own()) ? fileBytes(own()) : Bytes();
        agent_.restore.restoreType = c.type;
        agent_.restore.requestFlag = c.requestFlag;
        feed(historyPieces(image));
        ASSERT_EQ(sqludRestoreHistoryFile(&bm_), 0) << agent_.errorRecord.ca.sqlcode << bm_.errorRecord.ca.sqlcode;
        // The agent is not reset between cases: the third case must read 0 although the second
        // left 1, so the routine has to set the field in both directions.
        EXPECT_EQ(agent_.rst.historyTaken, c.taken ? 1 : 0);
        // Checks both directions at once: a taken history equals the image byte for byte, and one
        // not taken must differ from it.
        EXPECT_EQ(fileBytes(own()) == image, c.taken);
        if (!c.taken && c.own != Own::None) {
            EXPECT_EQ(fileBytes(own()), before);
        }
        // The copy is the file: a later open never repairs it from the old history.
        if (c.taken) {
            EXPECT_EQ(fileBytes(folder_ + SQLUH_COPY_NAME), image);
        }
        // The mg3 file goes when the image replaces a missing, empty or unsound history. It stays
        // when a sound history was replaced by a history restore or on request, and when nothing
        // was taken.
        const bool marksGone = c.taken && (c.own == Own::Empty || c.own == Own::Unsound || c.own == Own::None);
        EXPECT_EQ(fs::exists(folder_ + "kvtrhist.mg3"), !marksGone);
        // The test does not create this file. In the first case, which starts from an empty folder
        // without a history, it can come only from the restore call.
        EXPECT_TRUE(fs::exists(folder_ + "kvtrhist.mg6"));
        (void)sqludReturnBuffer(&bm_);
    }
}

// Runs the same image through both restore types, so a difference in the folder comes from the
// type alone.
TEST_F(RestoreInitialData, DatabaseFilesAreWrittenSkippedOrDeletedByTheirFlags) {
    const Bytes paths(300, 'p');
    struct Case {
        const char* what;
        int32_t type;
        bool changesGone, pathWritten;
    } const cases[] = {{"database restore", 0, true, true}, {"table-space restore", 4, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(folder_ + "KVTTSCHG.HIS") << "changes";
        std::ofstream(folder_ + "kvtpath.cfg") << "old";
        agent_.restore.restoreType = c.type;
        // The object of type 31 ends the run of files. The routine has to stop there without using
        // it up, because the end check called below expects to find it.
        feed({{.type = 22, .name = "kvtpath.cfg", .size = uint32_t(paths.size()), .data = paths},
              {.type = 22, .name = "KVTTSCHG.HIS", .size = 0, .data = {}, .flags = 6},
              {.type = 31, .name = "END.OF.INITIAL.DATA", .size = 0, .data = {}}});
        ASSERT_EQ(sqludRestoreDbFiles(&bm_), 0) << bm_.errorRecord.ca.sqlcode;
        // Size 0 alone does not clear the file: with the same piece, the database restore removes
        // it and the table-space restore leaves it.
        EXPECT_EQ(fs::exists(folder_ + "KVTTSCHG.HIS"), !c.changesGone);
        EXPECT_EQ(fileBytes(folder_ + "kvtpath.cfg"), paths);
        EXPECT_EQ(sqludCheckEndOfInitialData(&bm_), 0);
        (void)sqludReturnBuffer(&bm_);
    }
    // A name outside the files an image may bring is never written.
    feed({{.type = 22, .name = "db.cfg", .size = 3, .data = Bytes(3, 'x')}});
    // The piece is well formed and of the right type, so the refusal comes from its name.
    EXPECT_EQ(sqludRestoreDbFiles(&bm_), -2054);
    EXPECT_FALSE(fs::exists(folder_ + "db.cfg"));
}

// Runs the library section with restore type 6 and changes only the platform in the media header
// and the presence of the library piece.
TEST_F(RestoreInitialData, ALibraryOnlyRestoreNeedsTheLibraryOfThisPlatform) {
    const Piece library{.type = 27, .name = "libkvtcompr.so", .size = 100, .data = Bytes(100, 'L')};
    // The section that follows the library. When it is the first object found, the image has no
    // library.
    const Piece list{.type = 9, .name = "LIST.OF.DATA.POOLS", .size = 0, .data = {}};
    struct Case {
        const char* what;
        int32_t platform;
        bool withLibrary;
        int32_t code;
    } const cases[] = {{"no library", 5, false, -2578}, {"another platform", 4, true, -2570}, {"this platform", 5, true, 0}};
    agent_.restore.restoreType = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqluMediaHeaderFields f;
        f.platform = c.platform;
        header(f);
        // Cleared because the agent is shared by the cases; a name left over would hide that a
        // refused case stored one.
        agent_.compression.storedLibrary[0] = 0;
        feed(c.withLibrary ? std::vector<Piece>{library, list} : std::vector<Piece>{list});
        bool stop = false;
        EXPECT_EQ(sqludRestoreComprLib(&bm_, &stop), c.code);
        // The stop flag is set on success as well as on both refusals: a restore of the library
        // alone has nothing more to do after this section.
        EXPECT_TRUE(stop);
        // Only the name is kept: the carried bytes are never written.
        EXPECT_EQ(std::string(agent_.compression.storedLibrary), c.code == 0 ? "libkvtcompr.so" : "");
        EXPECT_FALSE(fs::exists(folder_ + "libkvtcompr.so"));
        (void)sqludReturnBuffer(&bm_);
    }
}

// Each routine is given an object of another section first, as if its own were missing from the
// image.
TEST_F(RestoreInitialData, SectionsThatMustBeThereAreRefusedWith2530) {
    struct Case {
        const char* what;
        // The five routines share one signature, so a pointer lets a single loop call them.
        int32_t (*step)(SQLU_BUFMAN_CB*);
        Piece found;
    } const cases[] = {
        {"start marker", sqludRestoreStartMarker, {.type = 9, .name = "LIST.OF.DATA.POOLS", .size = 0, .data = {}}},
        {"configuration", sqludRestoreDbConfig, {.type = 18, .name = "BUFFER.POOL.FILE", .size = 0, .data = {}}},
        {"history", sqludRestoreHistoryFile, {.type = 11, .name = "DATA.POOL.TABLE", .size = 0, .data = {}}},
        {"mirror log header", sqludRestoreMirrorLogHeader, {.type = 31, .name = "END.OF.INITIAL.DATA", .size = 0, .data = {}}},
        {"end marker", sqludCheckEndOfInitialData, {.type = 0, .name = "T", .number = 4, .pool = 3, .size = 1, .data = Bytes(4096)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with a clean record, so an error kept from the case before cannot take
        // part in this one.
        bm_.errorRecord = SQLU_ERR_REC{};
        feed({c.found});
        EXPECT_EQ(c.step(&bm_), -2530);
        (void)sqludReturnBuffer(&bm_);
    }
}

// Adds a page store with two table spaces, the first to be restored and the second left out,
// because the restore-in-progress state lives in the store.
class RestoreInitialDataPools : public RestoreInitialData {
protected:
    void SetUp() override {
        RestoreInitialData::SetUp();
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("engine"));
        agent_.rst.storage = harness_->database().globals;
        for (const char* name : {"RIP1", "RIP2"}) {
            SQLB_POOL_DEF def{};
            // No id is asked for; the store chooses one and hands it back through the last
            // argument of the create call.
            def.poolId = SQLB_NO_POOL_ID;
            std::snprintf(def.name, sizeof def.name, "%s", name);
            def.kind = SQLB_POOL_SMS;
            def.pageSize = 4096;
            def.extentSize = 4;
            def.containerCount = 1;
            std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "c%s", name);
            uint16_t id = 0;
            ASSERT_EQ(kvtStorageCreatePool(agent_.rst.storage, &def, &id), 0);
            ids_.push_back(id);
        }
        pools_.resize(2);
        for (size_t i = 0; i < 2; ++i) pools_[i].poolId = ids_[i];
        pools_[1].notRestored = 1;
        // The agent holds a pointer into the vector, so pools_ must not grow after this line.
        agent_.rst.pools = pools_.data();
        agent_.rst.poolCount = 2;
    }
    // The agent's pointer is dropped and the engine closed before the base class removes the
    // queues.
    void TearDown() override {
        agent_.rst.pools = nullptr;
        harness_.reset();
        RestoreInitialData::TearDown();
    }
    // Reads the state from the store itself, so the checks do not rest on the agent's or the
    // buffer manipulator's own fields.
    bool inProgress(uint16_t id) {
        SQLB_POOL_STATE state{};
        EXPECT_EQ(sqlbGetDatapoolState(agent_.rst.storage, &id, 1, &state), 0);
        return (state.state & SQLB_POOL_RESTORE_IN_PROGRESS) != 0;
    }
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    std::vector<uint16_t> ids_;
    std::vector<SQLU_POOL_LIST_ENTRY> pools_;
};

TEST_F(RestoreInitialDataPools, TheRestoredTableSpacesAreMarkedWhileTheRestoreRuns) {
    // Built from the agent's pool list before the skip questions are asked: entry 0 is restored,
    // entry 1 has notRestored set.
    sqludBuildRestoreBitmap(&bm_);
    EXPECT_FALSE(sqludIsPoolSkipped(&bm_, ids_[0]));
    EXPECT_TRUE(sqludIsPoolSkipped(&bm_, ids_[1]));
    // One of the two table spaces is left out, which is enough to set this flag.
    EXPECT_EQ(agent_.rst.notAllRestored, 1);
    ASSERT_EQ(sqludSetRestoreInProgress(&bm_, 1), 0);
    EXPECT_TRUE(inProgress(ids_[0]));
    EXPECT_FALSE(inProgress(ids_[1])) << "a table space left out is not touched";
    // Setting the state again is accepted, so a caller need not know whether it is already on.
    ASSERT_EQ(sqludSetRestoreInProgress(&bm_, 1), 0) << "on twice";
    // The end of a table-space restore's buffer manipulator switches it off.
    agent_.restore.restoreType = 4;
    // No explicit switch-off is made here: finishing with restore type 4 has to clear the state by
    // itself.
    EXPECT_EQ(sqludBufManFinish(&bm_), 0);
    EXPECT_EQ(bm_.rst.state, 6);
    EXPECT_FALSE(inProgress(ids_[0]));
    // An offline image's terminated restore leaves the states alone.
    ASSERT_EQ(sqludSetRestoreInProgress(&bm_, 1), 0);
    bm_.rst.terminated = 1;
    // With terminated set, the call answers 0 but changes nothing, so its code alone does not show
    // that the state is off.
    EXPECT_EQ(sqludSetRestoreInProgress(&bm_, 0), 0);
    EXPECT_TRUE(inProgress(ids_[0]));
    bm_.rst.terminated = 0;
    // The same call with terminated cleared does switch the state off, which shows that the flag
    // held it back.
    EXPECT_EQ(sqludSetRestoreInProgress(&bm_, 0), 0);
    EXPECT_FALSE(inProgress(ids_[0]));
}

}  // namespace
