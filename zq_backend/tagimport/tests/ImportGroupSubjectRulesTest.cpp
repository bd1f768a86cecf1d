// The import of program groups and subjects: every parameter read back,
// the limits, the maker-defined flag that a built-in group gives its
// programs, the hidden group, and the steps that a subject places into a
// process with their tables and the subject's security groups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "ProgFunc.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "UDPGrouping.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

// Returns an owned std::string, so the text outlives the ZQSTRING it came from; that matters where
// a getter returns a temporary.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The name goes into NAME() as it stands, so a caller writes parentheses in their quoted form:
// "Tools '('1')'" is stored as "Tools (1)". Further parameters are passed whole in more, such as
// "CONTACT(c)".
Lines programGroup(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("RZTUDPGR", {"NAME(" + name + ")"}, more);
}

// Takes its name and extra parameters in the same raw form as programGroup, so quoting is again
// left to the caller.
Lines subject(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("INFOGRPS", {"NAME(" + name + ")"}, more);
}

// PGMTYPE(2) relies on SetUp, which prepares program type 2 before each test. Change both numbers
// together.
Lines program(const std::string& name) {
    return object("RZTPROGF", {"NAME(" + name + ")", "PGMNAME(" + name + ".exe)", "PGMTYPE(2)"});
}

// Both ends are named by NAME alone. A target whose key list has more parts does not fit here,
// which is why ASubjectRelatesNoTable writes its relation to a DATABASE out in full.
Lines subjectTo(const std::string& subjectName, const std::string& targetType, const std::string& targetName) {
    return relation("INFOGRPS", "NAME(" + subjectName + ")", targetType, "NAME(" + targetName + ")");
}

// Stores steps, tables and processes through the model classes, then reads the relations an import
// made with plain SQL. What is expected is thus checked against the database rather than against
// objects the import still holds.
class ImportGroupSubjectRules : public ImportTest {
protected:
    // Type 2 is the one that program() writes into PGMTYPE.
    void SetUp() override { programType(2); }

    // A stored step of the name; with tables: its target table, a source
    // table and a table its program manages, of the warehouse "SRC".
    void step(const std::string& name, bool withTables) {
        // The step is stored in either case. The relation tests pass false where tables would only
        // add rows they do not check.
        storedStep(name);
        if (!withTables) return;
        BusinessView bv;
        // The step is read back into a fresh object, because storedStep leaves none here to attach
        // the tables to.
        ASSERT_EQ(bv.retrieve(name), 0);
        ASSERT_EQ(bv.setTargetResource(storedTable(name + "_TGT")), 0);
        ASSERT_EQ(bv.insertSourceResource(storedTable(name + "_SRC")), 0);
        ASSERT_EQ(bv.insertUDPManagedDR(storedTable(name + "_MGD")), 0);
        // Committed, so that the tables are in the database for good before the import starts its
        // own work. A rollback during the import cannot take them away.
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // A stored table of the source "SRC", kept alive for the test.
    DataResource* storedTable(const std::string& name) {
        // The source is created on the first call and shared by the later ones, so a test with two
        // such steps has six tables but one "SRC". The checks are EXPECT and not ASSERT because an
        // ASSERT cannot be used in a function that returns a value.
        if (!source_) {
            source_ = std::make_unique<InformationResource>();
            EXPECT_EQ(source_->setName("SRC"), 0);
            EXPECT_EQ(source_->setDbName("DBSRC"), 0);
            EXPECT_EQ(source_->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
            EXPECT_EQ(source_->setSubdbType(IR_SDBTYPE_KVTFAMILY), 0);
            EXPECT_EQ(source_->setisWarehouse(1), 0);
            EXPECT_EQ(source_->create(1), 0);
        }
        // The vector holds pointers and not the tables themselves. When it grows, only the
        // pointers move, so an address returned earlier stays valid.
        tables_.push_back(std::make_unique<DataResource>());
        EXPECT_EQ(tables_.back()->setName(name), 0);
        // The name has to be set first, since this call stores the table under the source.
        EXPECT_EQ(source_->createDataResource(tables_.back().get()), 0);
        return tables_.back().get();
    }
    // Stores a process with nothing in it and commits it, so that an import can find it by name.
    void storedProcess(const char* name) {
        Process p;
        ASSERT_EQ(p.setName(name), 0);
        ASSERT_EQ(p.create(1), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The names of the rows that the relation joins to the named source,
    // from the table of the targets (a table's name: its table name).
    std::string related(const char* relationName, const char* sourceTable, const std::string& sourceName,
                        const char* targetTable) {
        // Tables keep their name in another column than the other classes, so both the selected
        // column and the sort order follow the target table.
        const std::string name = std::string(targetTable) == "dataresource" ? "t.largeTableName" : "t.name";
        // The relationship table is joined by ids at both ends, and only the source end is
        // filtered by name. The result has a "/" after each value and a line feed after each row,
        // so steps A and B read "A/\nB/\n". The ORDER BY makes that text independent of the order
        // in which the rows were written.
        return rows("SELECT " + name + " FROM " + table(targetTable) + " t, " + table(sourceTable) +
                    " s, " + table("relationship") + " r WHERE r.relation_name = '" + relationName +
                    "' AND r.source_rztid = s.rztid AND r.target_rztid = t.rztid AND s.name = '" + sourceName +
                    "' ORDER BY " + name);
    }
    // One line per process. An empty text means that the subject has no process.
    std::string processesOf(const std::string& subjectName) {
        return related("COLL_TO_Process", "subject", subjectName, "process");
    }

    // Declared before tables_, because members are destroyed in reverse order: the tables go
    // first, while their source still exists.
    std::unique_ptr<InformationResource> source_;
    std::vector<std::unique_ptr<DataResource>> tables_;
};

// Values go in with the escapes of the tag file and must come out as plain text. The blank after
// ":NL." or ":TAB." belongs to the escape, so "a:NL. b" gives "a\nb" with no space.
TEST_F(ImportGroupSubjectRules, EveryParameterIsReadBackInItsForm) {
    ASSERT_EQ(import(tagFile({programGroup("Tools '('1')'", {"SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)",
                                                            "CONTACT(me '('x')')", "PGRTYPE(12)"}),
                              subject("Sales '('EU')'", {"SHRTDESC(e:NL. f)", "LONGDESC(g)", "CONTACT(you '('y')')"}),
                              subject("Empty", {"SHRTDESC()", "LONGDESC()"})})),
              0)
        << importLog();
    // The objects are found under their unquoted names, so the retrieval itself already proves
    // that NAME was decoded.
    UDPGrouping g;
    ASSERT_EQ(g.retrieve("Tools (1)"), 0);
    Subject s, empty;
    ASSERT_EQ(s.retrieve("Sales (EU)"), 0);
    ASSERT_EQ(empty.retrieve("Empty"), 0);
    // Shared by the lambdas below, which capture it by reference. It has to live until
    // expectReadBack has called them.
    ZQRC rc;
    // Each entry holds a label, a getter and the expected text. Numbers are turned into text so
    // that one list can hold them all. The flag is "0" because no built-in group of this name was
    // stored before.
    expectReadBack({
        {"group SHRTDESC", [&] { return text(g.getShortDescription()); }, "a\nb"},
        {"group LONGDESC", [&] { return text(g.getLongDescription(rc)); }, "c\td"},
        {"group CONTACT", [&] { return text(g.getContact()); }, "me (x)"},
        {"group PGRTYPE", [&] { return std::to_string(g.getGroupType()); }, "12"},
        {"group maker-defined flag", [&] { return std::to_string(g.getJQZDefined()); }, "0"},
        {"subject SHRTDESC", [&] { return text(s.getShortDescription()); }, "e\nf"},
        {"subject LONGDESC", [&] { return text(s.getLongDescription(rc)); }, "g"},
        {"subject CONTACT", [&] { return text(s.getContact()); }, "you (y)"},
        {"empty SHRTDESC", [&] { return text(empty.getShortDescription()); }, ""},
    });
}

// Contacts of 65 characters, a name of 81 and a description of 255 must each be refused.
TEST_F(ImportGroupSubjectRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // Each pair holds the object to import and the parameter that the failure has to name.
    expectOverLimit({
        {programGroup("G", {"CONTACT(" + std::string(65, 'c') + ")"}), "CONTACT"},
        {programGroup(std::string(81, 'g')), "NAME"},
        {subject("S", {"CONTACT(" + std::string(65, 'c') + ")"}), "CONTACT"},
        {subject("S", {"SHRTDESC(" + std::string(255, 's') + ")"}), "SHRTDESC"},
    });
}

// One group exists as built-in before the import and the other comes new from the file, so the two
// programs differ only in the group they are related to.
TEST_F(ImportGroupSubjectRules, ABuiltInGroupMakesItsProgramsBuiltInAndKeepsItsFlag) {
    UDPGrouping builtIn;
    ASSERT_EQ(builtIn.setName("Statistics"), 0);
    ASSERT_EQ(builtIn.setGroupType(ZQP_STATS_GROUP), 0);
    // The flag is set through the class because the tag sets written here have no parameter for
    // it. If it is still 1 after the import, it was kept and not read from the file.
    ASSERT_EQ(builtIn.setJQZDefined(true), 0);
    ASSERT_EQ(builtIn.create(true), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // Both programs stand before the groups and relations in the file, so a program's own tag set
    // says nothing yet about its group.
    ASSERT_EQ(import(tagFile({program("Mean"), program("Own"), programGroup("Statistics", {"CONTACT(stats team)"}),
                              programGroup("Mine"), relation("RZTUDPGR", "NAME(Statistics)", "RZTPROGF", "NAME(Mean)"),
                              relation("RZTUDPGR", "NAME(Mine)", "RZTPROGF", "NAME(Own)")})),
              0)
        << importLog();
    UDPGrouping group;
    ASSERT_EQ(group.retrieve("Statistics"), 0);
    // The contact below changes while the flag stays, which shows that the stored row was updated
    // and neither skipped nor replaced by a plain one.
    EXPECT_EQ(group.getJQZDefined(), 1);
    EXPECT_EQ(text(group.getContact()), "stats team");
    ProgFunc mean, own;
    ASSERT_EQ(mean.retrieve("Mean"), 0);
    ASSERT_EQ(own.retrieve("Own"), 0);
    // The program is read anew from the database, so the flag must have reached its row.
    EXPECT_EQ(mean.getJQZDefined(), 1) << "written with the program's row";
    EXPECT_EQ(own.getJQZDefined(), 0);
    ZQRC rc;
    // Follows the relation from the program's side, so the flag is not the sole evidence that the
    // two were joined.
    UDPGrouping* of = mean.getUDPGrouping(rc);
    ASSERT_NE(of, nullptr);
    EXPECT_EQ(text(of->getName()), "Statistics");
}

// The stored group has the type HIDDEN_GROUP but another name than the file's. It has to be
// recognised by that type, since a search for "Hidden" would find nothing.
TEST_F(ImportGroupSubjectRules, HiddenNamesTheGroupOfHiddenProgramsWhateverItIsCalled) {
    UDPGrouping hidden;
    ASSERT_EQ(hidden.setName("Hidden programs"), 0);
    ASSERT_EQ(hidden.setGroupType(HIDDEN_GROUP), 0);
    ASSERT_EQ(hidden.create(true), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(import(tagFile({programGroup("Hidden", {"CONTACT(c)"})})), 0) << importLog();
    // Selects without a condition, so a second group would show as a second line. The single line
    // also shows that the stored row took over the file's name and contact.
    EXPECT_EQ(rows("SELECT name, contact FROM " + table("udpgroup")), "Hidden/c/\n");
}

// Runs the four relations through one common check, each with a target that exists and one that
// does not.
TEST_F(ImportGroupSubjectRules, RelationsOfAProgramGroupAndASubject) {
    // The step and the process are stored beforehand because the cases' own objects contain
    // neither of them.
    step("STEP1", false);
    storedProcess("PROC1");
    const Lines subject1 = subject("SUBJ1");
    // A case needs its objects, a relation that succeeds with the name it is stored under, and a
    // relation to a missing target with its code. The subject to step case expects Process_TO_BV:
    // a subject is not joined to a step directly, but through a process that holds the step.
    const RelationCase cases[] = {
        {.pair = "program group to program",
         .objects = joined({program("P1"), programGroup("G1")}),
         .relation = relation("RZTUDPGR", "NAME(G1)", "RZTPROGF", "NAME(P1)"),
         .relationName = "UDP_TO_Grouping",
         .toMissing = relation("RZTUDPGR", "NAME(G1)", "RZTPROGF", "NAME(NOPROG)"),
         .missingCode = qmd::kNotStored},
        {.pair = "subject to process",
         .objects = subject1,
         .relation = subjectTo("SUBJ1", "PROCESS", "PROC1"),
         .relationName = "COLL_TO_Process",
         .toMissing = subjectTo("SUBJ1", "PROCESS", "NOPROC"),
         .missingCode = qmd::kNotStored},
        {.pair = "subject to security group",
         .objects = joined({subject1, object("RZTSCGRP", {"NAME(SG1)"})}),
         .relation = subjectTo("SUBJ1", "RZTSCGRP", "SG1"),
         .relationName = "COLL_TO_SG",
         .toMissing = subjectTo("SUBJ1", "RZTSCGRP", "NOGROUP"),
         .missingCode = qmd::kNotStored},
        {.pair = "subject to step",
         .objects = subject1,
         .relation = subjectTo("SUBJ1", "RZTSAVU", "STEP1"),
         .relationName = "Process_TO_BV",
         .toMissing = subjectTo("SUBJ1", "RZTSAVU", "NOSTEP"),
         .missingCode = qmd::kNotStored},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
}

// The file names no process, so the import has to create one for the first step and use it again
// for the second.
TEST_F(ImportGroupSubjectRules, StepsOfASubjectShareOneNewProcessWithTheirTablesAndGroups) {
    step("A", true);
    step("B", true);
    group("EARLY");
    group("LATE");
    // One security group is related before the steps and one after them. Both must reach the
    // process, whether it exists yet at that moment or not.
    ASSERT_EQ(import(tagFile({subject("SUBJ"), subjectTo("SUBJ", "RZTSCGRP", "EARLY"), subjectTo("SUBJ", "RZTSAVU", "A"),
                              subjectTo("SUBJ", "RZTSAVU", "B"), subjectTo("SUBJ", "RZTSCGRP", "LATE")})),
              0)
        << importLog();
    const std::string processes = processesOf("SUBJ");
    // Each row ends in a line feed, so one line feed means one process. A process for each step
    // would give two.
    ASSERT_EQ(std::count(processes.begin(), processes.end(), '\n'), 1) << processes;
    // The test does not fix the name of the new process, so it is cut from the result: everything
    // before the first "/".
    const std::string process = processes.substr(0, processes.find('/'));
    EXPECT_EQ(related("Process_TO_BV", "process", process, "businessview"), "A/\nB/\n");
    // Each step brings its target, its source and the table its program manages, so two steps give
    // six rows.
    EXPECT_EQ(related("Process_TO_DR", "process", process, "dataresource"),
              "A_MGD/\nA_SRC/\nA_TGT/\nB_MGD/\nB_SRC/\nB_TGT/\n");
    EXPECT_EQ(related("Process_TO_SG", "process", process, "securitygroup"), "EARLY/\nLATE/\n");
    // The groups stay related to the subject as well; the process gets them in addition.
    EXPECT_EQ(related("COLL_TO_SG", "subject", "SUBJ", "securitygroup"), "EARLY/\nLATE/\n");
}

// Step A already belongs to OWN and step B to no process. The subject should take over OWN through
// A and then place B there.
TEST_F(ImportGroupSubjectRules, AStepInAProcessBringsItsOwnProcessToTheSubject) {
    step("A", false);
    step("B", true);
    storedProcess("OWN");
    {
        // The inner block lets both objects go before the import, which then works from the
        // committed rows.
        Process own;
        ASSERT_EQ(own.retrieve("OWN"), 0);
        BusinessView a;
        ASSERT_EQ(a.retrieve("A"), 0);
        ASSERT_EQ(own.addBusinessView(&a), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The order matters: A comes first and gives the subject its process, so B finds one to join.
    ASSERT_EQ(import(tagFile({subject("SUBJ"), subjectTo("SUBJ", "RZTSAVU", "A"), subjectTo("SUBJ", "RZTSAVU", "B")})),
              0)
        << importLog();
    // Counts the whole table, so any process besides OWN would be noticed.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("process")), 1) << "no process was created";
    EXPECT_EQ(related("Process_TO_BV", "process", "OWN", "businessview"), "A/\nB/\n");
    // The tables are B's alone, because A was stored without any.
    EXPECT_EQ(related("Process_TO_DR", "process", "OWN", "dataresource"), "B_MGD/\nB_SRC/\nB_TGT/\n");
}

TEST_F(ImportGroupSubjectRules, ASubjectRelatesNoTable) {
    // The relation is written out because a DATABASE is named by NAME and DBNAME together.
    const ZQRC rc = import(tagFile({subject("SUBJ"), source("S1"),
                                    relation("INFOGRPS", "NAME(SUBJ)", "DATABASE", "NAME(S1) DBNAME(DBS1)")}));
    // The failure has to name the method, the class of the subject and the class of the target it
    // does not handle.
    expectUnhandledTarget(rc, "Subject_addRel", "Subject", "InformationResource");
}

}  // namespace
