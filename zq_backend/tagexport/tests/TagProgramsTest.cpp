// What the two programs keep of a definition, run as processes on a control
// database: connect strings without their passwords (stored, exported,
// logged), the modeler positions of a process after an import that failed
// halfway, and the column links of a star schema imported twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "Process.h"
#include "tagprogramtesting.h"

namespace {

using namespace tagprogramtest;
using exportdatatest::joined;
using exportdatatest::sourceTags;
using exportdatatest::tagText;

class TagConnectPassword : public TagProgramTest {};

// Each connect string with a password item in one of the forms ODBC
// writes, and what the source keeps of it. No text of a password ("Qx_"
// begins each, which no temporary folder's name can hold: their random part
// is letters and digits) reaches the control database, the export or the
// import log; every other item stays as it was.
TEST_F(TagConnectPassword, NoSecretIsStoredExportedOrLogged) {
    const struct {
        const char* source;
        const char* given;
        const char* kept;
    } cases[] = {
        {"BRACED", "PWD={Qx_a;Qx_b}}Qx_c};DSN=d1", "DSN=d1"},
        {"MIDDLE", "DSN=d2;Pwd=Qx_d;UID=u2", "DSN=d2;UID=u2"},
        {"START", "PASSWORD=Qx_e;DSN=d3", "DSN=d3"},
        {"END", "DSN=d4;UID=u4; pwd = Qx_f", "DSN=d4;UID=u4;"},
        {"NOTAKEY", "DSN=x;XPWD=a;UID=u", "DSN=x;XPWD=a;UID=u"},
        {"MANY", "passwd=Qx_g;DSN=d5;PWD={Qx_h};UID=u5", "DSN=d5;UID=u5"},
    };
    exportruntest::Lines file, control = {"<IR>"};
    for (const auto& c : cases) {
        file = joined({file, sourceTags(c.source, {"USEODBC(Y)", std::string("ODBCSTR(") + c.given + ")"})});
        control.push_back(c.source);
    }
    const zqtest::ProgramEnd imported = runImport(folder.write("secrets.tag", tagText(file)));
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err << folder.read("secrets.log");
    for (const auto& c : cases) {
        InformationResource source;
        ASSERT_EQ(source.retrieve(c.source), 0) << c.source;
        EXPECT_EQ(source.getODBCConnectStringOld().toAscii(), c.kept) << c.source;
    }
    const zqtest::ProgramEnd exported = runExport(control);
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    const std::string tag = folder.read("names.tag");
    for (const auto& c : cases)
        EXPECT_NE(tag.find(std::string("ODBCSTR(") + c.kept + ")"), std::string::npos) << c.source << "\n" << tag;
    const std::string log = folder.read("secrets.log");
    for (const auto& [what, text] : {std::pair{"import log", log}, std::pair{"export", tag},
                                     std::pair{"import output", imported.out + imported.err}})
        EXPECT_EQ(text.find("Qx_"), std::string::npos) << what << ":\n" << text;
    // The log shows where each password stood, as a mask of one length.
    EXPECT_NE(log.find("ODBCSTR(PWD=xxxxx;DSN=d1)"), std::string::npos) << log;
    EXPECT_NE(log.find("ODBCSTR(DSN=d4;UID=u4; pwd =xxxxx)"), std::string::npos) << log;
}

class TagStarLinks : public TagProgramTest {};

// The same file imported twice leaves each of the star schema's links once,
// in the control database and in the next export.
TEST_F(TagStarLinks, AFileImportedTwiceLeavesTheSchemasLinksOnce) {
    const std::string links = "SELECT COUNT(*) FROM " + table("attributelink");
    const std::string schemaLinks =
        "SELECT COUNT(*) FROM " + table("relationship") + " WHERE relation_name = 'StarSchema_TO_AttLnk'";
    importAllTypes();
    ASSERT_FALSE(HasFatalFailure());
    const long long once = count(links), schemaOnce = count(schemaLinks);
    ASSERT_GE(schemaOnce, 1);
    const zqtest::ProgramEnd first = runExport({"<SCHEMA>", "Sales star"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string exportedOnce = folder.read("names.tag");
    importAllTypes();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(count(links), once);
    EXPECT_EQ(count(schemaLinks), schemaOnce);
    const zqtest::ProgramEnd second = runExport({"<SCHEMA>", "Sales star"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(exportedOnce.size(), folder.read("names.tag").size());
    const auto objects = [](const std::string& text) {
        long long n = 0;
        for (std::size_t at = text.find("OBJECT.TYPE(RZTATLNK)"); at != std::string::npos;
             at = text.find("OBJECT.TYPE(RZTATLNK)", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(objects(folder.read("names.tag")), objects(exportedOnce));
}

class TagRoundTripRows : public TagProgramTest {};

// The import's fixture, exported whole (schedules too) and read into a
// second control database, gives the first one's rows (ids and stamps left
// out), but for what no section of the export writes, by design: the OLAP
// cube and its step relation, the user and its group relation, and the
// process's notification relations to a step whose program is not of the
// notification type (the export writes only those of type-6 programs).
TEST_F(TagRoundTripRows, TheSecondDatabaseHoldsTheFirstOnesRows) {
    importAllTypes();
    ASSERT_FALSE(HasFatalFailure());
    const std::string first = rows();
    const zqtest::ProgramEnd exported = runExport({"<IR>", "SRC", "WH", "<PROC>", "Load sales", "Report sales",
                                                   "<SCHEMA>", "Sales star", "<UDP>", "Rollups"},
                                                  {"/s"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::vector<std::string> sides;
    for (int n = 1; std::filesystem::exists(folder.path() / ("names." + std::to_string(n))); ++n)
        sides.push_back(folder.read("names." + std::to_string(n)));
    const std::string tag = folder.read("names.tag");
    freshDatabase();
    for (std::size_t n = 0; n < sides.size(); ++n) folder.write("second." + std::to_string(n + 1), sides[n]);
    const zqtest::ProgramEnd imported = runImport(folder.write("second.tag", tag));
    ASSERT_EQ(imported.status, 0) << imported.err << folder.read("second.log");
    // Each line by its beginning: a binary column reads differently on each back end.
    const std::vector<std::string> lost = {
        "- olapcube:#//@/Sales cube/",         "- relationship:BV_TO_OLAPCube/",
        "- relationship:Process_TO_BVPOSTCAF/", "- relationship:Process_TO_BVPOSTCAS/",
        "- relationship:User_TO_SecGr_Rel/",   "- zquser:#//@/Operator One/",
    };
    std::istringstream differences(rowDifferences(first, rows()));
    std::vector<std::string> found;
    for (std::string line; std::getline(differences, line);) found.push_back(line);
    ASSERT_EQ(found.size(), lost.size()) << testing::PrintToString(found);
    for (std::size_t i = 0; i < lost.size(); ++i) EXPECT_TRUE(found[i].starts_with(lost[i])) << found[i];
}

}  // namespace
