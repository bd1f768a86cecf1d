// kvteng as its users run it: as a program, over a database of a test
// instance, each step a process of its own, so that every step after the
// first reads what an ended process left on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "KvtTestInstall.h"
#include "kvtcatalog.h"
#include "programrun.h"
#include "sqldlob.h"
#include "sqlp.h"
#include "tablepages.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

// Every scalar type of the page store, in one table of its own table space
// (SMS unless told).
std::string allTypes(const std::string& managedBy = "MANAGED BY SYSTEM USING ('data1')") {
    return "-- a table space of its own and a table of every scalar type\n"
           "CREATE TABLESPACE DATA1 " + managedBy + ";\n"
           "CREATE TABLE APP.ALLTYPES (S SMALLINT, I INTEGER NOT NULL, B BIGINT, D DECIMAL(9,2), R REAL, F DOUBLE,\n"
           "  C CHAR(5), V VARCHAR(20), DT DATE, TM TIME, TS TIMESTAMP, G GRAPHIC(3), VG VARGRAPHIC(10)) IN DATA1;\n";
}

// These bytes are both the load input and the expected dump, so they must already be canonical:
// two decimals for DECIMAL(9,2), CHAR(5) padded to five characters, inner quotes doubled. An empty
// field is null, while a pair of quotes is an empty string. The literal is split before "b "
// because a hex escape would otherwise take the b as another digit.
constexpr const char* kRows =
    "1,2,3,4.50,1.5,0.1,\"ab   \",\"x\"\"y, z\",2026-12-28,07:30:00,2026-12-28 07:30:00.123456,\"\xC3\xA4" "b \",\"\xE6\x97\xA5\xE6\x9C\xAC\"\n"
    ",0,,,,,,,,,,,\n"
    "-32768,-2147483648,-9223372036854775808,-1234567.89,3.4028235e+38,1e-300,\"     \",\"\",0001-01-01,23:59:59,"
    "9999-12-31 23:59:59.999999,\"   \",\"\"\n";

// The id of the page store's table space of that name; 0 when there is none.
uint16_t poolNamed(SQLB_GLOBALS* g, const std::string& name) {
    // The first call passes no array and only learns the count; the second fills an array of that
    // size. A failed query also answers 0, so callers assert that the id is not 0 before they use
    // it.
    uint32_t count = 0;
    if (sqlbQryPools(g, nullptr, 0, &count)) return 0;
    std::vector<SQLB_POOL_INFO> pools(count);
    if (sqlbQryPools(g, pools.data(), count, &count)) return 0;
    for (const SQLB_POOL_INFO& p : pools)
        if (std::string(p.name) == name) return p.poolId;
    return 0;
}

// Flips one byte of a file in place (twice puts it back).
void flipByte(const std::string& file, uint64_t offset) {
    // Opening for both input and output keeps the file's content; output alone would truncate it.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(f.good()) << file;
    char b = 0;
    f.seekg(std::streamoff(offset));
    f.read(&b, 1);
    // The read moved the position one byte on, so the write has to seek back to hit the same byte;
    // a stream also needs a seek between reading and writing.
    f.seekp(std::streamoff(offset));
    // XOR with a constant that is not zero changes any byte value, and a second XOR restores it:
    // 0x00 becomes 0x5A, then 0x00 again.
    b = char(b ^ 0x5A);
    f.write(&b, 1);
    ASSERT_TRUE(f.good()) << file;
}

// Fixture that gives each test its own scratch folder, test installation and database path. The
// database itself does not exist until a test runs the create command, and whatever a test opens
// in its own process must be closed before the tool can work on it.
class KvtengTool : public ::testing::Test {
protected:
    // Runs the tool once and answers its status and output. The arguments are taken by value
    // because the program's path is put in front and "@input" is replaced by the name of a file
    // holding the input. With empty input no file is written and "@input" would reach the tool as
    // it stands.
    zqtest::ProgramEnd kvteng(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), KVTENG_PROGRAM);
        if (!input.empty()) {
            // The counter gives each input a file name of its own within the test: input1, then
            // input2.
            const std::string file = scratch_.file("input" + std::to_string(++inputs_));
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // file is flushed and closed before the tool starts.
            std::ofstream(file, std::ios::binary) << input;
            for (std::string& a : args)
                if (a == "@input") a = file;
        }
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    // For steps that must succeed. A failure is fatal only inside this helper: it is reported with
    // the tool's error text, but the calling test goes on.
    void ok(const std::vector<std::string>& args, const std::string& input = "") {
        const zqtest::ProgramEnd end = kvteng(args, input);
        ASSERT_EQ(end.status, 0) << end.err;
    }
    void makeAllTypes(const std::string& ddl = allTypes()) {
        ok({"create", db_});
        ok({"ddl", db_, "@input"}, ddl);
    }
    // The data object file of the first table of DATA1.
    std::string dataFile() const { return db_ + "/data1/O00001.DAT"; }

    zqtest::ScratchFolder scratch_{"kvtengtool"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    // Its initialiser reads install_, so it must stay declared after it: members are initialised
    // in order of declaration.
    std::string db_ = install_.layout().databaseFolder(0, 1);
    int inputs_ = 0;
};

TEST_F(KvtengTool, RowsOfEveryScalarTypeComeBackInRowIdOrderAfterTheToolEnded) {
    makeAllTypes();
    ok({"load-rows", db_, "APP.ALLTYPES", "@input"}, kRows);
    // The second round shows that a dump and a check leave the database as they found it.
    for (int run = 0; run < 2; ++run) {
        // The name is given in lower case although the table was created as APP.ALLTYPES, so the
        // tool's folding of names is covered too.
        const zqtest::ProgramEnd dump = kvteng({"dump", db_, "app.alltypes", "--canonical-csv"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, kRows);
        const zqtest::ProgramEnd check = kvteng({"check", db_});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

TEST_F(KvtengTool, AFlippedByteOnADataPageFailsTheCheckNamingThePage) {
    makeAllTypes();
    ok({"load-rows", db_, "APP.ALLTYPES", "@input"}, kRows);
    {
        std::fstream f(dataFile(), std::ios::in | std::ios::out | std::ios::binary);
        // Page 1 starts at byte 4096 of the file, so this is byte 600 of that page, offset 4696.
        // The block around the stream closes it, which puts the changed byte in the file before
        // the check reads it.
        f.seekg(4096 + 600);
        char b = 0;
        f.read(&b, 1);
        f.seekp(4096 + 600);
        b = char(b ^ 0x5A);
        f.write(&b, 1);
    }
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 2);
    // The space after the number matters: without it, page 10 or page 12 would match as well.
    EXPECT_NE(check.out.find("APP.ALLTYPES: page 1 "), std::string::npos) << check.out;
    EXPECT_NE(check.err.find("1 fault"), std::string::npos) << check.err;
    // The dump must fail on the damaged page too, not print what it can and report success.
    EXPECT_EQ(kvteng({"dump", db_, "APP.ALLTYPES", "--canonical-csv"}).status, 2);
}

// A DMS table space gives a table whole extents: the pages of its extent no
// row has reached yet are on disk as zeros, which the check takes as the
// empty pages the data manager reads them as, while a written page that is
// damaged, or a never-written one that holds anything, is still a fault.
TEST_F(KvtengTool, ADmsTableChecksCleanAfterALoadAndANamedPageFailsWhenDamaged) {
    makeAllTypes(allTypes("MANAGED BY DATABASE USING (FILE 'data1.dat' 256)"));
    ok({"load-rows", db_, "APP.ALLTYPES", "@input"}, kRows);
    const zqtest::ProgramEnd clean = kvteng({"check", db_});
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.ALLTYPES", "--canonical-csv"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, kRows);

    // Where the table's pages lie in the container: page 1 holds the rows,
    // page 5 of the same extent was never written.
    const uint32_t pages[] = {1, 5};
    std::vector<uint64_t> offsets;
    {
        // The page store is opened in this process only to learn where the pages lie. It has to be
        // closed before the next kvteng run, which would otherwise be refused because the database
        // is in use.
        SQLB_GLOBALS* g = nullptr;
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = poolNamed(g, "DATA1");
        o.objectId = o.tableObjectId = 1;
        o.kind = SQLB_OBJ_DATA;
        ASSERT_NE(o.poolId, 0);
        // The ids and kind must be set before this call; it completes the descriptor, whose page
        // size is used for the offsets below.
        ASSERT_EQ(sqlbSetupObjDesc(&o, g), 0);
        for (uint32_t page : pages) {
            // The page is asked for by its number within the object, with no table space page
            // given. After the fix, poolPage holds the number within the table space, which is
            // what the test is after.
            SQLB_FIX_REQUEST r{};
            r.mode = SQLB_FIX_SHARED;
            r.option = SQLB_FIX_READ | SQLB_FIX_NEW_OK;
            r.objectPage = page;
            r.poolPage = SQLB_NO_PAGE;
            r.poolId = o.poolId;
            r.objectId = o.objectId;
            r.kind = o.kind;
            r.object = o;
            r.globals = g;
            ASSERT_EQ(sqlbfix(&r), 0);
            // With a single container, a table space page's number times the page size gives its
            // place in the file: page 100 of 4096 bytes would give 409600 + 600 = 410200. The cast
            // comes before the multiplication so that the product is not cut to 32 bits.
            offsets.push_back(uint64_t(r.poolPage) * o.pageSize + 600);
            // Nothing was changed, so no dirty flag is passed. Each page is released before the
            // next is fixed and before the store is closed.
            ASSERT_EQ(sqlbufix(&r, 0, SQLB_UNFIX_RELEASE), 0);
        }
        ASSERT_EQ(kvtStorageClose(g), 0);
    }
    const std::string container = db_ + "/data1.dat";
    for (size_t i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(pages[i]));
        // One page is damaged at a time and put back at the end of the round, so each check has
        // exactly one fault to count.
        flipByte(container, offsets[i]);
        const zqtest::ProgramEnd check = kvteng({"check", db_});
        // These expectations are not fatal on purpose of the flow below: the byte is put back even
        // when one of them fails.
        EXPECT_EQ(check.status, 2) << check.out << check.err;
        EXPECT_NE(check.out.find("APP.ALLTYPES: page " + std::to_string(pages[i]) + " "), std::string::npos)
            << check.out;
        EXPECT_NE(check.err.find("1 fault"), std::string::npos) << check.err;
        flipByte(container, offsets[i]);
    }
    // A passing check here shows that the faults came from the flipped bytes alone and that both
    // were undone.
    const zqtest::ProgramEnd restored = kvteng({"check", db_});
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
}

TEST_F(KvtengTool, ALineThatIsNotCanonicalLoadsNothingOfItsFile) {
    makeAllTypes();
    const std::string good = "1,2,3,4.50,1.5,0.1,\"ab   \",\"v\",2026-12-28,07:30:00,2026-12-28 07:30:00.000000,\"abc\",\"\"\n";
    // Each line departs from the good one in a single place: a decimal with one digit after the
    // point, a null in the NOT NULL column, an unquoted VARCHAR, and a missing last field.
    const struct {
        const char* line;
    } bad[] = {
        {"1,2,3,4.5,1.5,0.1,\"ab   \",\"v\",2026-12-28,07:30:00,2026-12-28 07:30:00.000000,\"abc\",\"\"\n"},
        {"1,,3,4.50,1.5,0.1,\"ab   \",\"v\",2026-12-28,07:30:00,2026-12-28 07:30:00.000000,\"abc\",\"\"\n"},
        {"1,2,3,4.50,1.5,0.1,\"ab   \",v,2026-12-28,07:30:00,2026-12-28 07:30:00.000000,\"abc\",\"\"\n"},
        {"1,2,3,4.50,1.5,0.1,\"ab   \",\"v\",2026-12-28,07:30:00,2026-12-28 07:30:00.000000,\"abc\"\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.line);
        const zqtest::ProgramEnd end = kvteng({"load-rows", db_, "APP.ALLTYPES", "@input"}, good + good + b.line + good);
        EXPECT_EQ(end.status, 2);
        EXPECT_NE(end.err.find("line 3"), std::string::npos) << end.err;
    }
    // Run once after all four loads: an empty dump means that none of their good lines was kept.
    const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.ALLTYPES", "--canonical-csv"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, "");
}

TEST_F(KvtengTool, AnEngineHoldingTheDatabaseKeepsTheToolOut) {
    ok({"create", db_});
    // The dump names a table that does not exist, yet must report the database as in use, so the
    // lock has to be tested before the table is looked up.
    const std::vector<std::vector<std::string>> commands = {{"check", db_}, {"pools", db_}, {"dump", db_, "A.B", "--canonical-csv"}};
    auto refusedWhileHeld = [&] {
        for (const std::vector<std::string>& args : commands) {
            const zqtest::ProgramEnd end = kvteng(args);
            EXPECT_EQ(end.status, 2);
            EXPECT_NE(end.err.find("in use"), std::string::npos) << end.err;
        }
    };
    // The tool's own lock, as another kvteng holds it.
    const int fd = ::open((db_ + "/kvteng.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    // An flock belongs to the open file, so the tool's own open of the same path conflicts with
    // it. Without LOCK_NB this call would wait, not fail, if the lock were taken. The descriptor
    // is opened close-on-exec, so the tool does not inherit it.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    refusedWhileHeld();
    ::close(fd);
    // The database open in this process, as an engine holds it.
    SQLB_GLOBALS* g = nullptr;
    // The lock file's descriptor has just been closed, so a refusal from here on is due to the
    // open page store alone.
    ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
    refusedWhileHeld();
    ASSERT_EQ(kvtStorageClose(g), 0);
    // Once the store is closed the same command works, so being refused left nothing behind that
    // blocks later runs.
    ok({"pools", db_});
}

TEST_F(KvtengTool, ToolCommandsAnswerWhatTheyDid) {
    ok({"create", db_});
    EXPECT_EQ(kvteng({"create", db_}).status, 2);  // never over an existing database
    EXPECT_EQ(kvteng({"pools", scratch_.file("nodb")}).status, 2);
    // Status 1 stands for a command line the tool cannot use, here missing arguments and then an
    // unknown command; status 2 is for a well-formed command that fails.
    EXPECT_EQ(kvteng({"dump", db_}).status, 1);
    EXPECT_EQ(kvteng({"frobnicate", db_}).status, 1);
    const zqtest::ProgramEnd pools = kvteng({"pools", db_});
    ASSERT_EQ(pools.status, 0);
    for (const char* name : {"SYSCATSPACE", "TEMPSPACE1", "USERSPACE1"})
        EXPECT_NE(pools.out.find(name), std::string::npos) << pools.out;
    const zqtest::ProgramEnd refused = kvteng({"ddl", db_, "@input"}, "CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT A FROM T;\n");
    EXPECT_EQ(refused.status, 2);
    // Statements are counted from 1: the table is statement 1 and goes through, the view is
    // statement 2 and is refused.
    EXPECT_NE(refused.err.find("statement 2 failed with SQL code -270"), std::string::npos) << refused.err;
    ok({"grant", db_, "loader", "LOAD"});
    EXPECT_EQ(kvteng({"grant", db_, "loader", "EVERYTHING"}).status, 2);
    int held = 0;
    // The grant was given to "loader" and is found under "LOADER", so the name is folded to upper
    // case when stored.
    ASSERT_EQ(kvtGrantHeld(db_.c_str(), "LOADER", "LOAD", &held), 0);
    EXPECT_EQ(held, 1);
    // The return code tells only whether the question could be answered; the answer is in held. It
    // is still 1 from the call before, so the 0 expected next must have been written by this call.
    ASSERT_EQ(kvtGrantHeld(db_.c_str(), "LOADER", "CONTROL", &held), 0);
    EXPECT_EQ(held, 0);
}

TEST_F(KvtengTool, TheCheckListsAnObjectThatNoCatalogRowNames) {
    ok({"create", db_});
    {
        // An object made as a CREATE TABLE makes it, its catalog rows never written.
        SQLB_GLOBALS* g = nullptr;
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
        SQLB_OBJECT_DESC o{};
        // Table space 2 is USERSPACE1, the name the check reports below. Object id 40 is simply
        // one that no table of this new database has.
        o.poolId = o.tablePoolId = 2;
        o.objectId = o.tableObjectId = 40;
        o.kind = SQLB_OBJ_DATA;
        ASSERT_EQ(sqlbCreateObject(&o, 1, g), 0);
        // And a table space as a CREATE TABLESPACE makes it, without its row.
        SQLB_POOL_DEF p{};
        // No id is asked for, so the store picks one and returns it. The expectation below
        // therefore stops at "(id " and does not depend on the number.
        p.poolId = SQLB_NO_POOL_ID;
        std::strcpy(p.name, "LOST1");
        p.kind = SQLB_POOL_SMS;
        p.pageSize = 4096;
        p.extentSize = p.prefetchSize = 32;
        p.bufferPoolId = 1;
        p.containerCount = 1;
        std::strcpy(p.containers[0].path, "lost1");
        uint16_t id = 0;
        ASSERT_EQ(kvtStorageCreatePool(g, &p, &id), 0);
        ASSERT_EQ(kvtStorageClose(g), 0);
    }
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.out.find("USERSPACE1: object 40 is named by no catalog row"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("table space LOST1 (id "), std::string::npos) << check.out;
    // One fault for the object and one for the table space: neither may be missed or counted
    // twice.
    EXPECT_NE(check.err.find("2 faults"), std::string::npos) << check.err;
}

TEST_F(KvtengTool, TheCheckNamesFreeSpaceEntriesOfWrongValue) {
    makeAllTypes();
    ok({"load-rows", db_, "APP.ALLTYPES", "@input"}, kRows);
    {
        SQLB_GLOBALS* g = nullptr;
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
        const uint16_t pool = poolNamed(g, "DATA1");
        ASSERT_NE(pool, 0);
        // The request is zeroed, so objectPage is 0, the page that holds the free-space entries.
        // The mode is exclusive because the page gets changed.
        SQLB_FIX_REQUEST r{};
        r.mode = SQLB_FIX_EXCLUSIVE;
        r.option = SQLB_FIX_READ;
        r.poolPage = SQLB_NO_PAGE;
        // The request and the object descriptor inside it both carry the ids; both are filled
        // here, before the descriptor is completed.
        r.poolId = r.object.poolId = r.object.tablePoolId = pool;
        r.objectId = r.object.objectId = r.object.tableObjectId = 1;
        r.kind = r.object.kind = SQLB_OBJ_DATA;
        ASSERT_EQ(sqlbSetupObjDesc(&r.object, g), 0);
        r.globals = g;
        ASSERT_EQ(sqlbfix(&r), 0);
        // Page 0's own entry says it has room, and page 7's promises more than a page holds.
        uint8_t* e = kvt::dm::fscrEntries(reinterpret_cast<uint8_t*>(r.page), r.object.pageSize, 0);
        ASSERT_NE(e, nullptr);
        // Entries are two bytes each, indexed by page: page 0's is at e and page 7's at e + 14.
        // The value 60000 fits in 16 bits but exceeds a 4096-byte page, so it can never be true.
        kvt::dm::put16(e, 100);
        kvt::dm::put16(e + 2 * 7, 60000);
        r.modified = 1;
        // Marking the page as modified and releasing it as dirty is what gets the new entries to
        // disk when the store closes; the check is another process and sees only the files.
        ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE), 0);
        ASSERT_EQ(kvtStorageClose(g), 0);
    }
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.out.find("APP.ALLTYPES: page 0 "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("free-space entry says 100 free bytes, the page has 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("entry of page 7 promises 60000 free bytes"), std::string::npos) << check.out;
}

// RUNSTATS as its users run it: a table's statistics through kvteng.
class KvtStatsTool : public KvtengTool {};

TEST_F(KvtStatsTool, RunstatsKeepsATablesStatisticsInTheCatalog) {
    ok({"create", db_});
    ASSERT_EQ(kvteng({"ddl", db_, "@input"}, "CREATE TABLE APP.T (ID INTEGER NOT NULL, NAME VARCHAR(10));\n").status, 0);
    std::string rows;
    // Ids divisible by 3 get a null name, the others "n" and the id modulo 5: id 0 gives "0," and
    // id 1 gives "1,"n1"". Over 300 rows that makes 100 nulls and the five names n0 to n4, so the
    // second lowest is n1 and the second highest n3.
    for (int i = 0; i < 300; ++i) rows += std::to_string(i) + (i % 3 ? ",\"n" + std::to_string(i % 5) + "\"\n" : ",\n");
    const zqtest::ProgramEnd load = kvteng({"load-rows", db_, "APP.T", "@input"}, rows);
    ASSERT_EQ(load.status, 0) << load.err;
    const zqtest::ProgramEnd stats = kvteng({"runstats", db_, "APP.T"});
    ASSERT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("APP.T: 300 rows"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("column 0: 300 distinct, 0 nulls, second lowest 1, second highest 298"),
              std::string::npos)
        << stats.out;
    EXPECT_NE(stats.out.find("column 1: 5 distinct, 100 nulls, second lowest 'n1', second highest 'n3'"),
              std::string::npos)
        << stats.out;
    EXPECT_EQ(kvteng({"runstats", db_, "APP.NONE"}).status, 2);
    EXPECT_EQ(kvteng({"runstats", db_}).status, 1);
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// LOB and long-field columns dumped as their users see them: rows stored
// in-process through the managers and sqldRowInsert, then dumped by the
// tool as a process of its own.
class KvtengToolLobs : public KvtengTool {
protected:
    // The rows inserted in one unit of work into APP.DOCS, the database
    // opened as the tool opens it and closed again.
    void insertRows(const std::vector<std::vector<std::pair<uint16_t, std::string>>>& rows) {
        // The layers are opened from the bottom up, since each takes the handle of one below it:
        // page store, data manager, agent, log, catalog. The end of the method closes them in the
        // reverse order.
        SQLB_GLOBALS* globals = nullptr;
        SQLD_DATABASE* dm = nullptr;
        KVT_CATALOG* catalog = nullptr;
        // The agent handle is just the address of this byte, so the byte has to live until
        // sqldTermAgent has run.
        char token = 0;
        auto* agent = reinterpret_cast<sqle_agent_privatecb*>(&token);
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &globals), 0);
        ASSERT_EQ(sqldOpenDatabase(db_.c_str(), globals, &dm), 0);
        ASSERT_EQ(sqldInitAgent(agent, dm), 0);
        ASSERT_EQ(kvtLogOpen(dm), 0);
        ASSERT_EQ(kvtCatalogOpen(dm, &catalog), 0);
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snapshot), 0);
        uint16_t pool = 0, table = 0;
        // The result is kept and asserted only after the release, so a table that is not found
        // does not leave the snapshot held.
        const int found = kvtCatalogSnapshotFind(snapshot, "APP", "DOCS", &pool, &table);
        kvtCatalogSnapshotRelease(snapshot);
        ASSERT_EQ(found, 0);
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 8, &tcb), 0);
        SQLDX_LOB_WORKAREA lobs{};
        SQLD_LF_WORKAREA longs{};
        ASSERT_EQ(sqldxInitWorkArea(agent, tcb, 0, &lobs), 0);
        ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &longs), 0);
        for (const auto& row : rows) {
            // Columns a row leaves out are null.
            std::vector<std::string> held;
            // The values below point into these strings. If the vector grew it would move them,
            // and a short string keeps its bytes inside itself, so the pointers would dangle;
            // reserving one slot per column prevents that.
            held.reserve(row.size());
            std::vector<SQLD_VALUE> values;
            for (const auto& [column, bytes] : row) {
                const uint16_t type = tcb->columns[column].type;
                std::string& h = held.emplace_back(bytes);
                if (type == SQLV_TYPE_LONG_VARCHAR) {
                    // The text goes to the long-field store and the row carries only the
                    // descriptor, written over h. The source is the caller's bytes, so overwriting
                    // the copy loses nothing.
                    h.assign(SQLD_LONG_DESCRIPTOR_SIZE, '\0');
                    ASSERT_EQ(sqldlInsertData(&longs, SQLD_STORE_NEW, column, uint32_t(bytes.size()), bytes.data(), h.data()), 0);
                } else if (type != SQLV_TYPE_INTEGER) {
                    // A column that is neither INTEGER nor LONG VARCHAR is taken for a LOB, which
                    // holds for APP.DOCS but not for tables in general. An INTEGER keeps its raw
                    // bytes in h.
                    h.assign(SQLD_LOB_DESCRIPTOR_SIZE, '\0');
                    ASSERT_EQ(sqldxCreateLob(&lobs, SQLD_STORE_NEW, column, uint32_t(bytes.size()), uint32_t(bytes.size()),
                                             bytes.data(), tcb->lobColumns[column].options, h.data()),
                              0);
                }
                SQLD_VALUE v{};
                v.column = column;
                // The length is that of what the row holds, a descriptor or four integer bytes,
                // not of the value: 400000 would not fit in 16 bits.
                v.value = {type, int16_t(h.size()), 0, 0, h.data()};
                values.push_back(v);
            }
            // Pointers are taken only once the vector is complete, because adding to it may move
            // its elements.
            std::vector<SQLD_VALUE*> p;
            for (SQLD_VALUE& v : values) p.push_back(&v);
            uint32_t rid = 0;
            ASSERT_EQ(sqldRowInsert(agent, tcb, p.data(), uint32_t(p.size()), &rid), 0);
        }
        // One commit covers all the rows, and it comes before the work areas and the table are
        // given back.
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        sqldxTermWorkArea(&lobs);
        sqldlTermWorkArea(&longs);
        sqldUnfixTCB(agent, tcb);
        kvtCatalogClose(catalog);
        kvtLogClose(dm);
        sqldTermAgent(agent);
        sqldCloseDatabase(dm);
        kvtStorageClose(globals);
    }

    static std::string integer(int32_t n) { return std::string(reinterpret_cast<const char*>(&n), sizeof n); }
    static std::string quotedText(const std::string& text) {
        std::string out = "\"";
        for (char c : text) out += c == '"' ? "\"\"" : std::string(1, c);
        return out + "\"";
    }
    static std::string hexBlob(const std::string& bytes) {
        std::string out = "X'";
        char two[3];
        // The unsigned type keeps 0xFF from being sign-extended and printed as more than two
        // digits.
        for (unsigned char c : bytes) std::snprintf(two, sizeof two, "%02X", c), out += two;
        return out + "'";
    }
};

TEST_F(KvtengToolLobs, LobAndLongFieldValuesAreDumpedWholeInTheirCanonicalForm) {
    ok({"create", db_});
    ok({"ddl", db_, "@input"},
       "CREATE TABLE APP.DOCS (ID INTEGER NOT NULL, BODY CLOB(1M), PICTURE BLOB(1M), NOTE LONG VARCHAR, "
       "WIDE DBCLOB(10K));\n");
    // Several hundred KB with a quote now and then, every byte value, a
    // text with quotes and a line feed, empty values, nulls.
    std::string big(400000, 'x');
    // A quote stands at each multiple of 997, so there are 402 in 400000 characters and the quoted
    // form is 400404 long.
    for (size_t i = 0; i < big.size(); ++i) big[i] = i % 997 == 0 ? '"' : char('a' + i % 26);
    std::string picture(300000, '\0');
    // As 7 and 256 share no factor, any 256 bytes in a row run through all byte values once.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = char((i * 7) & 0xFF);
    const std::string quotes = "say \"hi\",\nthen \"\"go\"";
    const std::string wide("\x00\x61\x00\x22\x65\xE5", 6);  // a, ", U+65E5 in UTF-16BE
    // The fourth row's empty strings must stay apart from nulls: they come out as a pair of quotes
    // and X'', while a column left out gives an empty field.
    insertRows({{{0, integer(1)}, {1, big}, {2, picture}},
                {{0, integer(2)}, {1, quotes}, {2, std::string("\x00\x22\x0A\xFF", 4)},
                 {3, quotes}, {4, wide}},
                {{0, integer(3)}},
                {{0, integer(4)}, {1, ""}, {2, ""}}});
    const std::string expected = "1," + quotedText(big) + "," + hexBlob(picture) + ",,\n" +
                                 "2," + quotedText(quotes) + ",X'00220AFF'," + quotedText(quotes) +
                                 ",\"a\"\"\xE6\x97\xA5\"\n" +
                                 "3,,,,\n" +
                                 "4,\"\",X'',,\n";
    for (int run = 0; run < 2; ++run) {
        const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.DOCS", "--canonical-csv"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        ASSERT_EQ(dump.out.size(), expected.size());
        // Compared as a truth value so that a mismatch does not print two texts of about a million
        // characters; the sizes are compared first for a shorter clue.
        EXPECT_TRUE(dump.out == expected) << "the dump differs from the rows stored";
    }
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
