// Indexes of a page-store table as kvteng's users meet them, each step a
// process of its own: CREATE INDEX over the rows there are, rows loaded
// afterwards kept in every index, a unique index refusing a repeated key,
// CREATE UNIQUE INDEX over repeated keys refused with nothing left behind,
// DROP INDEX, `kvteng check-index` finding a damaged index page, and the
// block indexes of a table organized by dimensions kept by inserts,
// updates and deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KvtTestInstall.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

constexpr const char* kTable =
    "CREATE TABLESPACE DATA1 MANAGED BY SYSTEM USING ('data1');\n"
    "CREATE TABLE APP.T (ID INTEGER NOT NULL, NAME VARCHAR(30), AMOUNT DECIMAL(15,2), DAY DATE) IN DATA1;\n";

// Rows from..to: ID i, a name that repeats with blanks, an amount, a date or null.
std::string rows(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) {
        out += std::to_string(i) + ",\"n" + std::to_string(i % 37) + (i % 3 ? " " : "") + "\"," +
               std::to_string(i % 1000) + "." + (i % 2 ? "50" : "05") + "," +
               (i % 5 ? "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-15" : "") + "\n";
    }
    return out;
}

class KvtIndexTool : public ::testing::Test {
protected:
    zqtest::ProgramEnd kvteng(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), KVTENG_PROGRAM);
        if (!input.empty()) {
            const std::string file = scratch_.file("input" + std::to_string(++inputs_));
            std::ofstream(file, std::ios::binary) << input;
            for (std::string& a : args)
                if (a == "@input") a = file;
        }
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    void ok(const std::vector<std::string>& args, const std::string& input = "") {
        const zqtest::ProgramEnd end = kvteng(args, input);
        ASSERT_EQ(end.status, 0) << end.out << end.err;
    }
    void makeTable(int rowCount) {
        ok({"create", db_});
        ok({"ddl", db_, "@input"}, kTable);
        ok({"load-rows", db_, "APP.T", "@input"}, rows(0, rowCount));
    }
    zqtest::ScratchFolder scratch_{"kvtindextool"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    std::string db_ = install_.layout().databaseFolder(0, 1);
    int inputs_ = 0;
};

TEST_F(KvtIndexTool, IndexesFollowTheRowsAcrossProcesses) {
    makeTable(3000);
    ok({"ddl", db_, "@input"},
       "CREATE UNIQUE INDEX APP.T_ID ON APP.T (ID);\n"
       "CREATE INDEX APP.T_NAME ON APP.T (NAME, DAY DESC, AMOUNT) PCTFREE 20;\n");
    zqtest::ProgramEnd check = kvteng({"check-index", db_, "APP.T"});
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("sound (2)"), std::string::npos) << check.out;
    // Rows loaded afterwards go into both indexes.
    ok({"load-rows", db_, "APP.T", "@input"}, rows(3000, 4500));
    check = kvteng({"check-index", db_, "APP.T"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // A repeated ID is refused, and its file loads nothing.
    const zqtest::ProgramEnd repeated = kvteng({"load-rows", db_, "APP.T", "@input"}, rows(4500, 4510) + rows(7, 8));
    EXPECT_EQ(repeated.status, 2);
    EXPECT_NE(repeated.err.find("line 11"), std::string::npos) << repeated.err;
    check = kvteng({"check-index", db_, "APP.T", "T_ID"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.T", "--canonical-csv"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 4500);
    // DROP INDEX leaves the other whole; the database stays sound.
    ok({"ddl", db_, "@input"}, "DROP INDEX APP.T_NAME;\n");
    check = kvteng({"check-index", db_, "APP.T"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("sound (1)"), std::string::npos) << check.out;
    EXPECT_EQ(kvteng({"check-index", db_, "APP.T", "T_NAME"}).status, 2);
    EXPECT_EQ(kvteng({"check", db_}).status, 0);
}

TEST_F(KvtIndexTool, AUniqueIndexOverRepeatedKeysIsRefusedAndLeavesNothing) {
    makeTable(500);
    const zqtest::ProgramEnd refused = kvteng({"ddl", db_, "@input"}, "CREATE UNIQUE INDEX APP.T_NAME ON APP.T (NAME);\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("-603"), std::string::npos) << refused.err;
    EXPECT_EQ(kvteng({"check-index", db_, "APP.T", "T_NAME"}).status, 2) << "no such index";
    // The name is free and the object whole: the same index, not unique, is made.
    ok({"ddl", db_, "@input"}, "CREATE INDEX APP.T_NAME ON APP.T (NAME);\n");
    const zqtest::ProgramEnd check = kvteng({"check-index", db_, "APP.T", "APP.T_NAME"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(KvtIndexTool, ADamagedIndexPageFailsTheCheckNamingThePage) {
    makeTable(2000);
    ok({"ddl", db_, "@input"}, "CREATE INDEX APP.T_NAME ON APP.T (NAME, ID);\n");
    {
        std::fstream f(db_ + "/data1/O00001.INX", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.seekg(2 * 4096 + 300);
        char b = 0;
        f.read(&b, 1);
        f.seekp(2 * 4096 + 300);
        b = char(b ^ 0x5A);
        f.write(&b, 1);
    }
    const zqtest::ProgramEnd check = kvteng({"check-index", db_, "APP.T"});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.out.find("index 1"), std::string::npos) << check.out;
    EXPECT_NE(check.err.find("fault"), std::string::npos) << check.err;
}

// Rows of a table with two dimensions: REGION of 7 values, YEAR of 3.
std::string cellRows(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i)
        out += std::to_string(i) + ",\"r" + std::to_string(i % 7) + "\"," + std::to_string(2020 + i % 3) + "\n";
    return out;
}

TEST_F(KvtIndexTool, TheBlockIndexesOfADimensionTableFollowItsRows) {
    ok({"create", db_});
    ok({"ddl", db_, "@input"},
       "CREATE TABLESPACE DATA1 MANAGED BY SYSTEM USING ('data1') EXTENTSIZE 4;\n"
       "CREATE TABLE APP.C (ID INTEGER NOT NULL, REGION VARCHAR(4), YEAR SMALLINT) IN DATA1 "
       "ORGANIZE BY DIMENSIONS (REGION, YEAR);\n");
    // The cell's block index and one per dimension, empty and sound from the start.
    zqtest::ProgramEnd check = kvteng({"check-index", db_, "APP.C"});
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("sound (3)"), std::string::npos) << check.out;
    ok({"load-rows", db_, "APP.C", "@input"}, cellRows(0, 3000));
    check = kvteng({"check-index", db_, "APP.C"});
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    // Deleting every row of some keys takes their blocks' entries out; an
    // update moves a row's keys; the rows left keep theirs.
    ok({"sql", db_, "-f", "@input"},
       "DELETE FROM APP.C WHERE REGION = 'r3';\n"
       "DELETE FROM APP.C WHERE YEAR = 2021 AND ID > 1000;\n"
       "UPDATE APP.C SET REGION = 'r9' WHERE ID < 200;\n");
    check = kvteng({"check-index", db_, "APP.C"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // A block index is never a way to the rows: a query by a dimension finds each row once.
    const zqtest::ProgramEnd count =
        kvteng({"sql", db_, "-f", "@input"}, "SELECT COUNT(*) FROM APP.C WHERE REGION = 'r1';\n");
    ASSERT_EQ(count.status, 0) << count.err;
    int expected = 0;
    for (int i = 200; i < 3000; ++i) expected += i % 7 == 1 && !(i % 3 == 1 && i > 1000);
    EXPECT_NE(count.out.find(std::to_string(expected)), std::string::npos) << count.out;
    EXPECT_EQ(kvteng({"check", db_}).status, 0);
}

}  // namespace
