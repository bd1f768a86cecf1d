// The load message file and the reports into it (LoadMessageFile), the
// mapping of reason codes (ZrcMapping), the phase messages (PhaseMessage),
// the transfer-buffer size (LoadBufferSize), the growable media lists
// (LoadMediaList) and the control blocks' allocation (LoadControlBlocks),
// over the real message file, control file, pools and fault hooks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "PipelineTestSupport.h"
#include "kvtfault.h"
#include "sqluFileTMod.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlutextutil.h"
#include "sqluvld.h"
#include "sqlz.h"

namespace {

using pipetest::LoadBlocks;

// sqlerrmc carries no terminator, so sqlerrml alone sets the length; a result keeps the 0xFF bytes
// between tokens.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }
// sqlerrp is a fixed field of eight bytes without a terminator, so the length is given here; names
// compared with it have exactly eight characters, such as "SQLULDAT".
std::string probeOf(const sqlca& ca) { return std::string(ca.sqlerrp, 8); }
// Builds the expected token text: the parts with one 0xFF byte between neighbours, as sqlerrmc
// holds them. {"1", "4", "7"} becomes five bytes, with no separator at either end.
std::string joined(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) {
        if (!s.empty()) s += '\xFF';
        s += p;
    }
    return s;
}

// Gives each test a message file of its own, reached through b_. Injected faults are process-wide
// state to these tests, so they are reset on both sides of a test; one left armed would hit a
// write of the next test.
class LoadMessageFile : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        sqlulForgetSavedError();
        b_.openMessageFile();
    }
    void TearDown() override { kvtFaultReset(); }
    LoadBlocks b_;
};

// Writes a positive code (a warning) and then a negative one (an error) and reads both back. The
// order in the file must be the order of the calls.
TEST_F(LoadMessageFile, RecordsAreWholeSqlcasInOrder) {
    const char* t[2] = {"LOAD", "now"};
    ASSERT_EQ(sqlulumw(&b_.cacb, 3500, 2, nullptr, t, "SQLULDAT", &b_.ca, 1), 0);
    ASSERT_EQ(sqlulumw(&b_.cacb, -3011, 0, nullptr, nullptr, "SQLULINI", &b_.ca, 1), 0);
    const auto m = b_.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].sqlcode, 3500);
    // 136 is the size of a whole sqlca, which the structure states about itself; a cut or shifted
    // record would not show it here.
    EXPECT_EQ(m[0].sqlcabc, 136);
    EXPECT_EQ(tokensOf(m[0]), joined({"LOAD", "now"}));
    EXPECT_EQ(probeOf(m[0]), "SQLULDAT");
    EXPECT_NE(std::string(m[0].sqlstate, 5), "     ");  // sqlofica before the write
    EXPECT_EQ(m[1].sqlcode, -3011);
    // A warning goes into a scratch sqlca, an error into the caller's.
    EXPECT_EQ(b_.ca.sqlcode, -3011);
}

// The write of a warning is made to fail. The warning itself is lost, and the caller's sqlca,
// which a warning normally leaves alone, now carries -3508 with the file's name as the last token.
TEST_F(LoadMessageFile, WarningOnAFullDiskBecomesTheFilesError) {
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_ENOSPC);
    EXPECT_NE(sqlulumw(&b_.cacb, 3107, 0, nullptr, nullptr, "SQLUVLD", &b_.ca, 1), 0);
    EXPECT_EQ(b_.ca.sqlcode, -3508);
    EXPECT_EQ(tokensOf(b_.ca), joined({"TEMP_FILE", "3", b_.acb.msgFileName}));
    EXPECT_EQ(probeOf(b_.ca), "SQLULUMW");
    EXPECT_TRUE(b_.messages().empty());
}

// The opposite of the warning's case: the caller already has a real error, so the failed write
// shows in the return value (-3007) and must not replace -2044 or its token in the sqlca.
TEST_F(LoadMessageFile, ErrorWhoseWriteFailsKeepsTheError) {
    for (int how : {KVT_FAULT_WRITE_ENOSPC, KVT_FAULT_WRITE_EIO}) {
        // Cleared in each round, so that the -2044 checked in the second round comes from that
        // round's call.
        sqloinca(&b_.ca);
        kvtFaultFailWrite(1, how);
        const char* t = "x";
        EXPECT_EQ(sqlulumw(&b_.cacb, -2044, 1, nullptr, &t, "SQLULRID", &b_.ca, 1), -3007) << how;
        EXPECT_EQ(b_.ca.sqlcode, -2044);
        EXPECT_EQ(tokensOf(b_.ca), "x");
    }
}

// Without a common area there is no file to write to, and the call still returns 0. With the write
// flag at 0 the sqlca is filled all the same: -3012 replaces what the first call may have left,
// and the file stays empty.
TEST_F(LoadMessageFile, WithoutCommonAreaOrWriteFlagNothingIsWritten) {
    EXPECT_EQ(sqlulumw(nullptr, -3011, 0, nullptr, nullptr, "SQLULDAT", &b_.ca, 1), 0);
    EXPECT_EQ(sqlulumw(&b_.cacb, -3012, 0, nullptr, nullptr, "SQLULDAT", &b_.ca, 0), 0);
    EXPECT_EQ(b_.ca.sqlcode, -3012);
    EXPECT_TRUE(b_.messages().empty());
}

TEST_F(LoadMessageFile, RowLevelMessagesOnlyWithRowWarnings) {
    // A code of the table that maps into the row-level range (-332).
    sqle_agent_privatecb agent{};
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    pipetest::AdoptedThread thread;
    // Fetched once the thread is adopted, since the agent pointer set below lives in this thread's
    // static data.
    sd = sqlo_get_static_data();
    ASSERT_NE(sd, nullptr);
    void* saved = sd->agent;
    sd->agent = &agent;
    sqluFileTModOptions mods{};
    b_.acb.modifierBlock = &mods;
    // Both probes return -332 in both rounds; the modifier decides just whether SQLULISR also
    // writes a record. Round 0 writes SQLULDAT alone, round 1 writes SQLULISR and then SQLULDAT,
    // which makes the three records checked below.
    for (int warnings : {0, 1}) {
        mods.rowWarnings = warnings;
        sqloinca(&b_.ca);
        EXPECT_EQ(sqlulErrToSqlca(&b_.cacb, &b_.ca, "SQLULISR", int32_t(0x800F005A)), -332);
        sqloinca(&b_.ca);
        EXPECT_EQ(sqlulErrToSqlca(&b_.cacb, &b_.ca, "SQLULDAT", int32_t(0x800F005A)), -332);
    }
    // Put back before the assertions that can leave the test early: agent is a local, and the
    // thread's static data would otherwise point to a dead object.
    sd->agent = saved;
    const auto m = b_.messages();
    ASSERT_EQ(m.size(), 3u);  // SQLULISR once (with row warnings), SQLULDAT twice
    EXPECT_EQ(probeOf(m[0]), "SQLULDAT");
    EXPECT_EQ(probeOf(m[1]), "SQLULISR");
    EXPECT_EQ(probeOf(m[2]), "SQLULDAT");
}

// These three codes come back unchanged and touch neither the sqlca nor the file, unlike the
// mapped codes, which do both.
TEST_F(LoadMessageFile, StopCodesAreNoMessages) {
    for (int32_t code : {-3530, -3531, -3533}) EXPECT_EQ(sqlulErrToSqlca(&b_.cacb, &b_.ca, "SQLULDAT", code), code);
    EXPECT_EQ(b_.ca.sqlcode, 0);
    EXPECT_TRUE(b_.messages().empty());
}

// All threads write through one cacb to one file. Code and token both carry the thread's number,
// so a record mixed from two threads shows up: 3005 has to come with "T5".
TEST_F(LoadMessageFile, EightThreadsLeaveEveryRecordWhole) {
    constexpr int kThreads = 8, kEach = 10000;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            char token[16];
            std::snprintf(token, sizeof token, "T%d", i);
            const char* t = token;
            // No caller's sqlca is passed, so the threads share none; the codes 3000 to 3007 are
            // positive and are built in a scratch sqlca.
            for (int n = 0; n < kEach; ++n) (void)sqlulumw(&b_.cacb, 3000 + i, 1, nullptr, &t, "SQLULDAT", nullptr, 1);
        });
    for (auto& t : threads) t.join();
    const auto m = b_.messages();
    ASSERT_EQ(m.size(), size_t(kThreads * kEach));
    std::vector<int> seen(kThreads, 0);
    for (const sqlca& r : m) {
        ASSERT_EQ(r.sqlcabc, 136);
        const int i = r.sqlcode - 3000;
        // Checked before i is used as an index into seen; a damaged code would otherwise count
        // outside the vector.
        ASSERT_TRUE(i >= 0 && i < kThreads);
        ASSERT_EQ(tokensOf(r), "T" + std::to_string(i));
        ++seen[size_t(i)];
    }
    // The total alone could hide a record lost by one thread and doubled by another, so each
    // thread's share is checked too.
    for (int n : seen) EXPECT_EQ(n, kEach);
}

// The result lands in the sqlca of the RIDder's essentials, not in b_.ca, and the call returns 0
// in all three cases. The first token follows sortChoice: 0 gives "1", 1 gives "2".
TEST_F(LoadMessageFile, SortFailureWithTheLibraryIndicator) {
    squeduessentials ess{};
    sqlca ridder;
    sqloinca(&ridder);
    ess.ca = &ridder;
    b_.acb.ridderEssentials = &ess;
    EXPECT_EQ(sqlulSortSqlca(&b_.cacb, 4, 7, nullptr), 0);
    EXPECT_EQ(ridder.sqlcode, -3514);
    EXPECT_EQ(tokensOf(ridder), joined({"1", "4", "7"}));
    EXPECT_EQ(probeOf(ridder), "SQLULINI");
    sqloinca(&ridder);
    b_.acb.sortChoice = 1;  // the outside library: its reason is 0 and nothing is written
    EXPECT_EQ(sqlulSortSqlca(&b_.cacb, 4, 7, nullptr), 0);
    EXPECT_EQ(tokensOf(ridder), joined({"2", "4", "0"}));
    EXPECT_EQ(probeOf(ridder), "ZORAREVE");
    // Still the one record of the first call: the second filled the sqlca without writing.
    ASSERT_EQ(b_.messages().size(), 1u);
    // The sort's own sqlca: into the file and into the caller's.
    sqloinca(&ridder);
    // A code already in sortSqlca comes before the -3514 built from the arguments. sortChoice is
    // still 1 here, yet this error is written to the file as the second record.
    sqlegsca(-955, 0, nullptr, nullptr, &b_.cacb.sortSqlca);
    EXPECT_EQ(sqlulSortSqlca(&b_.cacb, 4, 7, nullptr), 0);
    EXPECT_EQ(ridder.sqlcode, -955);
    EXPECT_EQ(b_.messages().size(), 2u);
}

// A text of nothing but blanks keeps one of them, while an empty text stays empty. The text is
// changed in place, hence the copy into a local buffer.
TEST(LoadMessageFileText, StripTrailingBlanksAndHistoryNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"A   ", "A"}, {"   ", " "}, {"AB C  ", "AB C"}, {"", ""}, {"X", "X"}};
    for (const auto& c : cases) {
        char text[16];
        std::strcpy(text, c.in);
        EXPECT_STREQ(sqluStripTrailingBlanks(text), c.out) << '"' << c.in << '"';
    }
    sqle_dbcb db{};
    // The path already ends in a slash, and the three names follow it directly.
    std::strcpy(db.path, "/db/KVTDB/");
    char h[300], b[300], m[300];
    ASSERT_EQ(sqluhBuildFileNames(&db, h, b, m), 0);
    EXPECT_STREQ(h, "/db/KVTDB/kvtrhist.asc");
    EXPECT_STREQ(b, "/db/KVTDB/kvtrhist.bak");
    EXPECT_STREQ(m, "/db/KVTDB/kvtrhist.mg6");
}

// ------------------------------------------------------------ ZrcMapping

TEST(ZrcMapping, TheTableOfCases) {
    // Where a token is expected it is the low 16 bits of the code in decimal: 0x0062 is 98, 0x1234
    // is 4660, 0x00B8 is 184 and 0x0005 is 5.
    const struct {
        int32_t code;
        int32_t sqlcode;
        std::string tokens;
    } cases[] = {
        // A -902 row: severe, its reason value the one token.
        {int32_t(0x800F0062), -902, "98"},
        // An error without a row is the generic system error, reason value as token.
        {int32_t(0x80FF1234), -902, std::to_string(0x1234)},
        // A code that maps to no error still fails: -2038; its class 7 is
        // severe, so the token is its reason value.
        {int32_t(0x070F00B8), -2038, "184"},
        // Without a severe class the token names the code itself.
        {int32_t(0x00000005), -2038, "5"},
        // A plain error keeps its sqlcode without tokens.
        {int32_t(0x800F005A), -332, ""},
    };
    for (const auto& c : cases) {
        sqlca ca;
        sqloinca(&ca);
        char buffer[SQLU_ZRC_TOKEN_SIZE];
        // Both start with values no case expects, so a call that leaves them unset fails the
        // checks.
        int32_t sqlcode = 0, count = -1;
        EXPECT_EQ(sqlulZrcToSqlcode(&ca, "SQLULDAT", c.code, &sqlcode, &count, nullptr, nullptr, buffer), c.sqlcode)
            << std::hex << c.code;
        EXPECT_EQ(sqlcode, c.sqlcode);
        EXPECT_EQ(tokensOf(ca), c.tokens) << std::hex << c.code;
        EXPECT_EQ(count, c.tokens.empty() ? 0 : 1);
        EXPECT_EQ(probeOf(ca), "SQLULDAT");
        int32_t reason = 0;
        sqlzGetZRCInfo(c.code, nullptr, &reason, nullptr, nullptr);
        // The reason value is kept in sqlerrd[1] in every case, also for -332, where no token
        // shows it.
        EXPECT_EQ(ca.sqlerrd[1], reason);
    }
}

// The first error wins: with -911 in place sqlulers returns 0 and changes nothing. The same code
// on a cleared sqlca maps to -902, which shows that the earlier 0 came from the standing error and
// not from the code.
TEST(ZrcMapping, AnErrorStandsAndSqlulersLeavesIt) {
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(-911, 0, nullptr, nullptr, &ca);
    EXPECT_EQ(sqlulers(&ca, "SQLULDAT", int32_t(0x800F0062)), 0);
    EXPECT_EQ(ca.sqlcode, -911);
    sqloinca(&ca);
    EXPECT_EQ(sqlulers(&ca, "SQLULDAT", int32_t(0x800F0062)), -902);
}

// The cacb is null, so the mapping has to work with the sqlca alone. The second code proves that
// -3011 is no catch-all: it must give another error, though still a negative one.
TEST(ZrcMapping, DataManagerMemoryFailuresAreOutOfMemory) {
    sqlca ca;
    sqloinca(&ca);
    EXPECT_EQ(sqlulDmErrToSqlca(nullptr, &ca, int32_t(0x8B0F0000), "SQLULDAT"), -3011);
    EXPECT_EQ(probeOf(ca), "SQLULDAT");
    sqloinca(&ca);
    EXPECT_NE(sqlulDmErrToSqlca(nullptr, &ca, SQLZ_BAD_BLOCK, "SQLULDAT"), -3011);
    EXPECT_LT(ca.sqlcode, 0);
}

// ------------------------------------------------------------ PhaseMessage

class PhaseMessage : public ::testing::Test {
protected:
    // Sets up what a phase message touches: the message file, the table's name for the diagnostic
    // log, and a new control file whose image holds the phase bits.
    void SetUp() override {
        kvtFaultReset();
        b_.openMessageFile();
        std::strcpy(b_.acb.schema, "KVTOWNER");
        std::strcpy(b_.acb.tabName, "STAFF");
        const std::string prefix = b_.folder.file("ctl");
        const std::string min = b_.folder.file("ctl.min");
        ASSERT_EQ(mgr_.init(b_.pool, nullptr, prefix.c_str(), 0, min.c_str()), 0);
        ASSERT_EQ(mgr_.create(SQLUL_CTL_CREATE_NEW, 3, 7, 'I', 4096, 4096, nullptr, nullptr, nullptr), 0);
        b_.acb.ctlFileMgr = &mgr_;
    }
    void TearDown() override {
        sqlulPhaseTimeText = saved_;
        // mgr_ is declared after b_ and so destroyed before it; the pointer is cleared first so
        // that b_ never holds a dead manager.
        b_.acb.ctlFileMgr = nullptr;
        (void)mgr_.close();
        (void)mgr_.term();
        kvtFaultReset();
    }
    // Reads the manager's image in memory, not the file on disk.
    bool bit(int n) { return sqlulCtlTestBit(mgr_.image(), n) != 0; }
    LoadBlocks b_;
    sqlulCtrlFileMgr mgr_;
    // Taken when the fixture is built, before a test can replace the hook; TearDown puts it back,
    // since the hook is global and would fail later tests.
    int (*saved_)(char*) = sqlulPhaseTimeText;
};

// The third argument picks the side of the phase: 1 is the start (bit 16, code 3500), 0 is the end
// (bit 17, code 3515). Bit 17 must still be clear after the start.
TEST_F(PhaseMessage, LoadStartAndEnd) {
    datautiltest::DiagCapture diag;
    ASSERT_EQ(sqlulPhaseMessage(&b_.cacb, "LOAD", 1, &b_.ca), 0);
    EXPECT_TRUE(bit(16));
    EXPECT_FALSE(bit(17));
    ASSERT_EQ(sqlulPhaseMessage(&b_.cacb, "LOAD", 0, &b_.ca), 0);
    EXPECT_TRUE(bit(17));
    const auto m = b_.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].sqlcode, 3500);
    EXPECT_EQ(m[1].sqlcode, 3515);
    // Just the phase name and its separator are compared, because the text after them is not
    // fixed.
    EXPECT_EQ(tokensOf(m[0]).substr(0, 5), "LOAD\xFF");
    bool started = false, completed = false;
    for (const auto& e : diag.entries()) {
        if (e.body.find("Starting LOAD phase at ") != std::string::npos) {
            started = true;
            EXPECT_NE(e.body.find(". Table KVTOWNER.STAFF"), std::string::npos) << e.body;
        }
        if (e.body.find("Completed LOAD phase at ") != std::string::npos) completed = true;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(completed);
}

// Each name has its own pair of bits, start and end. Three names with two calls give six records,
// and the call with "Load" adds the seventh.
TEST_F(PhaseMessage, BitsByExactName) {
    const struct {
        const char* name;
        int start, end;
    } cases[] = {{"BUILD", 18, 19}, {"DELETE", 20, 21}, {"INDEX COPY", 31, 32}};
    for (const auto& c : cases) {
        ASSERT_EQ(sqlulPhaseMessage(&b_.cacb, c.name, 1, &b_.ca), 0);
        EXPECT_TRUE(bit(c.start)) << c.name;
        ASSERT_EQ(sqlulPhaseMessage(&b_.cacb, c.name, 0, &b_.ca), 0);
        EXPECT_TRUE(bit(c.end)) << c.name;
    }
    // Bits set by earlier calls stay set, so the test compares with a copy taken before the call
    // instead of expecting clear bits. The name is matched by case: "Load" is not "LOAD".
    uint8_t before[2992];
    std::memcpy(before, mgr_.image(), sizeof before);
    ASSERT_EQ(sqlulPhaseMessage(&b_.cacb, "Load", 1, &b_.ca), 0);  // another name: message, no bit
    for (int n = 0; n < 64; ++n) EXPECT_EQ(sqlulCtlTestBit(mgr_.image(), n), sqlulCtlTestBit(before, n)) << n;
    EXPECT_EQ(b_.messages().size(), 7u);
}

// The phase does not start without its time: the bit stays clear, and the one record in the file
// is not joined by a start message.
TEST_F(PhaseMessage, AFailingTimeCallGives3012) {
    sqlulPhaseTimeText = [](char*) { return int(SQLO_CALL_FAILED); };
    EXPECT_EQ(sqlulPhaseMessage(&b_.cacb, "LOAD", 1, &b_.ca), -3012);
    EXPECT_EQ(b_.ca.sqlcode, -3012);
    EXPECT_EQ(b_.ca.sqlerrml, 0);
    ASSERT_EQ(b_.messages().size(), 1u);
    EXPECT_FALSE(bit(16));
}

TEST_F(PhaseMessage, AFailedControlFileWriteEndsTheStep) {
    // The control file would otherwise claim a phase that did not start.
    kvtFaultFailSync(1);
    // The empty file shows that no start message went out ahead of the failed control file write.
    // Writing the message first would leave a 3500 record for a phase that never began.
    const int rc = sqlulPhaseMessage(&b_.cacb, "LOAD", 1, &b_.ca);
    EXPECT_LT(rc, 0);
    EXPECT_LT(b_.ca.sqlcode, 0);
    EXPECT_TRUE(b_.messages().empty());
}

// ------------------------------------------------------------ LoadBufferSize

TEST(LoadBufferSize, TheThreeRules) {
    // Each expected size is the data size plus 515, rounded up to the next 4096, also for pages of
    // 32 KB. 262144 + 515 = 262659 gives 65 x 4096 = 266240. In the fourth case the extent is 4 x
    // 4096 = 16384, which is raised to 65536; with 515 added that is 66051, and so 17 x 4096 =
    // 69632.
    const struct {
        uint32_t kind, pageSize, extent;
        int32_t dataBufferPages;
        int32_t expected;
    } cases[] = {
        {SQLB_POOL_SMS, 4096, 32, 3000, 266240},   // plenty of memory: 262144 + 515
        {SQLB_POOL_SMS, 32768, 32, 100, 528384},   // 16 pages of 32 KB + 515
        {SQLB_POOL_SMS, 4096, 32, 100, 135168},    // at least 128 KB + 515
        {SQLB_POOL_DMS, 4096, 4, 3000, 69632},     // the extent, at least 64 KB + 515
        {SQLB_POOL_DMS, 32768, 8, 100, 266240},    // 256 KB of extent + 515
    };
    for (const auto& c : cases) {
        LoadBlocks b(LoadBlocks::Counts{}, false);
        SQLD_TCB tcb{};
        tcb.dataObject.poolType = c.kind;
        tcb.dataObject.pageSize = c.pageSize;
        tcb.dataObject.extentSize = c.extent;
        b.cacb.tableTCB = &tcb;
        b.options.dataBufferPages = c.dataBufferPages;
        EXPECT_EQ(sqluuBufferSize(&b.cacb), c.expected) << c.kind << " " << c.pageSize;
    }
}

// The data object's extent of 4 pages alone would give 69632, as in the table of rules; the LOB
// object's 32 pages must win although it lies in another pool.
TEST(LoadBufferSize, TheLargestExtentOfTheDmsObjects) {
    LoadBlocks b(LoadBlocks::Counts{}, false);
    SQLD_TCB tcb{};
    const auto dms = [](SQLB_OBJECT_DESC& d, uint16_t pool, uint32_t extent) {
        d.poolId = pool;
        d.objectId = 4;
        d.poolType = SQLB_POOL_DMS;
        d.pageSize = 4096;
        d.extentSize = extent;
    };
    dms(tcb.dataObject, 2, 4);
    dms(tcb.lobDesc, 3, 32);
    b.cacb.tableTCB = &tcb;
    EXPECT_EQ(sqluuBufferSize(&b.cacb), 135168);  // 32 x 4 KB + 515
}

// ------------------------------------------------------------ LoadMediaList

class LoadMediaList : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override {
        // Frees whatever list_ points to now, since growth may have replaced the block make()
        // allocated. This has to happen before b_ goes, as the block comes from its pool.
        if (list_) (void)sqlofmblkEx(list_);
        kvtFaultReset();
    }
    // Lays out the list as one block: the header, then capacity slots of 260 bytes. entries points
    // into that same block, so a grown list needs the pointer set anew and not just copied.
    void make(char type, int32_t capacity) {
        void* block = nullptr;
        ASSERT_EQ(sqlogmblk(b_.pool, sizeof(SQLU_MEDIA_LIST_HDR) + 260 * size_t(capacity), SQLO_MEM_CLEAR, &block), 0);
        std::memset(block, 0, sizeof(SQLU_MEDIA_LIST_HDR));
        list_ = block;
        auto* h = static_cast<SQLU_MEDIA_LIST_HDR*>(list_);
        h->type = type;
        h->entries = reinterpret_cast<uint8_t*>(h + 1);
        capacity_ = capacity;
    }
    // The zero fill ends the name, which has to be shorter than the 520 bytes of the record.
    static std::vector<char> record(const std::string& name) {
        std::vector<char> r(520, 0);
        std::memcpy(r.data(), name.data(), name.size());
        return r;
    }
    SQLU_MEDIA_LIST_HDR* head() { return static_cast<SQLU_MEDIA_LIST_HDR*>(list_); }
    // The name starts four bytes into its slot of 260: entry 4 is read at 4 x 260 + 4 = 1044.
    std::string entry(int i) { return std::string(reinterpret_cast<char*>(head()->entries + 260 * i + 4)); }
    LoadBlocks b_{LoadBlocks::Counts{}, false};
    void* list_ = nullptr;
    int32_t capacity_ = 0;
};

TEST_F(LoadMediaList, AFifthEntryDoublesTheCapacityAndKeepsTheFour) {
    make('S', 4);
    for (int i = 0; i < 5; ++i) {
        const auto r = record("/data/file" + std::to_string(i));
        // The fourth argument is the number of entries needed after the call. It runs from 1 to 5
        // here, and 5 is the first to exceed the capacity of 4. The call may move the list, so
        // head() is asked again each time.
        ASSERT_EQ(sqluuAddMediaEntry(r.data(), &list_, &capacity_, head()->count + 1, b_.pool), 0);
    }
    EXPECT_EQ(capacity_, 8);
    ASSERT_EQ(head()->count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entry(i), "/data/file" + std::to_string(i));
}

// Doubling goes on until the need fits: 4, 8, 16, 32. The needed number does not choose the slot:
// the first record lands in slot 0 although 20 were asked for.
TEST_F(LoadMediaList, TwentyAtOnceGrowsToThirtyTwo) {
    make('S', 4);
    const auto r = record("/data/one");
    ASSERT_EQ(sqluuAddMediaEntry(r.data(), &list_, &capacity_, 20, b_.pool), 0);
    EXPECT_EQ(capacity_, 32);
    EXPECT_EQ(entry(0), "/data/one");
}

TEST_F(LoadMediaList, AFailedGrowthLeavesTheListAsItWas) {
    make('S', 1);
    const auto r = record("/data/first");
    ASSERT_EQ(sqluuAddMediaEntry(r.data(), &list_, &capacity_, 1, b_.pool), 0);
    void* before = list_;
    // Armed after the first entry, which fits without growing; the next allocation is the growth
    // for the second.
    kvtFaultFailAllocation(1, nullptr, 0);
    const auto s = record("/data/second");
    EXPECT_EQ(sqluuAddMediaEntry(s.data(), &list_, &capacity_, 2, b_.pool), -3011);
    // The old block must stay in place and be usable until the new one exists; a list freed or
    // changed too early would lose the first entry.
    EXPECT_EQ(list_, before);
    EXPECT_EQ(capacity_, 1);
    EXPECT_EQ(head()->count, 1);
    EXPECT_EQ(entry(0), "/data/first");
}

// ------------------------------------------------------------ LoadControlBlocks

class LoadControlBlocks : public ::testing::Test {
protected:
    // Two pools keep the accounts apart: load_ is handed to sqlulGetCBMemory directly, while db_
    // travels in the request as tbufPool and is where the statistics buffers are measured.
    void SetUp() override {
        kvtFaultReset();
        ASSERT_EQ(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &load_), 0);
        ASSERT_EQ(sqlogmpol2(nullptr, 60, SQLO_POOL_NO_LIMIT, 0, 0, 0, &db_), 0);
        req_.options = &options_;
        req_.tbufPool = db_;
        options_.fileType = '1';
        tcb_.maxRecordLength = 200;
        sqloinca(&ca_);
    }
    void TearDown() override {
        kvtFaultReset();
        (void)sqlofpol(load_);
        (void)sqlofpol(db_);
    }
    static uint64_t used(SQLO_MEM_POOL p) {
        uint64_t size = 0, u = 0;
        (void)sqloGetPoolInfo(p, &size, &u);
        return u;
    }
    SQLO_MEM_POOL load_ = nullptr, db_ = nullptr;
    SQLU_LOAD_OPTIONS options_{};
    SQLU_LOAD_REQUEST req_{};
    SQLD_TCB tcb_{};
    sqlca ca_{};
};

TEST_F(LoadControlBlocks, StatisticsBuffersByMediaType) {
    // Five entries per medium: three media of type 'S' give 15, and 15 x 260 = 3900 bytes. 'S' and
    // 'C' count 260 bytes an entry, 'L' and 'I' 220. A count of 0, as with 'I', still gets five.
    // 'Q' with action 0 gets one entry sized by its statement, 40 + 21 bytes, but with action 4
    // the usual five.
    const struct {
        char type;
        int32_t media, statement, action;
        int32_t capacity;
        size_t bytes;
    } cases[] = {{'S', 3, 0, 0, 15, 3 * 1300}, {'C', 1, 0, 13, 5, 1300},  {'L', 2, 0, 0, 10, 2 * 1100},
                 {'Q', 1, 40, 0, 1, 40 + 21},   {'Q', 1, 40, 4, 5, 1100}, {'I', 0, 0, 0, 5, 1100}};
    for (const auto& c : cases) {
        options_.media.mediaType = c.type;
        options_.media.count = c.media;
        options_.media.statementLength = c.statement;
        req_.action = c.action;
        const uint64_t before = used(db_);
        sqlucacb* cacb = nullptr;
        ASSERT_EQ(sqlulGetCBMemory(&cacb, &req_, load_, nullptr, nullptr, &tcb_, 0, &ca_), 0) << c.type;
        sqlulacb* acb = cacb->pLoadACB;
        EXPECT_EQ(acb->inStatsCap, c.capacity) << c.type;
        // A lower bound, because the pool's use may also include other blocks and the allocator's
        // own overhead.
        EXPECT_GE(used(db_) - before, c.bytes + sizeof(SQLU_MEDIA_LIST_HDR)) << c.type;
        const auto* h = static_cast<const SQLU_MEDIA_LIST_HDR*>(acb->pInStats);
        EXPECT_EQ(h->type, c.type);
        EXPECT_EQ(h->count, 0);
        EXPECT_EQ(h->entries, reinterpret_cast<const uint8_t*>(h + 1));
        EXPECT_EQ(acb->statusSize, 1001);
        EXPECT_EQ(acb->pStatus[0], '3');
        EXPECT_EQ(acb->memPool, load_);
        EXPECT_EQ(cacb->pSqlca, &ca_);
        EXPECT_EQ(acb->pMRParm != nullptr && acb->pMWParm != nullptr, true);
        EXPECT_EQ(static_cast<void*>(cacb->queueTable) > static_cast<void*>(acb), true);  // one block, in order
        sqlulFreeCBMemory(cacb);
        // The release has to bring the pool back to where this case began; otherwise the leak
        // would also blur the next case.
        EXPECT_EQ(used(db_), before);
    }
}

// Two sessions give 2 x 5 = 10 entries. The list's head says 'S' although the target's type is
// 'L', so its entries are to be read by the head's type and not by the target's.
TEST_F(LoadControlBlocks, CopyTargetsGetTheirOwnBuffer) {
    SQLU_COPY_TARGETS copy{};
    copy.type = 'L';
    copy.sessions = 2;
    options_.copy = &copy;
    options_.media.mediaType = 'S';
    options_.media.count = 1;
    sqlucacb* cacb = nullptr;
    ASSERT_EQ(sqlulGetCBMemory(&cacb, &req_, load_, nullptr, nullptr, &tcb_, 0, &ca_), 0);
    EXPECT_EQ(cacb->pLoadACB->copyStatsCap, 10);
    EXPECT_EQ(static_cast<const SQLU_MEDIA_LIST_HDR*>(cacb->pLoadACB->pCopyStats)->type, 'S');
    sqlulFreeCBMemory(cacb);
}

TEST_F(LoadControlBlocks, EveryAllocationFailingLeavesNothing) {
    options_.media.mediaType = 'S';
    options_.media.count = 1;
    // A copy target is added so that the allocation of its buffer is among those counted and
    // failed.
    SQLU_COPY_TARGETS copy{};
    copy.type = 'S';
    copy.sessions = 1;
    options_.copy = &copy;
    // Count the allocations of one set-up, then fail each in turn.
    kvtFaultReset();
    const unsigned long start = kvtFaultAllocationCount();
    sqlucacb* cacb = nullptr;
    ASSERT_EQ(sqlulGetCBMemory(&cacb, &req_, load_, nullptr, nullptr, &tcb_, 0, &ca_), 0);
    const unsigned long n = kvtFaultAllocationCount() - start;
    sqlulFreeCBMemory(cacb);
    // Guards the loop below, which would pass without testing anything if the counter stood still.
    ASSERT_GE(n, 5u);
    for (unsigned k = 1; k <= n; ++k) {
        kvtFaultReset();
        sqloinca(&ca_);
        kvtFaultFailAllocation(k, nullptr, 0);
        // A junk pointer that is not null, so that the check for nullptr proves the failing call
        // cleared it.
        cacb = reinterpret_cast<sqlucacb*>(1);
        EXPECT_EQ(sqlulGetCBMemory(&cacb, &req_, load_, nullptr, nullptr, &tcb_, 0, &ca_), -3011) << k;
        EXPECT_EQ(cacb, nullptr);
        EXPECT_EQ(ca_.sqlcode, -3011) << k;
        // Both pools were empty before the round, so any byte in use is one that the failed set-up
        // did not give back, whichever step it stopped at.
        EXPECT_EQ(used(load_), 0u) << k;
        EXPECT_EQ(used(db_), 0u) << k;
    }
}

// Three different counts make a swapped group visible. Counted from pMREDU, the formatters start
// at 1, the RIDder is at 4, the BM entries start at 5, the MW entry is at 7 and the scanner at 8.
TEST_F(LoadControlBlocks, QueueRecordsAndEntriesInTheirOrder) {
    LoadBlocks b(LoadBlocks::Counts{3, 2, 1});
    squeduinfo& t = b.table;
    EXPECT_EQ(t.numEntries, 3 + 2 + 1 + 5);
    // That is 14 queues. Counted from mrQ, frmInQ is at 1, bmOwnQ at 4, frmRetQ at 6, ridQ at 9
    // and ridScanQ at 13, the last one.
    EXPECT_EQ(t.numQueues, 2 * 3 + 2 + 6);
    EXPECT_EQ(t.pFrmEDU, t.pMREDU + 1);
    EXPECT_EQ(t.pRidderEDU, t.pFrmEDU + 3);
    EXPECT_EQ(t.pBMEDU, t.pRidderEDU + 1);
    EXPECT_EQ(t.pMWEDU, t.pBMEDU + 2);
    EXPECT_EQ(t.pTscEDU, t.pMWEDU + 1);
    for (int32_t i = 0; i < t.numEntries; ++i) {
        EXPECT_EQ(t.entries[i].status, SQLU_EDU_STATUS_STARTING);
        EXPECT_EQ(t.entries[i].lastMsg, 255);
    }
    // The plain queues in the order of creation, all created.
    EXPECT_EQ(t.frmInQ, t.mrQ + 1);
    EXPECT_EQ(t.bmOwnQ, t.frmInQ + 3);
    EXPECT_EQ(t.frmRetQ, t.bmOwnQ + 2);
    EXPECT_EQ(t.ridQ, t.frmRetQ + 3);
    EXPECT_EQ(t.ridScanQ, t.ridQ + 4);
    for (int32_t i = 0; i < t.numQueues; ++i) EXPECT_EQ(t.queues[i].state, SQLU_QSTATE_CREATED) << i;
    // The agent's entry and its queue have other states than those checked in the two loops, so
    // neither belongs to the table's arrays.
    EXPECT_EQ(t.pAgentEDU->status, SQLU_EDU_STATUS_AGENT);
    EXPECT_EQ(t.pAgentEDU->queue->state, SQLU_QSTATE_USABLE);
}

}  // namespace

namespace {

// The file is new in a scratch folder, so its mode comes from the create call. All nine permission
// bits are compared: a bit for group or others fails the test, and so does a missing one for the
// owner.
TEST(LoadMessageFileText, TheMessageFileIsTheOwnersAlone) {
    zqtest::ScratchFolder folder("msgmode");
    const std::string name = (folder.path() / "load.msg").string();
    SQLO_FHANDLE h = -1;
    int32_t open = 0;
    ASSERT_EQ(sqlulOpenMsgfile(name.c_str(), &h, &open, SQLUL_OPEN_CREATE), 0);
    (void)sqloclose(h);
    struct stat st{};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
