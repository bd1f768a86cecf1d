// createProgFuncs: the fields of a new built-in definition, its parameters
// and its links by the type's number and the program name, and a failure
// at any step leaving nothing of the definition behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cataloguetesting.h"
#include "progtesting.h"
#include "programdefinition.h"
#include "queries.h"

namespace {

using cattest::shipped;
using progtest::text;

class ProgramDefinitionRecord : public progtest::ProgramDatabase {
protected:
    void SetUp() override {
        site = cattest::defaultSite();
        ASSERT_EQ(AgentSite().retrieveDefault(), 0);
    }

    ZQRC create(const char* name, const ZQSTRING& programName, ZQLIST<ProgParm*>* parms,
                AgentSite* on, UDPGrouping* in, ProgType* of) {
        return createProgFuncs(name, "what it does", programName, "frmForm", parms, on, in, of,
                               "BeanClass");
    }
    // What a program row, its parameters and its relations hold.
    long long definitions() { return count("progfunc2"); }
    long long relationRows() { return count("relationship"); }

    std::unique_ptr<AgentSite> site;
    std::unique_ptr<UDPGrouping> grp = group("programs");
    std::unique_ptr<ProgType> plain = type("Executable", 2);
    std::unique_ptr<ProgType> procedure = type("Stored procedure", 4);
    std::unique_ptr<ProgType> notification = type("Notification", 6);
};

// The fields and links of one definition per case: the function names of
// two programs, and the links that the type and the program name leave out.
TEST_F(ProgramDefinitionRecord, FieldsAndLinksFollowTheProgramAndItsType) {
    AgentSite neverRead;
    struct Case {
        const char* name;
        const char* programName;
        ProgType* type;
        AgentSite* site;
        const char* function;
        bool siteLinked;
        bool grouped;
    };
    const Case cases[] = {
        {"notes", "zqpnotes", plain.get(), site.get(), "smtpmail", true, true},
        {"extract", "sapdextr", plain.get(), site.get(), "getActualData", true, true},
        {"NOTES", "ZQPNOTES", plain.get(), site.get(), "", true, true},
        {"EXTRACT", "SAPDEXTR", plain.get(), site.get(), "", true, true},
        {"procedure", "RZT.PERIODTABLE", procedure.get(), site.get(), "", false, true},
        {"loader", "zqpldpr", plain.get(), site.get(), "", false, true},
        {"no site", "prog", plain.get(), &neverRead, "", false, true},
        {"notification", "zqpnotes", notification.get(), site.get(), "smtpmail", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZQLIST<ProgParm*>* parms = parmList({1, 2});
        ASSERT_EQ(create(c.name, c.programName, parms, c.site, grp.get(), c.type), 0);
        ProgFunc stored;
        ASSERT_EQ(stored.retrieve(c.name), 0);
        EXPECT_EQ(text(stored.getShortDescription()), "what it does");
        EXPECT_EQ(text(stored.getProgramName()), c.programName);
        EXPECT_EQ(text(stored.getContact()), " ");
        EXPECT_EQ(text(stored.getVBForm()), "frmForm");
        EXPECT_EQ(stored.getJQZDefined(), 1);
        EXPECT_EQ(text(stored.getBeanClassName()), "BeanClass");
        EXPECT_EQ(text(stored.getFuncName()), c.function);
        EXPECT_EQ(linksOf(stored), 2);
        EXPECT_EQ(cattest::linked(db, "UDP_TO_AgentSite", stored, *site), c.siteLinked ? 1 : 0);
        EXPECT_EQ(links("UDP_TO_AgentSite", progtest::idOf(stored)), c.siteLinked ? 1 : 0);
        EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", stored, *grp), c.grouped ? 1 : 0);
        EXPECT_EQ(links("UDP_TO_Grouping", progtest::idOf(stored)), c.grouped ? 1 : 0);
        EXPECT_EQ(cattest::linked(db, "UDP_TO_ProgType", stored, *c.type), 1);
    }
}

TEST_F(ProgramDefinitionRecord, AnEmptyListStoresNoParameters) {
    ZQLIST<ProgParm*> none;
    ASSERT_EQ(create("empty", "prog", &none, site.get(), grp.get(), plain.get()), 0);
    ProgFunc stored;
    ASSERT_EQ(stored.retrieve("empty"), 0);
    EXPECT_EQ(linksOf(stored), 0);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(links("UDP_TO_ProgType", progtest::idOf(stored)), 1);
    EXPECT_EQ(links("UDP_TO_Grouping", progtest::idOf(stored)), 1);
}

// Whatever step fails, the call returns its failure and leaves no
// definition, parameter or relation row; what the caller's unit of work
// held before stays.
TEST_F(ProgramDefinitionRecord, AFailureLeavesNothingOfTheDefinition) {
    ZQLIST<ProgParm*>* first = parmList({1});
    ASSERT_EQ(create("taken", "prog", first, site.get(), grp.get(), plain.get()), 0);
    UDPGrouping unstored;
    ASSERT_EQ(unstored.setName("not stored"), 0);
    const std::string longProgram(241, 'p');
    struct Case {
        const char* what;
        const char* name;
        std::string programName;
        UDPGrouping* group;
        int code;
        int secondary;
    };
    const Case cases[] = {
        {"a program name of 241 characters", "long", longProgram, grp.get(), 3110, 0},
        {"a display name that is taken", "taken", "prog", grp.get(), 3105, -803},
        {"a group that is not stored", "ungrouped", "prog", &unstored, 3106, 0},
    };
    const std::vector<std::string> before =
        cattest::storedRows(db, {"progfunc2", "progparm", "relationship"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZQRC rc = create(c.name, ZQSTRING(c.programName), parmList({1, 2, 3}), site.get(),
                               c.group, plain.get());
        EXPECT_EQ(rc.GetCode(), c.code);
        EXPECT_EQ(rc.GetSecondaryCode(), c.secondary);
        EXPECT_EQ(cattest::storedRows(db, {"progfunc2", "progparm", "relationship"}), before);
    }
    EXPECT_EQ(definitions(), 1);
}

// The second parameter's insert is refused by the database: the definition
// inserted before it goes with the first parameter and its relation row.
TEST_F(ProgramDefinitionRecord, ARefusedParameterLeavesNoDefinition) {
    ASSERT_EQ(db.refuseInserts("progparm", "name", "p2"), 0);  // commits what came before
    // The caller's own work in the same unit, which must stay.
    const std::unique_ptr<UDPGrouping> earlier = group("earlier work");
    const long long relations = relationRows();
    const ZQRC rc =
        create("refused", "prog", parmList({1, 2, 3}), site.get(), grp.get(), plain.get());
    EXPECT_NE(rc, 0);
    EXPECT_EQ(definitions(), 0);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(relationRows(), relations);
    EXPECT_EQ(count("udpgroup", "WHERE name = 'earlier work'"), 1);
}

}  // namespace
