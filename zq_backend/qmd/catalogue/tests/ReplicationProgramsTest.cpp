// createReplicationPrograms and its upgrades: the five definitions on an
// empty catalogue, the refresh of stored ones (bean class, the control
// parameters of definitions and instances), and upgrades that add only the
// order numbers an object lacks, so that repeated runs add nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "cataloguetesting.h"
#include "programdefinition.h"
#include "progtesting.h"
#include "qmdfailure.h"
#include "replicationprograms.h"

namespace {

using cattest::shipped;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

// The seven control parameters as an upgrade adds them from first on.
Rows controlParms(int first) {
    // Position in both arrays sets the order number: entry i becomes order first + i, so
    // controlParms(10) covers 10 to 16 and controlParms(15) covers 15 to 21.
    const char* names[] = {"Capture Schema",
                           "Control Server Arch Level",
                           "Source Server Arch Level",
                           "Control Server Create Subscription SQL",
                           "Source Server Create Subscription SQL",
                           "Control Server Delete Subscription SQL",
                           "Source Server Delete Subscription SQL"};
    // The last four have no data, which leaves three bars in a row: controlParms(10)[3] is
    // "13|Control Server Create Subscription SQL|||CHARACTER".
    const char* data[] = {"JVB", "0801", "0801", "", "", "", ""};
    Rows out;
    for (int i = 0; i < 7; ++i)
        out.push_back(std::to_string(first + i) + "|" + names[i] + "||" + data[i] + "|CHARACTER");
    return out;
}

// Holds a stored site, group and program type 7 that the definitions are linked to. Tests store
// older definitions with stored() or storedWith(), make instances with instanceOf(), run the
// upgrade and compare parameters or whole tables.
class ReplicationPrograms : public progtest::ProgramDatabase {
protected:
    void SetUp() override { site = cattest::defaultSite(); }

    // "order|name|description|data|type" of each parameter of owner.
    Rows parmsOf(UDPBaseFunc& owner) {
        Rows out;
        ProgParm p;
        // Any non-zero code ends the loop, a failed read as well as the end of the list, so a
        // short result can also mean a read error.
        for (ZQRC rc = p.listFirstByRef(&owner); rc == 0; rc = p.listNext())
            out.push_back(std::to_string(p.getOrderNo()) + "|" + text(p.getName()) + "|" +
                          text(p.getShortDescription()) + "|" + text(p.getParmData()) + "|" +
                          text(ProgParm::parmTypeToString(p.getParmDataType())));
        return out;
    }
    // A definition of the display name of that message with parameters 1..n.
    std::unique_ptr<ProgFunc> stored(int message, int n, const char* beanClass) {
        std::vector<int> orders;
        for (int i = 1; i <= n; ++i) orders.push_back(i);
        return storedWith(message, orders, beanClass);
    }
    // Passes this fixture's site, group and type to createProgFuncs, then reads the definition
    // back by display name, so that the returned object stands for the stored row. Parameter 9 is
    // named p9 and holds v9; gaps in orders are kept.
    std::unique_ptr<ProgFunc> storedWith(int message, const std::vector<int>& orders,
                                         const char* beanClass) {
        EXPECT_EQ(createProgFuncs(ZQSTRING(shipped(message)), "", "", "", parmList(orders), site.get(),
                                  grp.get(), replication.get(), beanClass),
                  0);
        auto made = std::make_unique<ProgFunc>();
        EXPECT_EQ(made->retrieve(ZQSTRING(shipped(message))), 0);
        return made;
    }
    // An instance takes over the parameters its definition has at this moment and does not follow
    // later changes to it, so the order of calls in a test matters. The vectors hold pointers, so
    // the returned reference stays valid when further instances are added.
    AggreFunc& instanceOf(ProgFunc& definition, const char* stepId) {
        steps.push_back(step(stepId));
        instances.push_back(std::make_unique<AggreFunc>());
        DIRId id = steps.back()->getDIRId();
        EXPECT_EQ(instances.back()->create(&definition, id, 0), 0);
        return *instances.back();
    }
    ZQRC createAll() { return createReplicationPrograms(site.get(), grp.get()); }
    Rows everything() { return cattest::storedRows(db, {"progfunc2", "progparm", "relationship"}); }
    // n must not exceed the size of all; otherwise the start iterator would lie before the first
    // row.
    static Rows tail(const Rows& all, std::size_t n) { return Rows(all.end() - n, all.end()); }

    std::unique_ptr<AgentSite> site;
    std::unique_ptr<UDPGrouping> grp = group("replication");
    // createReplicationPrograms is not handed this object; it depends on a stored type with the
    // number 7.
    std::unique_ptr<ProgType> replication = type("Replication", 7);
    std::vector<std::unique_ptr<BusinessView>> steps;
    std::vector<std::unique_ptr<AggreFunc>> instances;
};

TEST_F(ReplicationPrograms, AnEmptyCatalogueGetsTheFiveInOrder) {
    ASSERT_EQ(createAll(), 0);
    // Each entry is name message|program name|bean class|linksOf count. The count is 16 where 9
    // parameters precede the 7 control ones, and 21 for the staging table with 14 + 7.
    const Rows programs = {"45374|RZT.BASE_AGGREGATE|BaseAggregate|16",
                           "45391|RZT.CHANGE_AGGREGATE|ChangeAggregate|16",
                           "45393|RZT.POINT_IN_TIME|PointInTime|16",
                           "45395|RZT.STAGING_TABLE|StagingTable|21",
                           "45401|RZT.USER_COPY|UserCopy|16"};
    // Sorting by rztid stands for the order of creation here, since the rows are matched to the
    // list above by index.
    const auto rows = zqtest::queryRows(
        db.connection(), "SELECT name, programName, beanClassName, short_description FROM " +
                             db.table("progfunc2") + " ORDER BY rztid");
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int message = std::stoi(programs[i].substr(0, 5));
        ProgFunc made;
        ASSERT_EQ(made.retrieve(ZQSTRING(rows[i][0])), 0);
        EXPECT_EQ(rows[i][0], shipped(message));
        // The description is the message after the name: 45374 names the first definition and
        // 45375 describes it.
        EXPECT_EQ(rows[i][3], shipped(message + 1));
        EXPECT_EQ(programs[i], std::to_string(message) + "|" + rows[i][1] + "|" + rows[i][2] +
                                   "|" + std::to_string(linksOf(made)));
        EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", made, *grp), 1);
        EXPECT_EQ(cattest::linked(db, "UDP_TO_ProgType", made, *replication), 1);
        EXPECT_EQ(cattest::linked(db, "UDP_TO_AgentSite", made, *site), 1);
    }
}

TEST_F(ReplicationPrograms, ASecondRunChangesNoRow) {
    ASSERT_EQ(createAll(), 0);
    const Rows first = everything();
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(everything(), first);
}

// Nine parameters on the definition and on two instances: each ends with
// the seven control parameters at orders 10 to 16, named by fixed texts.
TEST_F(ReplicationPrograms, BaseAggregateDefinitionAndInstancesGetTheControlParameters) {
    auto base = stored(45374, 9, "BaseAggregate");
    AggreFunc& first = instanceOf(*base, "BV00000001");
    AggreFunc& second = instanceOf(*base, "BV00000002");
    ASSERT_EQ(createAll(), 0);
    // The list type is spelled out because ProgFunc and AggreFunc pointers in bare braces have no
    // common type to deduce.
    for (UDPBaseFunc* owner : std::initializer_list<UDPBaseFunc*>{base.get(), &first, &second}) {
        const Rows parms = parmsOf(*owner);
        ASSERT_EQ(parms.size(), 16u);
        EXPECT_EQ(tail(parms, 7), controlParms(10));
        EXPECT_EQ(parms[8], "9|p9||v9|CHARACTER");
    }
}

TEST_F(ReplicationPrograms, AStagingTableDefinitionOf14Gets15To21) {
    auto staging = stored(45395, 14, "StagingTable");
    ASSERT_EQ(createAll(), 0);
    const Rows parms = parmsOf(*staging);
    ASSERT_EQ(parms.size(), 21u);
    EXPECT_EQ(tail(parms, 7), controlParms(15));
}

// 17 parameters of which orders 10 to 16 exist: the count differs, but
// nothing is missing, so nothing is added, on this run or the next ones.
TEST_F(ReplicationPrograms, AnObjectHoldingTheControlOrdersGetsNothing) {
    auto base = stored(45374, 17, "BaseAggregate");
    AggreFunc& instance = instanceOf(*base, "BV00000001");
    // This one still lacks its seven, so the first run does write; 9 + 7 gives the 16 checked
    // below.
    auto point = stored(45393, 9, "PointInTime");
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createAll(), 0);
    const Rows after = everything();
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(everything(), after);
    EXPECT_EQ(parmsOf(*base).size(), 17u);
    EXPECT_EQ(parmsOf(instance).size(), 17u);
    EXPECT_EQ(parmsOf(*point).size(), 16u);
}

// Only the orders that are missing are added; a stored parameter of a
// control order keeps its name and data.
TEST_F(ReplicationPrograms, AnUpgradeAddsOnlyTheMissingOrders) {
    // Of the control orders 10 to 16, those missing are 11, 13, 14 and 15, so 5 stored parameters
    // become 9. The gap from 3 to 9 is not filled. By order number, index 2 is the stored 10 and
    // index 3 the new 11.
    auto base = storedWith(45374, {1, 2, 10, 12, 16}, "BaseAggregate");
    ASSERT_EQ(populateNewReplication(base.get()), 0);
    Rows parms = parmsOf(*base);
    ASSERT_EQ(parms.size(), 9u);
    EXPECT_EQ(parms[2], "10|p10||v10|CHARACTER");
    EXPECT_EQ(parms[3], controlParms(10)[1]);
    ASSERT_EQ(populateNewReplication(base.get()), 0);
    EXPECT_EQ(parmsOf(*base).size(), 9u);
    EXPECT_EQ(populateNewStagingReplication(nullptr), qmd::kNullObject);
}

TEST_F(ReplicationPrograms, ABeanClassOfAnotherCaseIsCorrected) {
    auto copy = stored(45401, 16, "usercopy");
    ASSERT_EQ(createAll(), 0);
    // Read into a new object, since copy was loaded before the run; the equal ids show that the
    // stored row was updated and not replaced.
    ProgFunc now;
    ASSERT_EQ(now.retrieve(ZQSTRING(shipped(45401))), 0);
    EXPECT_EQ(idOf(now), idOf(*copy));
    EXPECT_EQ(text(now.getBeanClassName()), "UserCopy");
    EXPECT_EQ(parmsOf(now).size(), 16u);
}

// A definition with the expected count: only its instance with another
// count is upgraded.
TEST_F(ReplicationPrograms, OnlyTheInstanceWithAnotherCountIsUpgraded) {
    auto change = stored(45391, 9, "ChangeAggregate");
    AggreFunc& older = instanceOf(*change, "BV00000001");  // made with 9 parameters
    // Upgrades the definition alone: older keeps its 9 parameters, while full, made after this
    // call, starts with 16.
    ASSERT_EQ(populateNewReplication(change.get()), 0);
    AggreFunc& full = instanceOf(*change, "BV00000002");
    const Rows definitionBefore = parmsOf(*change), fullBefore = parmsOf(full);
    const long long parms = count("progparm");
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(parmsOf(*change), definitionBefore);
    EXPECT_EQ(parmsOf(full), fullBefore);
    EXPECT_EQ(tail(parmsOf(older), 7), controlParms(10));
    // 7 for older, 16 for each of the three other definitions of that size, and 21 for the staging
    // table: 76 new rows.
    EXPECT_EQ(count("progparm"), parms + 7 + 16 * 3 + 21);
}

TEST_F(ReplicationPrograms, WithoutProgramType7NothingIsWritten) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("progtype")), 0);
    // Taken after the delete, so the comparison shows what the run itself did to definitions,
    // parameters and links.
    const Rows before = everything();
    EXPECT_EQ(createAll(), qmd::kNotFound);
    EXPECT_EQ(everything(), before);
}

}  // namespace
