// The export of tables and files: the SAP parameter's bytes in the side
// files of the run, one after the other, and a side file that cannot be
// made; the flags that are "Y" only for
// the stored 1; the own create statement on one line; a raw value that the
// tag language cannot carry refused with the table named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataResource.h"
#include "Tag_ExpList.h"
#include "exportcodes.h"
#include "exportdatatesting.h"
#include "tagcodes.h"

namespace {

using namespace exportdatatest;

class ExportTableTags : public ExportDataTest {
protected:
    // Source S1 with the tables of dbo.
    void tables(std::initializer_list<const char*> names) {
        Lines file = sourceTags("S1");
        for (const char* name : names) file = joined({file, tableTags("S1", "dbo", name)});
        ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    }
    // The stored table dbo.name of S1, changed by change, updated, committed.
    template <class Change>
    void changeTable(const char* name, Change change) {
        DataResource table;
        ASSERT_EQ(table.retrieve("S1", std::string("dbo.") + name), 0) << name;
        change(table);
        ASSERT_EQ(table.update(0), 0) << name;
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The parameter lines of the exported table (in its order of export).
    Lines tableParms(std::size_t index) {
        const std::vector<Lines> all = instances(tagLines(), "TABLES");
        return index < all.size() ? all[index] : Lines{};
    }
};

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += static_cast<char>(v);
    return text;
}

TEST_F(ExportTableTags, EachSapParameterGoesWholeIntoTheNextSideFile) {
    tables({"t1", "t2", "t3"});
    const std::string first = bytes({0, 1, 0xFF, '\n', '(', 0x80, 0}), second(200000, '\x5A');
    changeTable("t1",
                [&](DataResource& t) { ASSERT_EQ(t.setSAPParam(static_cast<long>(first.size()), first.data()), 0); });
    changeTable("t3",
                [&](DataResource& t) { ASSERT_EQ(t.setSAPParam(static_cast<long>(second.size()), second.data()), 0); });
    ASSERT_EQ(exportSources({"S1"}), 0);

    EXPECT_EQ(folder.read("names.1"), first);
    EXPECT_EQ(folder.read("names.2"), second);
    EXPECT_FALSE(folder.exists("names.3"));
    const struct {
        std::size_t table;
        std::string length, number;  // empty: no lines
    } cases[] = {{0, "7", "1"}, {1, "", ""}, {2, "200000", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const Lines parms = tableParms(c.table);
        const long long partitioned = positionOf(parms, "PARTTBSP(N)");
        ASSERT_GE(partitioned, 0);
        const auto next = static_cast<std::size_t>(partitioned) + 1;
        if (c.length.empty()) {
            EXPECT_EQ(parms.at(next), "WEBIMPFL(N)");
        } else {
            EXPECT_EQ(parms.at(next), "SAPPARML(" + c.length + ")");
            EXPECT_EQ(parms.at(next + 1), "SAPPARM(" + c.number + ")");
        }
    }
}

TEST_F(ExportTableTags, ASideFileThatCannotBeMadeFailsTheTableUnfinished) {
    tables({"t1"});
    changeTable("t1", [](DataResource& t) { ASSERT_EQ(t.setSAPParam(3, "abc"), 0); });
    const std::string taken = folder.folder("names.1");  // a folder where the side file goes
    const ZQRC rc = exportSources({"S1"});
    EXPECT_EQ(rc, tagcode::kTagFileOpen);
    EXPECT_EQ(rc.GetMethodName().toAscii(), "export_DataRes");
    EXPECT_EQ(rc.token(0).toAscii(), taken);
    const Lines lines = tagLines();
    EXPECT_EQ(countLines(lines, ":COMMENT.  Begin TABLES Instance"), 1);
    EXPECT_EQ(countLines(lines, ":COMMENT.  End TABLES Instance"), 0);
    EXPECT_EQ(countLines(lines, "    PARTTBSP(N)"), 1) << "the lines before the parameter";
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("    SAPPARM")) << line;
}

// Reads that the exporters' first description passed over (a SAP parameter
// that cannot be read, a key's key maps that cannot be listed) end the run.
TEST_F(ExportTableTags, AReadThatFailsForRealEndsTheRun) {
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "t1", {"id"}),
                                         primaryKeyTags("P1", {"S1", "t1", "id"})}))),
              0)
        << importLog();
    // Each table dropped stays dropped: the later read fails earlier in the table.
    for (const char* dropped : {"keymap", "binarydata"}) {
        SCOPED_TRACE(dropped);
        dropTable(dropped);
        Tag_ExpList::resetForTests();
        const ZQRC rc = exportSources({"S1"});
        EXPECT_NE(rc, 0);
        EXPECT_FALSE(DIRBase::isNotFound(rc)) << "a failed read, not the end of a walk";
        EXPECT_NE(feedback().find(":MESSAGE."), std::string::npos) << feedback();
        EXPECT_EQ(countLines(tagLines(), ":COMMENT.  End TABLES Instance"), dropped == std::string("keymap") ? 1 : 0);
    }
}

TEST_F(ExportTableTags, FlagsAreYForAnySetValueAndTheFileFlagsOnlyForOne) {
    tables({"one", "two"});
    for (const auto& [name, value] : {std::pair{"one", 1}, std::pair{"two", 2}})
        changeTable(name, [&](DataResource& t) {
            ASSERT_EQ(t.setBinaryFlag(value), 0);
            ASSERT_EQ(t.setFirstLineNames(value), 0);
            ASSERT_EQ(t.setGrantToPublic(value), 0);
            ASSERT_EQ(t.setAutoGenCreateStmt(0), 0);
            t.setCreateStmt("CREATE TABLE dbo.x (\n  a INT,\n  b INT)");
        });
    ASSERT_EQ(exportSources({"S1"}), 0);
    const struct {
        std::size_t table;
        const char* binary;
        const char* firstLine;
    } cases[] = {{0, "TBLISBIN(Y)", "TBLL1NAM(Y)"}, {1, "TBLISBIN(N)", "TBLL1NAM(N)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const Lines parms = tableParms(c.table);
        EXPECT_EQ(countLines(parms, c.binary), 1);
        EXPECT_EQ(countLines(parms, c.firstLine), 1);
        EXPECT_EQ(countLines(parms, "RZTGRANT(Y)"), 1);
        EXPECT_EQ(countLines(parms, "RZTCREGN(N)"), 1);
        EXPECT_EQ(countLines(parms, "RZTCRERU(CREATE TABLE dbo.x '('   a INT,   b INT')')"), 1);
    }
}

TEST_F(ExportTableTags, ARawValueThatWouldNotReadBackIsRefusedWithTheTableNamed) {
    tables({"t1"});
    changeTable("t1", [](DataResource& t) { ASSERT_EQ(t.setCharDelm("("), 0); });
    const ZQRC rc = exportSources({"S1"});
    EXPECT_EQ(rc, tagcode::kValueNotWritable);
    EXPECT_EQ(rc.token(0).toAscii(), "CHARDELM");
    EXPECT_EQ(rc.token(1).toAscii(), "TABLES");
    EXPECT_EQ(rc.token(2).toAscii(), "dbo.t1");
    EXPECT_NE(feedback().find(":RC.13106/"), std::string::npos) << feedback();
    const Lines lines = tagLines();
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("    CHARDELM")) << line;
    // The object stays unfinished: its header and the lines before the value.
    EXPECT_EQ(countLines(lines, ":COMMENT.  Begin TABLES Instance"), 1);
    EXPECT_EQ(countLines(lines, ":COMMENT.  End TABLES Instance"), 0);
}

}  // namespace
