// The migration of older history files: the text layout, the old record
// layout, the marker file, a restart after a kill (`ctest -R HistoryMigration`).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "historysupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluhist.h"
#include "sqlumigr.h"

using namespace historytest;

namespace {

// Lays down a history file in a scratch folder, migrates it in place with sqlumigr and reads back
// the file, its copy and the work file. Text-layout input comes from the ordinary insert call;
// old-record input is put together column by column by oldRecords and written by writeOld behind a
// 512-byte filler header. A work file that reads back empty marks a finished migration, while a
// filled one holds the input from which the next call starts again. Fault settings are
// process-wide state, so the fixture clears them before and after a test.
constexpr uint16_t kTextRelease = 0x0900, kRecordRelease = 0x0600;

// An old main record and the records that follow it.
struct OldEntry {
    char operation = 'B', object = 'D', operationType = 'F', deviceType = 'F', status = 'Y';
    std::string objectPart = "20010203040506001", comment = "OLD", location{}, tableName{};
    std::vector<std::string> tablespaces{};
    int sqlcode = 0;
    std::string command{};
    int extensions = 1;
};

// Cuts or blank-fills to exactly the given width, so replacing a field of that width keeps the
// record's length and the columns behind it. "OLD" at width 30 gets 27 blanks.
std::string padded(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// The format takes the width first and the value second, and aligns right: 2 at width 5 gives four
// blanks and "2". The width is only a minimum, so a value with more digits would push later
// columns along.
std::string number(long value, size_t width, const char* format = "%*ld") {
    char text[32];
    std::snprintf(text, sizeof text, format, int(width), value);
    return text;
}

// Appends the parts in the order a reader has to consume them: main record, one 64-byte record per
// table space, error record, command. With two table spaces, a nonzero sqlcode and the
// 16-character command this gives 512 + 128 + 196 + 18 = 854 bytes.
std::string oldRecords(const OldEntry& e) {
    std::string main(512, ' ');
    main[0] = e.operation;
    main[1] = e.object;
    main.replace(2, 17, padded(e.objectPart, 17));
    main[19] = e.operationType;
    main[20] = e.deviceType;
    main.replace(21, 12, padded("S0000001.LOG", 12));
    main.replace(67, 18, padded(e.tableName, 18));
    main.replace(85, 5, number(long(e.tablespaces.size()), 5));
    main.replace(90, 255, padded(e.location, 255));
    main.replace(345, 30, padded(e.comment, 30));
    main.replace(375, 3, number(e.extensions, 3));
    // The end time and the status letter are written even with no extension, which lets a test
    // show that the migration then ignores both.
    main.replace(378, 14, "20010203050000");
    main[416] = e.status;
    main[417] = e.sqlcode ? 'Y' : 'N';
    // The announced length leaves out the CR LF that follows the command.
    main.replace(418, 7, number(long(e.command.size()), 7));
    std::string out = main;
    for (const std::string& ts : e.tablespaces) out += padded(ts, 64);
    if (e.extensions && e.sqlcode) {
        std::string error(196, ' ');
        error.replace(0, 8, "SQLCA   ");
        error.replace(8, 10, number(136, 10));
        error.replace(18, 11, number(e.sqlcode, 11, "%+*ld"));
        error.replace(29, 5, number(0, 5));
        error.replace(104, 8, "SQLUBACB");
        // Six signed numbers of 11 columns fill columns 112 to 177.
        for (int i = 0; i < 6; ++i) error.replace(112 + 11 * i, 11, number(0, 11, "%+*ld"));
        error.replace(189, 5, "58004");
        out += error;
    }
    if (e.extensions && !e.command.empty()) out += e.command + "\r\n";
    return out;
}

class HistoryMigration : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"history-migration"};
    // Members are initialised in declaration order, so the scratch folder must stand before this
    // path and this path before the file names built from it.
    std::string folder = scratch.folder("db") + "/";
    std::string file = folder + SQLUH_FILE_NAME;
    std::string copy = folder + SQLUH_COPY_NAME;
    std::string work = folder + SQLUH_MIGRATION_NAME;
    sqle_dbcb db{};

    void SetUp() override {
        kvtFaultReset();
        std::strcpy(db.path, folder.c_str());
    }
    void TearDown() override { kvtFaultReset(); }
    void insert(const Values& v) {
        // A failed assertion in here leaves only this helper; the calling test goes on.
        Entry e(v);
        ASSERT_EQ(sqluhInsertSingle(&db, e.get()), 0);
    }
    void writeOld(const std::vector<OldEntry>& entries) {
        std::string bytes(512, 'H');
        for (const OldEntry& e : entries) bytes += oldRecords(e);
        writeBytes(file, bytes);
    }
};

TEST_F(HistoryMigration, TheTextLayoutIsRewrittenWithDeviceKAndNewNumbers) {
    insert({.operation = 'B', .deviceType = 'F'});
    insert({.operation = 'L', .deviceType = 'L', .command = "LOAD FROM X"});
    ASSERT_EQ(sqlumigr(&db, kTextRelease), 0);
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].deviceType, 'K');
    EXPECT_EQ(entries[1].deviceType, 'L');
    EXPECT_EQ(entries[1].command, "LOAD FROM X");
    EXPECT_EQ(entries[1].sequence, 2u);
    EXPECT_EQ(bytesOf(work), "");
    // The first 1028 bytes are left out, so only what follows them has to agree between file and
    // copy.
    EXPECT_EQ(bytesOf(copy).substr(1028), bytesOf(file).substr(1028));
    // Done once: a second call changes nothing.
    const std::string after = bytesOf(file);
    ASSERT_EQ(sqlumigr(&db, kTextRelease), 0);
    EXPECT_EQ(bytesOf(file), after);
}

TEST_F(HistoryMigration, AMigrationKilledMidwayRestartsToTheSameFile) {
    for (char op : {'B', 'L', 'R', 'U', 'C'}) insert({.operation = op, .deviceType = 'F'});
    // Taken before either run, since it serves both as the other folder's input and as the
    // expected content of the marker.
    const std::string original = bytesOf(file);
    // The uninterrupted run, in a folder of its own.
    const std::string other = scratch.folder("other") + "/";
    writeBytes(other + SQLUH_FILE_NAME, original);
    sqle_dbcb otherDb{};
    std::strcpy(otherDb.path, other.c_str());
    ASSERT_EQ(sqlumigr(&otherDb, kTextRelease), 0);
    // The kill point ends the process it fires in, so it is set in a child; the parent's later
    // call runs without one.
    const int status = zqtest::inChild([&] {
        kvtKillPointSet("history.migrate", 3);
        return sqlumigr(&db, kTextRelease);
    });
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    EXPECT_EQ(bytesOf(work), original);  // the marker holds the history as it was
    ASSERT_EQ(sqlumigr(&db, kTextRelease), 0);
    // Compared in full, from the first byte on, so the restart may leave no trace anywhere in the
    // file.
    EXPECT_EQ(bytesOf(file), bytesOf(other + SQLUH_FILE_NAME));
    EXPECT_EQ(entriesOfFile(file).size(), 5u);
}

TEST_F(HistoryMigration, OldRecordsBecomeCurrentEntries) {
    writeOld({
        {.operation = 'Q', .status = 'Y', .objectPart = "20010203040506007"},
        {.operation = 'B', .deviceType = 'F', .objectPart = "20010203040506001", .location = "/old/backup",
         .tablespaces = {"SYSCATSPACE", "USERSPACE1"}, .sqlcode = -2161, .command = "BACKUP DB SAMPLE"},
        {.operation = 'L', .deviceType = 'L', .status = 'I', .tableName = "ORDERS", .tablespaces = {"", "TS"}},
        {.operation = 'U', .status = 'Z', .objectPart = "20010203040506002", .extensions = 0},
    });
    ASSERT_EQ(sqlumigr(&db, kRecordRelease), 0);
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].objectPart, "20010203040506");  // not B, C, L or R: the time stamp only
    EXPECT_EQ(entries[0].status, 'A');
    EXPECT_EQ(entries[1].objectPart, "20010203040506001");
    EXPECT_EQ(entries[1].deviceType, 'K');
    EXPECT_EQ(entries[1].location, "/old/backup");
    EXPECT_EQ(entries[1].tablespaces, (std::vector<std::string>{"SYSCATSPACE", "USERSPACE1"}));
    // The error record lies between the names and the command, so an intact command also shows
    // that its 196 bytes were stepped over.
    EXPECT_EQ(entries[1].command, "BACKUP DB SAMPLE");
    EXPECT_EQ(entries[1].endTime, "20010203050000");
    EXPECT_EQ(entries[2].status, 'I');
    EXPECT_EQ(entries[2].tableName, "ORDERS");
    EXPECT_EQ(entries[2].tablespaces, (std::vector<std::string>{"TS"}));  // blank names are left out
    EXPECT_EQ(entries[3].endTime, "");   // no extension: no end time,
    EXPECT_EQ(entries[3].status, 'A');   // and the default status
    EXPECT_EQ(bytesOf(work), "");
}

// Under the record release a file already in the current layout keeps even its device type F,
// which the text release would turn into K.
TEST_F(HistoryMigration, ACurrentFileUnderTheRecordReleaseIsCopiedBackUnchanged) {
    insert({.deviceType = 'F'});
    const std::string original = bytesOf(file);
    ASSERT_EQ(sqlumigr(&db, kRecordRelease), 0);
    EXPECT_EQ(bytesOf(file), original);
    EXPECT_EQ(bytesOf(copy), original);
    EXPECT_EQ(bytesOf(work), "");
}

TEST_F(HistoryMigration, RefusalsLeaveTheMarkerForTheNextCall) {
    insert({.deviceType = 'F'});
    const std::string original = bytesOf(file);
    // The release is refused only after the marker has been filled, so the next call can start
    // from it.
    EXPECT_EQ(sqlumigr(&db, 0x0300), SQLO_CALL_FAILED);  // 0x800F00FC
    EXPECT_EQ(bytesOf(work), original);
    ASSERT_EQ(sqlumigr(&db, kTextRelease), 0);
    EXPECT_EQ(entriesOfFile(file).size(), 1u);

    // Without this, a marker left by the first half could be taken for the input of the second.
    std::filesystem::remove(work);
    writeOld({{.operation = 'B'}, {.operation = 'L'}});
    std::string cut = bytesOf(file);
    // The file is 512 + 2 * 512 = 1536 bytes long and shrinks to 1436, which leaves 412 bytes of
    // the second main record and cuts off its status and command length.
    cut.resize(cut.size() - 100);
    writeBytes(file, cut);
    EXPECT_EQ(sqlumigr(&db, kRecordRelease), SQLUH_RC_FILE_UNUSABLE);
    EXPECT_EQ(bytesOf(work), cut);  // not done: the next call starts again from it
}

}  // namespace
