// The table-description reader: blocks, skipped lines, long lines kept
// whole, and blocks that describe no table.
#include <gtest/gtest.h>

#include <sstream>

#include "tabledescription.h"

namespace {

using sample::createTableStatement;
using sample::readTableDescriptions;

// One row of the table-driven test: text goes in, statements must match in order, and problems is
// compared as a count, not by wording. The characters of what are turned into the test's name.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<std::string> statements;  // qualified
    size_t problems;
};

// Keeps the order of file.tables, so that one vector comparison checks the number, order, names
// and column text together.
std::vector<std::string> statementsOf(const sample::DescriptionFile& file, bool qualify) {
    std::vector<std::string> out;
    for (const auto& table : file.tables) out.push_back(createTableStatement(table, qualify));
    return out;
}

class TableDescriptionRead : public testing::TestWithParam<ReadCase> {};

// Both results are checked for each row, so a row can expect good tables beside a broken block: in
// the row with a nameless head, that block is one problem and B is still read.
TEST_P(TableDescriptionRead, GivesTheTablesAndReportsBrokenBlocks) {
    std::istringstream in(GetParam().text);
    const sample::DescriptionFile file = readTableDescriptions(in);
    EXPECT_EQ(statementsOf(file, true), GetParam().statements);
    EXPECT_EQ(file.problems.size(), GetParam().problems);
}

const std::string kLong(400, 'x');

// The expected texts show how a block is joined: its lines follow "( " with their own leading
// blanks and no added separator, then comes " )". So " ID INTEGER," and " NAME VARCHAR(9)" give "(
// ID INTEGER, NAME VARCHAR(9) )", and a block without lines gives "(  )".
INSTANTIATE_TEST_SUITE_P(
    TableDescription, TableDescriptionRead,
    testing::Values(
        ReadCase{"two tables and comments",
                 "Comment line\n\ncreate table A\n(\n ID INTEGER,\n NAME VARCHAR(9)\n);\nnot a head\n"
                 "create table B\n(\n X SMALLINT\n);\n",
                 {"CREATE TABLE SAMPLTBC.A (  ID INTEGER, NAME VARCHAR(9) )",
                  "CREATE TABLE SAMPLTBC.B (  X SMALLINT )"},
                 0},
        ReadCase{"line ends of another system",
                 "create table A\r\n(\r\n ID INTEGER\r\n);\r\n",
                 {"CREATE TABLE SAMPLTBC.A (  ID INTEGER )"},
                 0},
        ReadCase{"a long column line stays one line",
                 "create table A\n(\n C VARCHAR(9) DEFAULT '" + kLong + "',\n D INTEGER\n);\n",
                 {"CREATE TABLE SAMPLTBC.A (  C VARCHAR(9) DEFAULT '" + kLong + "', D INTEGER )"},
                 0},
        ReadCase{"only a line that begins with ); closes",
                 "create table A\n(\n C VARCHAR(9) DEFAULT ');',\n  );\n D INTEGER\n);\n",
                 {"CREATE TABLE SAMPLTBC.A (  C VARCHAR(9) DEFAULT ');',  ); D INTEGER )"},
                 0},
        ReadCase{"an empty block is built and left to the database",
                 "create table E\n(\n);\n",
                 {"CREATE TABLE SAMPLTBC.E (  )"},
                 0},
        ReadCase{"the head is case-exact", "CREATE TABLE A\n(\n ID INTEGER\n);\n", {}, 0},
        ReadCase{"a head without a name", "create\n(\n ID INTEGER\n);\ncreate table B\n(\n X INTEGER\n);\n",
                 {"CREATE TABLE SAMPLTBC.B (  X INTEGER )"},
                 1},
        ReadCase{"the end of the file inside a block creates nothing",
                 "create table A\n(\n ID INTEGER\n);\ncreate table B\n(\n X INTEGER,\n",
                 {"CREATE TABLE SAMPLTBC.A (  ID INTEGER )"},
                 1},
        ReadCase{"the end of the file after a head", "create table A\n", {}, 1},
        ReadCase{"an empty file", "", {}, 0}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        // GoogleTest needs unique names of letters, digits and underscores, so "an empty file"
        // becomes an_empty_file. Two texts that differ only in punctuation would clash.
        std::string name;
        // The cast matters because isalnum is undefined for a negative char.
        for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// With qualify false the prefix SAMPLTBC. is left out, and the dot in the name passes through
// unchanged.
TEST(TableDescription, TheNameIsTakenAsWrittenWithoutQualification) {
    std::istringstream in("create table HIS.EDITIONS\n(\n N INTEGER\n);\n");
    const sample::DescriptionFile file = readTableDescriptions(in);
    ASSERT_EQ(file.tables.size(), 1u);
    EXPECT_EQ(createTableStatement(file.tables[0], false), "CREATE TABLE HIS.EDITIONS (  N INTEGER )");
}

TEST(TableDescription, TheProblemNamesTheCutTable) {
    std::istringstream in("create table LOST\n(\n N INTEGER\n");
    const sample::DescriptionFile file = readTableDescriptions(in);
    // ASSERT rather than EXPECT, because the next line indexes the first problem.
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_NE(file.problems[0].find("LOST"), std::string::npos) << file.problems[0];
}

}  // namespace
