#include "importtesting.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "AgentSite.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "RelationCollection.h"
#include "SecurityGroup.h"
#include "queries.h"

namespace importtest {

Lines source(const std::string& name, std::initializer_list<std::string> more) {
    Lines lines = {":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(DATABASE)", ":INSTANCE.", "    NAME(" + name + ")",
                   "    DBNAME(DB" + name + ")", "    DBTYPE(-99999)"};
    for (const std::string& parm : more) lines.push_back("    " + parm);
    return lines;
}

Lines link(const std::string& sourceName, const std::string& targetType, const std::string& targetName) {
    return {":ACTION.RELATION(ADD)",
            ":RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(" + targetType + ")",
            ":INSTANCE.",
            "    SOURCEKEY(NAME(" + sourceName + ") DBNAME(DB" + sourceName + ") )",
            "    TARGETKEY(NAME(" + targetName + ") )"};
}

Lines checkpoint(int n) { return {":COMMIT.CHKPID(" + std::to_string(n) + ")"}; }

Lines tagFile(std::initializer_list<Lines> pieces) {
    Lines lines = zqtest::kTagHeader;
    for (const Lines& piece : pieces) lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

ImportTest::ImportTest() { Euit_List::instance().clear(); }

ImportTest::~ImportTest() { Euit_List::instance().clear(); }

ZQRC ImportTest::import(const Lines& lines, Chkpid restart) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const ImportRun run{.tagFile = folder.write("import.tag", text),
                        .logDir = folder.path().string(),
                        .feedbackFile = folder.file("feedback.txt"),
                        .restart = restart,
                        .database = "CTLDB"};
    return process_tags(run, codes, "TAGIMPORT: ");
}

namespace {
std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::string ImportTest::feedback() const { return contents(folder.file("feedback.txt")); }

std::string ImportTest::importLog() const { return contents(folder.file("import.log")); }

void ImportTest::site(const char* name) {
    AgentSite s;
    ASSERT_EQ(s.setName(name), 0);
    ASSERT_EQ(s.setSiteOS(OS_WINDOWS), 0);
    ASSERT_EQ(s.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

void ImportTest::group(const char* name) {
    SecurityGroup g;
    ASSERT_EQ(g.setName(name), 0);
    ASSERT_EQ(g.create(1), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

namespace {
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

std::string ImportTest::snapshot() {
    std::vector<std::string> lines;
    InformationResource ir;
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
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace importtest
