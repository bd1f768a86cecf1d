/*
 * Builds tag files out of small lists of lines, runs the import driver on them against a control
 * database, and reads back what was stored. The builders return plain lines, so their results
 * nest: object and relation frames are joined into pieces, and tagFile puts the header and trailer
 * around them. import() writes the lines to the scratch folder and hands the path to importFile,
 * which calls the driver and returns its code. Whatever a relation needs beforehand is stored and
 * committed by the small helpers such as site() and group(). The checks then compare return codes,
 * relation counts or the text of snapshot().
 */
#include "importtesting.h"

#include <algorithm>

#include "AgentSite.h"
#include "BusinessView.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "ProgType.h"
#include "RelationCollection.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "qmdfailure.h"
#include "tagcodes.h"
#include "queries.h"

namespace importtest {

// source("S1") is keyed by NAME(S1) and DBNAME(DBS1). link() and tableWithColumns() spell out the
// same pair to find the source again, so the "DB" prefix has to change in all three together.
Lines source(const std::string& name, std::initializer_list<std::string> more) {
    Lines lines = {":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(DATABASE)", ":INSTANCE.", "    NAME(" + name + ")",
                   "    DBNAME(DB" + name + ")", "    DBTYPE(-99999)"};
    for (const std::string& parm : more) lines.push_back("    " + parm);
    return lines;
}

// The target is given by NAME alone; a type with more key parts, such as a table, needs
// relation().
Lines link(const std::string& sourceName, const std::string& targetType, const std::string& targetName) {
    return relation("DATABASE", "NAME(" + sourceName + ") DBNAME(DB" + sourceName + ")", targetType,
                    "NAME(" + targetName + ")");
}

Lines object(const std::string& type, std::initializer_list<std::string> parms,
             std::initializer_list<std::string> more) {
    // The lines of more go in as they are, without the indent that parms get, so they can start
    // tags of their own or continue the INSTANCE.
    Lines lines = zqtest::objectInstance(type, parms);
    // Before the three comment lines that end the frame.
    lines.insert(lines.end() - 3, more.begin(), more.end());
    return lines;
}

Lines relation(const std::string& sourceType, const std::string& sourceKeys, const std::string& targetType,
               const std::string& targetKeys) {
    return {":ACTION.RELATION(ADD)",
            ":RELTYPE.TYPE(LINK) SOURCETYPE(" + sourceType + ") TARGETYPE(" + targetType + ")",
            ":INSTANCE.",
            "    SOURCEKEY(" + sourceKeys + " )",
            "    TARGETKEY(" + targetKeys + " )"};
}

Lines joined(std::initializer_list<Lines> pieces) { return zqtest::joined(pieces); }

// DBNAME here is the NAME of the source, S1, while the source's own DBNAME parameter is DBS1.
std::string tableKeys(const std::string& name) { return "DBNAME(S1) OWNER(dbo) TABLES(" + name + ")"; }

std::string columnKeys(const std::string& table, const std::string& column) {
    return tableKeys(table) + " COLUMNS(" + column + ")";
}

// The source S1 is not among the lines, so the caller has to define it first. Each object stands
// before the relation that names it.
Lines tableWithColumns(const std::string& name, std::initializer_list<std::string> columns) {
    Lines lines = joined({object("TABLES", {"DBNAME(S1)", "OWNER(dbo)", "TABLES(" + name + ")"}),
                          relation("DATABASE", "NAME(S1) DBNAME(DBS1)", "TABLES", tableKeys(name))});
    int position = 0;
    for (const std::string& c : columns) {
        lines = joined({lines,
                        object("COLUMN", {"DBNAME(S1)", "OWNER(dbo)", "TABLES(" + name + ")", "COLUMNS(" + c + ")",
                                          "NAME(" + c + ")", "DATATYPE(INTEGER)", "NATIVEDT(INTEGER)",
                                          "POSNO(" + std::to_string(++position) + ")"}),
                        relation("TABLES", tableKeys(name), "COLUMN", columnKeys(name, c))});
    }
    return lines;
}

Lines checkpoint(int n) { return {":COMMIT.CHKPID(" + std::to_string(n) + ")"}; }

Lines tagFile(std::initializer_list<Lines> pieces) {
    return zqtest::joined({zqtest::kTagHeader, joined(pieces), zqtest::kTagTrailer});
}

void expectReadBack(std::initializer_list<ReadBack> cases) {
    for (const ReadBack& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
}

void expectUnhandledTarget(const ZQRC& rc, const char* rule, const char* sourceClass, const char* targetClass) {
    EXPECT_EQ(rc, tagcode::kRelationTarget) << rule;
    EXPECT_EQ(rc.GetMethodName().toAscii(), rule);
    EXPECT_EQ(rc.token(0).toAscii(), sourceClass);
    EXPECT_EQ(rc.token(1).toAscii(), targetClass);
}

// Each test has its own database, but Euit_List is one instance for the whole process. It is
// cleared here so that no object of an earlier test is found in place of a stored one.
ImportTest::ImportTest() {
    // The test database's own classes stand for these kinds once they are
    // linked in; objects loaded by kind must be the library's.
    EXPECT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    EXPECT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    Euit_List::instance().clear();
}

// The body runs before the members are destroyed, so the list is emptied while db still exists.
ImportTest::~ImportTest() { Euit_List::instance().clear(); }

// The file name is fixed, so the log is import.log, which importLog() reads by default. Several
// imports in one test share both names.
ZQRC ImportTest::import(const Lines& lines, Chkpid restart) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return importFile(folder.write("import.tag", text), restart);
}

ZQRC ImportTest::importFile(const std::string& path, Chkpid restart) {
    const ImportRun run{.tagFile = path,
                        .logDir = folder.path().string(),
                        .feedbackFile = folder.file("feedback.txt"),
                        .restart = restart,
                        .database = "CTLDB"};
    return process_tags(run, codes, "TAGIMPORT: ");
}

std::string ImportTest::feedback() const { return folder.read("feedback.txt"); }

std::string ImportTest::importLog(const std::string& tagName) const { return folder.read(tagName + ".log"); }

// The commit keeps the row whatever a later import rolls back. A failed ASSERT leaves just this
// helper: the test goes on, marked as failed. The same holds for the other storing helpers.
void ImportTest::site(const char* name, bool isDefault) {
    AgentSite s;
    ASSERT_EQ(s.setName(name), 0);
    ASSERT_EQ(s.setSiteOS(OS_WINDOWS), 0);
    ASSERT_EQ(s.setZQdefault(isDefault ? 1 : 0), 0);
    ASSERT_EQ(s.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

void ImportTest::group(const char* name, bool isDefault) {
    SecurityGroup g;
    ASSERT_EQ(g.setName(name), 0);
    ASSERT_EQ(g.setZQdefault(isDefault ? 1 : 0), 0);
    ASSERT_EQ(g.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

// The import never writes user functions, so a test that relates a group to one has to store it
// here first.
void ImportTest::userFunction(const char* name) {
    UserFunction f;
    ASSERT_EQ(f.setName(name), 0);
    ASSERT_EQ(f.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

void ImportTest::programType(int number) {
    ProgType t;
    ASSERT_EQ(t.setName("type " + std::to_string(number)), 0);
    ASSERT_EQ(t.setProgNum(number), 0);
    ASSERT_EQ(t.create(1), 0) << number;
    ASSERT_EQ(db.connection().commit(), 0);
}

void ImportTest::storedStep(const std::string& name) {
    BusinessView bv;
    ASSERT_EQ(bv.setName(name), 0);
    bv.setBVType(2);
    ASSERT_EQ(bv.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

// The rows (a, 1) and (b, 2) become "a/1/" and "b/2/", each on its own line; no rows give an empty
// string. The order is the query's, so several rows need an ORDER BY to compare reliably.
std::string ImportTest::rows(const std::string& sql) {
    std::string text;
    for (const auto& row : zqtest::queryRows(db.connection(), sql)) {
        for (const std::string& column : row) text += column + "/";
        text += "\n";
    }
    return text;
}

// Counts the rows in the whole database, not those of one import, so callers compare with a count
// taken before.
long long ImportTest::relations(const std::string& relationName) {
    return number("SELECT count(*) FROM " + table("relationship") + " WHERE relation_name = '" + relationName + "'");
}

void ImportTest::expectOverLimit(std::initializer_list<OverLimit> cases) {
    for (const OverLimit& c : cases) {
        const ZQRC rc = import(tagFile({c.file}));
        EXPECT_EQ(rc, qmd::kTooLong) << c.parm;
        EXPECT_EQ(rc.token(0).toAscii(), c.parm);
        EXPECT_FALSE(rc.token(1).empty()) << c.parm << ": the column";
    }
}

// Runs up to three imports on the same database, so each one meets what the earlier ones stored.
// The order matters for the counts.
void ImportTest::checkRelationCase(const RelationCase& c) {
    SCOPED_TRACE(c.pair);
    if (!c.toMissing.empty()) {
        EXPECT_EQ(import(tagFile({c.objects, c.toMissing})), c.missingCode) << importLog();
    }
    // Taken after the run with the missing target, so that rows from that run are not counted as
    // the relation's.
    const long long before = relations(c.relationName);
    const ZQRC twice = import(tagFile({c.objects, c.relation, c.relation}));
    EXPECT_EQ(twice, c.repeatTolerated ? 0 : c.repeatCode) << importLog();
    ASSERT_EQ(import(tagFile({c.objects, c.relation})), 0) << importLog();
    // With rowsAdded 1 and runsAdding 2, a count of 3 must become 5: the run with the repeat and
    // the last run each add one. With runsAdding 1 the two runs together add a single row, and
    // with rowsAdded 0 the count must not move.
    EXPECT_EQ(relations(c.relationName), before + c.rowsAdded * c.runsAdding);
}

namespace {
// Members b and a give "a,b,": sorted, because the collection's order is not part of what is
// tested, and with a comma after each name. A null collection gives an empty string.
template <class C>
std::string names(RelationCollection<C>* members) {
    std::vector<std::string> all;
    ZQRC rc;
    for (DIRBase* m = members ? members->getFirstBase(rc) : nullptr; m != nullptr; m = members->getNextBase(rc))
        all.push_back(m->getName().toAscii());
    std::sort(all.begin(), all.end());
    std::string text;
    for (const std::string& n : all) text += n + ",";
    return text;
}
}  // namespace

// The agent sites linked to a source (the site is the relation's source).
std::string ImportTest::sitesOf(const DIRBase& source) {
    std::string text;
    for (const auto& row : zqtest::queryRows(
             db.connection(), "SELECT a.name FROM " + db.table("agentsite") + " a, " + db.table("relationship") +
                                  " r WHERE r.relation_name = 'IR_TO_AgentSite' AND r.source_rztid = a.rztid" +
                                  " AND r.target_rztid = '" + source.getDIRId().toString() + "' ORDER BY a.name"))
        text += row.at(0) + ",";
    return text;
}

// One line per source, so that two states of the database can be compared as text.
std::string ImportTest::snapshot() {
    std::vector<std::string> lines;
    InformationResource ir;
    // ir carries the listing from one source to the next; a second object retrieves the full
    // source by name, which leaves the listing's position alone. Any code other than 0 ends the
    // loop.
    for (ZQRC rc = ir.listFirst(); rc == 0; rc = ir.listNext()) {
        InformationResource one;
        EXPECT_EQ(one.retrieve(ir.getName()), 0);
        ZQRC listed;
        lines.push_back(std::string(one.getName().toAscii()) + " db=" + std::string(one.getDbName().toAscii()) +
                        " type=" + std::to_string(one.getDbType()) + "/" + std::to_string(one.getSubdbType()) +
                        " wh=" + std::to_string(one.getisWarehouse()) +
                        " odbc=" + std::string(one.getODBCConnectStringOld().toAscii()) +
                        " sites=" + sitesOf(one) +
                        " read=" + names(one.getSecurityGroupSourceList(listed)) +
                        " write=" + names(one.getSecurityGroupTargetList(listed)));
    }
    // Makes the text independent of the order in which the sources are listed.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace importtest
