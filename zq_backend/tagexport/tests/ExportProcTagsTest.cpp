// The export of processes: the ordinary process and the set-up's processes
// of types 2 and 3, each with its golden file that reads back the same, the
// graphics and statement side files read back byte for byte; the positions
// text rewritten from ids to names, entry by entry, as one table of cases;
// a failing listing of a process's tables, steps or schedules ending the
// run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "BusinessView.h"
#include "DataResource.h"
#include "Process.h"
#include "exportstepstesting.h"
#include "tagcodes.h"
#include "tagescapes.h"

namespace {

using namespace exportdatatest;
using namespace exportstepstest;

const ExportOptions kWithSchedules{.schedules = true};

class ExportProcTags : public ExportStepsTest {
protected:
    void loadProcTypes() {
        writeProcTypeSideFiles();
        ASSERT_EQ(importTags(golden("proctypes.in")), 0) << importLog();
    }
    // The side files an export wrote, in their order.
    void expectSideFiles(std::size_t count) {
        const std::string expected[] = {graphicsBytes(), statementBytes()};
        for (std::size_t n = 1; n <= 2; ++n) {
            const std::string name = "names." + std::to_string(n);
            if (n > count) {
                EXPECT_FALSE(folder.exists(name)) << name;
                continue;
            }
            EXPECT_EQ(folder.read(name), expected[n - 1]) << name;
        }
    }
};

struct TypeCase {
    const char* golden;
    const char* process;
    std::size_t sideFiles;
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.golden; }

class ExportProcTagsTypes : public ExportProcTags, public testing::WithParamInterface<TypeCase> {};

TEST_P(ExportProcTagsTypes, GiveTheirGoldenFileAndSideFiles) {
    const TypeCase& c = GetParam();
    loadProcTypes();
    expectGoldenRun(c.golden, {}, {"<PROC>", c.process}, exportTable(), kWithSchedules);
    expectSideFiles(c.sideFiles);
}

// The side files of the golden file are those of proctypes.in: the export
// numbers them in the order it writes them, the graphics first.
TEST_P(ExportProcTagsTypes, ReadBackGiveTheSameFileAndSideFiles) {
    const TypeCase& c = GetParam();
    writeProcTypeSideFiles();
    expectGoldenRun(c.golden, {c.golden + std::string(".tag")}, {"<PROC>", c.process}, exportTable(),
                    kWithSchedules);
    expectSideFiles(c.sideFiles);
}

INSTANTIATE_TEST_SUITE_P(Each, ExportProcTagsTypes,
                         testing::Values(TypeCase{"proctype1", "Load sales", 2}, TypeCase{"proctype2", kTypeTwo, 0},
                                         TypeCase{"proctype3", kTypeThree, 0}),
                         [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.golden); });

// Side files are numbered in the order they are written and made private;
// one that cannot be made fails its object, which stays unfinished.
TEST_F(ExportProcTags, SideFilesAreNumberedInWriteOrderAndPrivate) {
    loadProcTypes();
    ASSERT_EQ(exportLines({"<PROC>", "Load sales"}), 0);
    expectSideFiles(2);
    for (const char* name : {"names.1", "names.2"})
        EXPECT_EQ(std::filesystem::status(folder.file(name)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
}

struct UnmadeCase {
    const char* taken;   // the side file's name, taken by a folder
    const char* method;  // of the failure
    const char* type;    // of the object left unfinished
    const char* lastLine;
};

void PrintTo(const UnmadeCase& c, std::ostream* out) { *out << c.type; }

class ExportProcTagsSideFiles : public ExportProcTags, public testing::WithParamInterface<UnmadeCase> {};

TEST_P(ExportProcTagsSideFiles, ThatCannotBeMadeFailTheirObjectUnfinished) {
    const UnmadeCase& c = GetParam();
    loadProcTypes();
    const std::string taken = folder.folder(c.taken);
    const ZQRC rc = exportLines({"<PROC>", "Load sales"});
    EXPECT_EQ(rc, tagcode::kTagFileOpen);
    EXPECT_EQ(rc.GetMethodName().toAscii(), c.method);
    EXPECT_EQ(rc.token(0).toAscii(), taken);
    const Lines lines = tagLines();
    const std::string type = c.type;
    EXPECT_EQ(countLines(lines, ":COMMENT.  End " + type + " Instance"),
              countLines(lines, ":COMMENT.  Begin " + type + " Instance") - 1);
    // Before the three failure lines and the footer: the object's last line.
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[lines.size() - 8], c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(Each, ExportProcTagsSideFiles,
                         testing::Values(UnmadeCase{"names.1", "export_Process", "PROCESS", "    PRCTYPE(1)"},
                                         UnmadeCase{"names.2", "export_BV", "RZTSAVU",
                                                    "    RZTSQLFR(FROM dbo.ORDERS)"}),
                         [](const testing::TestParamInfo<UnmadeCase>& info) { return std::string(info.param.type); });

// The positions text as stored, with {step}, {table}, {lost} (a table whose
// source is gone) and {none} (an id of nothing) standing for ids, and what
// the export makes of it before the tag file's own encoding: the line and
// the warnings.
struct PositionsCase {
    const char* name;
    const char* stored;
    const char* written;  // null: no GUIPOSNS line
    std::vector<const char*> warned;
};

void PrintTo(const PositionsCase& c, std::ostream* out) { *out << c.name; }

class ExportProcTagsPositions : public ExportProcTags, public testing::WithParamInterface<PositionsCase> {
protected:
    std::map<std::string, std::string> ids() {
        BusinessView step;
        EXPECT_EQ(step.retrieve("Sum (orders)"), 0);
        DataResource table, lost;
        EXPECT_EQ(table.retrieve("WH", "dbo.FACT"), 0);
        EXPECT_EQ(lost.retrieve("Old", "dbo.GONE"), 0);
        return {{"{step}", step.getDIRId().toString().toAscii()},
                {"{table}", table.getDIRId().toString().toAscii()},
                {"{lost}", lost.getDIRId().toString().toAscii()},
                {"{none}", "0000099999"}};
    }
    static std::string filled(std::string text, const std::map<std::string, std::string>& ids) {
        for (const auto& [mark, id] : ids)
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), id);
        return text;
    }
};

TEST_P(ExportProcTagsPositions, AreRewrittenEntryByEntry) {
    const PositionsCase& c = GetParam();
    loadProcTypes();
    ASSERT_EQ(importTags(tagText(joined({sourceTags("Old"), tableTags("Old", "dbo", "GONE")}))), 0) << importLog();
    const std::map<std::string, std::string> id = ids();
    exec("DELETE FROM " + table("inforesource") + " WHERE name = 'Old'");
    Process process;
    ASSERT_EQ(process.retrieve("Load sales"), 0);
    exec("DELETE FROM " + table("rztstrings") + " WHERE rztid = '" + process.getDIRId().toString().toAscii() +
         "' AND name = 'GUIPositions'");
    if (*c.stored != '\0') {
        ASSERT_EQ(process.retrieve("Load sales"), 0);
        process.setGUIPositions(filled(c.stored, id));
        ASSERT_EQ(process.update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }

    ASSERT_EQ(exportLines({"<PROC>", "Load sales"}), 0);
    const Lines lines = linesStarting("    GUIPOSNS(");
    if (c.written == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
        ZQSTRING written(c.written);
        ASSERT_EQ(lines, Lines{"    GUIPOSNS(" + tag_escape_parens(written).toAscii() + ")"});
    }
    Lines expected;
    for (const char* warning : c.warned)
        expected.push_back(":COMMENT. *** Warning: the modeler position " + filled(warning, id) +
                           " in the PROCESS Load sales (" + process.getDIRId().toString().toAscii() + ")");
    EXPECT_EQ(exportWarnings(), expected);
}

const char* const kStep = "OHDR(S:) NAME(Sum '('orders')') VALU(10,20)";
const char* const kTable = "OHDR(D:) DBNAME(WH) OWNER(dbo) TABLES(FACT) VALU(30,40)";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportProcTagsPositions,
    testing::Values(
        PositionsCase{"good", "S:{step}10,20 D:{table}30,40 ",
                      "OHDR(S:) NAME(Sum '('orders')') VALU(10,20) OHDR(D:) DBNAME(WH) OWNER(dbo) TABLES(FACT) "
                      "VALU(30,40) ",
                      {}},
        PositionsCase{"good_without_its_last_blank", "D:{table}30,40 S:{step}",
                      "OHDR(D:) DBNAME(WH) OWNER(dbo) TABLES(FACT) VALU(30,40) OHDR(S:) NAME(Sum '('orders')') VALU()",
                      {}},
        PositionsCase{"empty", "", nullptr, {}},
        PositionsCase{"foreign_marker",
                      "S:{step}10,20 X:{table}1,1 ",
                      "Error : Ignoring modeler position for this Process",
                      {"the entry \"X:{table}1,1\" is of no kind the modeler has: written as ignored"}},
        PositionsCase{"short_entry", "S:12345 D:{table}30,40",
                      "OHDR(S:) NAME() OHDR(D:) DBNAME(WH) OWNER(dbo) TABLES(FACT) VALU(30,40)",
                      {"the entry \"S:12345\" is cut short: written without its value"}},
        PositionsCase{"short_at_the_end", "S:{step}10,20 D:00",
                      "OHDR(S:) NAME(Sum '('orders')') VALU(10,20) OHDR(D:) DBNAME() OWNER() TABLES()",
                      {"the entry \"D:00\" is cut short: written without its value"}},
        PositionsCase{"missing_step", "S:{none}5,5 S:{step}10,20 ",
                      "OHDR(S:) NAME() VALU(5,5) OHDR(S:) NAME(Sum '('orders')') VALU(10,20) ",
                      {"the entry \"S:{none}5,5\" names no step: written with NAME()"}},
        PositionsCase{"unreadable_table", "D:{lost}1,1 D:{table}30,40 ",
                      "OHDR(D:) DBNAME() OWNER() TABLES() OHDR(D:) DBNAME(WH) OWNER(dbo) TABLES(FACT) VALU(30,40) ",
                      {"the entry \"D:{lost}1,1\" names no table whose source can be read: written without its "
                       "value"}},
        PositionsCase{"missing_table", "D:{none}1,1",
                      "OHDR(D:) DBNAME() OWNER() TABLES()",
                      {"the entry \"D:{none}1,1\" names no table whose source can be read: written without its "
                       "value"}}),
    [](const testing::TestParamInfo<PositionsCase>& info) { return std::string(info.param.name); });

// A read of a control table that is dropped underneath fails (the listing
// of a process's tables, steps or schedules; its graphics data), and the
// run fails with it instead of writing a truncated file as a success: the
// file holds what came before the read (reached) and nothing of what it
// reads (listed).
struct ListingCase {
    const char* name;
    const char* dropped;
    const char* process;
    const char* reached;
    const char* listed;
};

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

class ExportProcTagsReads : public ExportProcTags, public testing::WithParamInterface<ListingCase> {};

TEST_P(ExportProcTagsReads, ThatFailEndTheRun) {
    const ListingCase& c = GetParam();
    loadProcTypes();
    dropTable(c.dropped);
    const ZQRC rc = exportLines({"<PROC>", c.process}, exportTable(), kWithSchedules);
    EXPECT_NE(rc, 0);
    EXPECT_NE(feedback().find(":MESSAGE."), std::string::npos) << feedback();
    EXPECT_EQ(feedback().find(":RC.0/0"), std::string::npos) << feedback();
    const Lines lines = tagLines();
    EXPECT_EQ(countLines(lines, c.reached), 1) << c.reached;
    EXPECT_EQ(countLines(lines, c.listed), 0) << c.listed;
}

INSTANTIATE_TEST_SUITE_P(Each, ExportProcTagsReads,
                         testing::Values(ListingCase{"tables", "dataresource", kTypeThree,
                                                     ":COMMENT. Exporting Process System publish",
                                                     ":OBJECT.TYPE(TABLES)"},
                                         ListingCase{"steps", "businessview", kTypeTwo, ":OBJECT.TYPE(TABLES)",
                                                     ":OBJECT.TYPE(RZTSAVU)"},
                                         ListingCase{"schedules", "bvschedule", kTypeThree,
                                                     ":RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)",
                                                     ":OBJECT.TYPE(RZTSCHED)"},
                                         ListingCase{"graphics", "binarydata", "Load sales", "    PRCTYPE(1)",
                                                     "    RZTSQLEN(300)"}),
                         [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

}  // namespace
