// The round trip the two programs exist for: what the export writes, the
// import reads into an empty control database, and an export of that one
// gives the same file again (tagnormalise.h), side files byte for byte.
// Over the import's fixture of every type; over it exported with each
// switch; and over a generated database whose steps, sources, tables,
// columns, schedules and processes have names with parentheses, quotes,
// "'('", tabs, line feeds, carriage returns and letters beyond ASCII, each
// of which the second database holds as the first did.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

#include "Attribute.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "ImportDriver.h"
#include "InformationResource.h"
#include "Process.h"
#include "Tag_ExpList.h"
#include "targetpaths.h"
#include "ZQOdbc.h"
#include "ZQResolveMessage.h"
#include "boundedwait.h"
#include "programrun.h"
#include "exportstepstesting.h"
#include "tagnormalise.h"
#include "tagvalues.h"

namespace {

using namespace exportdatatest;
using namespace exportstepstest;

const std::string kImportData = TAGIMPORT_TEST_DATA;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The definitions of the import's fixture, as a control file names them.
const Lines kAllTypes = {"<IR>",  "SRC",         "WH",     "<PROC>",     "Load sales", "Report sales",
                         "<SCHEMA>", "Sales star", "<UDP>", "Rollups"};

class TagRoundTrip : public ExportStepsTest {
protected:
    // The tag file and side files of an export, as read after it.
    struct Export {
        std::string tag;
        std::vector<std::string> sides;  // names.1, names.2, ...
    };

    // The import's fixture with its side files, into the control database.
    void importAllTypes() {
        for (int n = 1; n <= 3; ++n)
            folder.write("import." + std::to_string(n),
                         fileBytes(kImportData + "/all-types." + std::to_string(n)));
        ASSERT_EQ(importTags(fileBytes(kImportData + "/all-types.tag")), 0) << importLog();
    }

    Export exportNow(const Lines& control, const ExportOptions& options) {
        Tag_ExpList::resetForTests();
        Export written;
        const ZQRC rc = exportLines(control, exportTable(), options);
        EXPECT_EQ(rc, 0) << exportruntest::messageOf(rc);
        written.tag = folder.read("names.tag");
        for (int n = 1; std::filesystem::exists(folder.path() / ("names." + std::to_string(n))); ++n)
            written.sides.push_back(fileBytes(folder.path() / ("names." + std::to_string(n))));
        return written;
    }

    // The export as the import reads it: its side files beside it.
    ZQRC importExport(const Export& from) {
        for (std::size_t n = 0; n < from.sides.size(); ++n)
            folder.write("import." + std::to_string(n + 1), from.sides[n]);
        return importTags(from.tag);
    }

    // A new empty control database in place of the current one, holding
    // what the set-up makes.
    void freshDatabase() {
        second_.reset();
        ZQOdbc::free();
        second_.emplace(qmdtest::QmdDatabase::Schema::Complete);
        ExportStepsTest::SetUp();
    }
    qmdtest::QmdDatabase& current() { return second_ ? *second_ : db; }

    // Exports the control file's definitions with the options, reads the
    // file into a fresh control database, exports again and compares.
    void expectRoundTrip(const Lines& control, const ExportOptions& options) {
        const Export first = exportNow(control, options);
        freshDatabase();
        ASSERT_EQ(importExport(first), 0) << importLog();
        const Export second = exportNow(control, options);
        EXPECT_EQ(tagnormalise::normalised(second.tag), tagnormalise::normalised(first.tag));
        EXPECT_EQ(second.sides, first.sides);
        EXPECT_GT(first.tag.size(), 2000u) << first.tag;
    }

    std::optional<qmdtest::QmdDatabase> second_;
};

struct SwitchCase {
    const char* name;
    const char* sw;        // the command line's switch, or none
    const char* variable;  // PROCREL or PROCONLY set to 1, or none
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class TagRoundTripSwitches : public TagRoundTrip, public testing::WithParamInterface<SwitchCase> {};

// The import's fixture of every type, read into the first database,
// exported with each switch (the control file names every source,
// process, star schema and program group of it, so that each file holds
// what it names).
TEST_P(TagRoundTripSwitches, TheImportFixtureGivesTheSameFileTwice) {
    const SwitchCase& c = GetParam();
    importAllTypes();
    expectRoundTrip(kAllTypes, commandLineOptions(c.sw, c.variable, c.variable ? "1" : nullptr));
}

INSTANTIATE_TEST_SUITE_P(Each, TagRoundTripSwitches,
                         testing::Values(SwitchCase{"none", nullptr, nullptr},
                                         SwitchCase{"schedules", "/s", nullptr},
                                         SwitchCase{"nosources", "/r", nullptr},
                                         SwitchCase{"nochildren", "/b", nullptr},
                                         SwitchCase{"nocascades", "/c", nullptr},
                                         SwitchCase{"cascaderelations", "/d", nullptr},
                                         SwitchCase{"procrel", nullptr, "PROCREL"},
                                         SwitchCase{"proconly", nullptr, "PROCONLY"}),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// --- hostile names ------------------------------------------------------------------------

// One name of each kind that names no one would choose.
const char* const kSource = "Sales (north) \"main\"\tfeed";
const char* const kWarehouse = "Lager 'Größe' '(' Ωμέγα\nzwei";
// Tables and columns go into the statements generated for the step: their
// names are quoted identifiers, with any text inside.
const char* const kInput = "\"orders\t(2024) ')' x\"";
const char* const kOutput = "\"fact\nline 'y' (z)\"";
const char* const kColumns[] = {"\"amount \"\"net\"\"\r\n(x)\"", "\"数据 ''(x)'' ü\t'('\"", "id"};
const char* const kProcess = "Load 'sales' (daily)\tgo \"now\" ä";
const char* const kNextProcess = "Report\nsales é\r(2)";
const char* const kSteps[] = {"Sum (orders)\r\ntotal", "Mail '(' ü\t\"x\""};
const char* const kSchedule = "Nightly (02:00)\t'run'\nлюбой";

// A name as the file holds it.
std::string tagged(const char* name) { return tag_encode(ZQSTRING(name), ValueForm::LongText).toAscii(); }

std::string tableKeys(const char* source, const char* table) {
    return "DBNAME(" + tagged(source) + ") OWNER(dbo) TABLES(" + tagged(table) + ")";
}

// The definitions: the source and the warehouse on one database, a table
// of each, the process holding both tables, two steps (the first reads the
// source's table and writes the warehouse's, and starts the second when it
// succeeds), a schedule of the first, and the next process that the first
// starts when it succeeds.
std::string hostileFile() {
    Lines lines;
    const auto add = [&](const Lines& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    for (const auto& [source, warehouse, table] :
         {std::tuple{kSource, false, kInput}, std::tuple{kWarehouse, true, kOutput}}) {
        add(objectTags("DATABASE", {"NAME(" + tagged(source) + ")", "DBNAME(SALESDB)", "DBTYPE(1)",
                                    std::string("ISWH(") + (warehouse ? "Y" : "N") + ")"}));
        Lines tableParms = {"DBNAME(" + tagged(source) + ")", "OWNER(dbo)", "TABLES(" + tagged(table) + ")"};
        if (warehouse) tableParms.push_back("RZTDRATN(Y)");  // persistent: its step has cascades
        add(objectTags("TABLES", tableParms));
        add(relationTags("CONTAIN", "DATABASE", "NAME(" + tagged(source) + ") DBNAME(SALESDB)", "TABLES",
                         tableKeys(source, table)));
        int position = 0;
        for (const char* column : kColumns) {
            const std::string keys = tableKeys(source, table) + " COLUMNS(" + tagged(column) + ")";
            add(objectTags("COLUMN", {"DBNAME(" + tagged(source) + ")", "OWNER(dbo)", "TABLES(" + tagged(table) + ")",
                                      "COLUMNS(" + tagged(column) + ")", "NAME(" + tagged(column) + ")",
                                      "DATATYPE(INTEGER)", "NATIVEDT(INTEGER)",
                                      "POSNO(" + std::to_string(++position) + ")"}));
            add(relationTags("CONTAIN", "TABLES", tableKeys(source, table), "COLUMN", keys));
        }
        lines.push_back(":COMMIT.CHKPID(" + std::to_string(warehouse ? 20 : 10) + ")");
    }
    add(objectTags("INFOGRPS", {"NAME(Subject)"}));
    for (const char* process : {kProcess, kNextProcess}) {
        add(objectTags("PROCESS", {"NAME(" + tagged(process) + ")", "SCHACTVD(N)", "PRCTYPE(1)"}));
        add(relationTags("CONTAIN", "INFOGRPS", "NAME(Subject)", "PROCESS", "NAME(" + tagged(process) + ")"));
    }
    const std::string processKeys = "NAME(" + tagged(kProcess) + ")";
    for (const char* table : {kInput, kOutput})
        add(relationTags("LINK", "PROCESS", processKeys, "TABLES",
                         tableKeys(table == kInput ? kSource : kWarehouse, table)));
    for (const char* step : kSteps) {
        add(objectTags("RZTSAVU", {"NAME(" + tagged(step) + ")", "RZTCMPOS(N)", "RZTRQSCH(N)", "UGUSTFLG(N)",
                                   "DEPDFLAG(N)", "RZTSELGN(Y)", "RZTEXPOP(N)", "RZTBVTYP(2)", "RZTSQLW(0)",
                                   "RZTDIST(N)", "RZTGROUP(N)", "RZTAVING(N)", "RZTRQDAT(0)", "RZTCOMIT(N)",
                                   "RZTCROWS(0)", "MULTDRFL(N)"}));
        add(relationTags("CONTAIN", "PROCESS", processKeys, "RZTSAVU", "NAME(" + tagged(step) + ")"));
    }
    const std::string first = "NAME(" + tagged(kSteps[0]) + ")";
    const auto throughRole = [&](const char* sourceType, const std::string& owner, const char* role,
                                 const char* targetType, const std::string& target) {
        add(objectTags(role, {owner}));
        add(relationTags("CONTAIN", sourceType, owner, role, owner));
        add(relationTags("CONTAIN", role, owner, targetType, target));
    };
    throughRole("RZTSAVU", first, "BVINPTBL", "TABLES", tableKeys(kSource, kInput));
    throughRole("RZTSAVU", first, "BVOUTTBL", "TABLES", tableKeys(kWarehouse, kOutput));
    throughRole("RZTSAVU", first, "BVPOSTBV", "RZTSAVU", "NAME(" + tagged(kSteps[1]) + ")");
    throughRole("PROCESS", processKeys, "PRPOSTPR", "PROCESS", "NAME(" + tagged(kNextProcess) + ")");
    const std::string when = "SCHTYPE(4) SCHTIME(2004-02-03-09:30:00.000000)";
    add(objectTags("RZTSCHED", {"NAME(" + tagged(kSchedule) + ")", "SCHTYPE(4)", "SCHDAYOW(0)", "SCHYEAR(2004)",
                                "SCHMONOY(02)", "SCHDAYOM(03)", "SCHHOUR(09)", "SCHMIN(30)", "SCHSEC(00)",
                                "SCHTIME(2004-02-03-09:30:00.000000)", "SCHFTYPE(1)", "SCHDATES(0)", "SCHDAYS(0)",
                                "SCHENDDY(0)", "SCHENDMN(0)", "SCHENDYR(0)"}));
    add(relationTags("CONTAIN", "RZTSAVU", first, "RZTSCHED", "NAME(" + tagged(kSchedule) + ") " + when));
    lines.push_back(":COMMIT.CHKPID(30)");
    return tagText(lines);
}

const Lines kHostile = {"<PROC>", kProcess};

class TagRoundTripNames : public TagRoundTrip {
protected:
    // Every named object of the file, looked up by its name as given.
    void expectEveryName() {
        for (const char* name : {kSource, kWarehouse}) {
            InformationResource source;
            EXPECT_EQ(source.retrieve(name), 0) << name;
        }
        for (const auto& [source, table] : {std::pair{kSource, kInput}, std::pair{kWarehouse, kOutput}}) {
            DataResource found;
            ASSERT_EQ(found.retrieve(source, ZQSTRING("dbo.") + table), 0) << table;
            EXPECT_EQ(found.getTableName(), ZQSTRING(table));
            for (const char* column : kColumns) {
                Attribute attribute;
                EXPECT_EQ(found.retrieveAttribute(column, &attribute), 0) << column;
                EXPECT_EQ(attribute.getName(), ZQSTRING(column));
            }
        }
        for (const char* name : {kProcess, kNextProcess}) {
            Process process;
            EXPECT_EQ(process.retrieve(name), 0) << name;
        }
        for (const char* name : kSteps) {
            BusinessView step;
            EXPECT_EQ(step.retrieve(name), 0) << name;
        }
        BusinessView step;
        ASSERT_EQ(step.retrieve(kSteps[0]), 0);
        ZQRC rc;
        const BVSchedule* schedule = step.getBVScheduleList()->getFirst(rc);
        ASSERT_NE(schedule, nullptr) << rc.GetCode();
        EXPECT_EQ(schedule->getName(), ZQSTRING(kSchedule));
    }
};

// Each name reads into the first database as given, and into the second
// from the export as it was.
TEST_F(TagRoundTripNames, SurviveTheRoundTrip) {
    ASSERT_EQ(importTags(hostileFile()), 0) << importLog();
    expectEveryName();
    expectRoundTrip(kHostile, {.schedules = true});
    expectEveryName();
}

// The one text a name cannot keep: ":NL. " and ":TAB. " in it stand for a
// line feed and a tab in the file, so they read back as those. The files
// are still equal.
TEST_F(TagRoundTripNames, TheTextsOfTheEscapesReadBackAsALineFeedAndATab) {
    ASSERT_EQ(importTags(hostileFile()), 0) << importLog();
    Process next;
    ASSERT_EQ(next.retrieve(kNextProcess), 0);
    exec("UPDATE " + table("process") + " SET name = 'Report :NL. on :TAB. time' WHERE rztid = '" +
         next.getDIRId().toString().toAscii() + "'");
    expectRoundTrip(kHostile, {.schedules = true});
    Process read;
    EXPECT_NE(read.retrieve("Report :NL. on :TAB. time"), 0);
    EXPECT_EQ(read.retrieve("Report \non \ttime"), 0);
}

// --- an export stopped halfway --------------------------------------------------------------

// The program is killed once its tag file holds checkpoint 20 (the source
// S1 and its table), while it waits for the next line of its control file,
// a pipe the test holds open. The file it leaves lacks its trailer: the
// import commits up to checkpoint 20, then fails with 13244 and names 20
// in its feedback.
TEST_F(TagRoundTrip, AnExportKilledAfterCheckpoint20LeavesAFileImportedUpTo20) {
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "T1", {"C1", "C2"})}))), 0)
        << importLog();
    const std::string pipe = folder.file("names.lst");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string password = db.database().password().toAscii();
    const zqtest::ProgramRun program{folder, "tagexport"};
    const pid_t pid = program.start({TAGEXPORT_PROGRAM, pipe, db.database().dataSource().toAscii(),
                                     db.database().userId().toAscii(), password.empty() ? "unused" : password,
                                     "prefix=" + std::string(db.prefix().toAscii())},
                                    {{"ZQS_LOGGING", folder.path().string()}});
    int writer = -1;
    ASSERT_TRUE(zqtest::waitUntil([&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                  "the program's open of its control file"));
    const std::string control = "<IR>\nS1\n";
    ASSERT_EQ(write(writer, control.data(), control.size()), static_cast<ssize_t>(control.size()));
    const bool reached = zqtest::waitUntil(
        [&] { return folder.read("names.tag").find(":COMMIT.CHKPID(20)\r\n") != std::string::npos; },
        "checkpoint 20 in the tag file");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(program.wait(pid).status, -1) << "ended by the signal";
    close(writer);
    ASSERT_TRUE(reached);
    const std::string left = folder.read("names.tag");
    EXPECT_EQ(left.find(":COMMIT.CHKPID(30)"), std::string::npos);
    EXPECT_EQ(left.find(":COMMENT. End of Tag file: "), std::string::npos);

    freshDatabase();
    Euit_List::instance().clear();
    ZQResolveMessage codes("kvttkl.mo");
    const ImportRun run{.tagFile = folder.file("names.tag"),
                        .logDir = folder.path().string(),
                        .feedbackFile = folder.file("import.fb"),
                        .restart = 0,
                        .database = "CTLDB"};
    const ZQRC rc = process_tags(run, codes, "TAGIMPORT: ");
    Euit_List::instance().clear();
    EXPECT_EQ(rc.GetCode(), 13244);
    const std::string feedback = folder.read("import.fb");
    EXPECT_NE(feedback.find(":RC.13244/0\n"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find(":CHKPID.20\n"), std::string::npos) << feedback;
    DataResource table;
    ASSERT_EQ(table.retrieve("S1", "dbo.T1"), 0);
    Attribute column;
    EXPECT_EQ(table.retrieveAttribute("C2", &column), 0);
}

}  // namespace
