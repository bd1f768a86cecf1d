// The OLAP program group: the eight programs created in order, stored
// definitions found by program name and rewritten, and the data types and
// names of their parameters, and of their instances', corrected by order
// number ("essdata4" never), with no parameter added or removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "grouptesting.h"
#include "olapprograms.h"

namespace {

using cattest::shipped;
using drivertest::Earlier;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

class OlapPrograms : public grouptest::GroupCatalogue {
protected:
    ZQRC run() { return createEssBaseZQPS(runSite(), groupOf(ESS_BAS_GROUP)); }
    // A stored definition of the program name with parameters p<n> of these orders.
    std::unique_ptr<ProgFunc> stored(const char* programName, std::vector<int> orders) {
        return earlier(Earlier{.name = std::string("stored ") + programName,
                               .programName = programName,
                               .orders = std::move(orders)});
    }
    void setName(UDPBaseFunc& owner, int order, const std::string& name) {
        ProgParm& parm = parmOf(owner, order);
        ASSERT_EQ(parm.setName(ZQSTRING(name)), 0);
        ASSERT_EQ(parm.update(), 0);
    }
    std::string line(int order, const std::string& name, const std::string& description,
                     const char* type = "CHARACTER") {
        return std::to_string(order) + "|" + name + "|" + description + "|v" +
               std::to_string(order) + "|" + type;
    }
};

TEST_F(OlapPrograms, AnEmptyCatalogueGetsTheEightInOrderWithType2AndTheGroup) {
    ASSERT_EQ(run(), 0);
    Rows names;
    for (const auto& r :
         zqtest::queryRows(db.connection(),
                           "SELECT programName FROM " + db.table("progfunc2") + " ORDER BY rztid"))
        names.push_back(r[0]);
    EXPECT_EQ(names, (Rows{"essdata1", "essdata2", "essdata4", "essdata3", "essotl1", "essotl2",
                           "esscalc1", "esscalc2"}));
    EXPECT_EQ(links("UDP_TO_Grouping", "", idOf(*groupOf(ESS_BAS_GROUP))), 8);
    EXPECT_EQ(links("UDP_TO_ProgType", "", idOf(*types.front())), 8);
    EXPECT_EQ(links("UDP_TO_AgentSite"), 8);
}

// The password parameter of a stored "essdata1" and of its instance
// becomes PASSWORD with its current name: the value stays readable, and
// the row keeps it only enciphered.
TEST_F(OlapPrograms, Essdata1Parameter6BecomesANamedPasswordKeptOnlyEnciphered) {
    auto old = stored("essdata1", {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(old->setVBForm("frmOLD"), 0);
    ASSERT_EQ(old->update(), 0);
    AggreFunc& instance = instanceOf(*old, "STEPESS100");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("essdata1");
    EXPECT_EQ(idOf(*now), idOf(*old));
    EXPECT_EQ(text(now->getName()), shipped(45212));
    EXPECT_EQ(text(now->getBeanClassName()), "KVTOLAPFreeTextDataLoad");
    EXPECT_EQ(text(now->getVBForm()), "frmOLD");
    for (UDPBaseFunc* owner :
         {static_cast<UDPBaseFunc*>(now.get()), static_cast<UDPBaseFunc*>(&instance)}) {
        const Rows parms = parmsOf(*owner);
        EXPECT_EQ(parms.front(), line(1, "p1", ""));
        EXPECT_EQ(parms[1], line(2, shipped(45259), shipped(45259)));
        EXPECT_EQ(parms.back(), line(6, shipped(45263), shipped(45263), "PASSWORD"));
        EXPECT_EQ(valueColumns(*owner, 6), "||1");
    }
}

// Each rule by order number and program; comparisons exact, the
// description of a name-only rule kept, nothing added or removed.
TEST_F(OlapPrograms, ParametersAreCorrectedByTheRulesOfTheirProgram) {
    auto data2 = stored("essdata2", {1, 2, 3, 4, 5, 10, 11});
    auto data3 = stored("essdata3", {3, 5});
    auto calc2 = stored("esscalc2", {5, 6, 7});
    setType(*data2, 3, NUMERIC);
    setType(*data3, 3, NUMERIC);
    setName(*data2, 1, "olap server");  // case alone differs
    setName(*data2, 2, shipped(45260));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(parmsOf(*data2),
              (Rows{line(1, shipped(45259), shipped(45259)), line(2, shipped(45260), ""),
                    line(3, shipped(45261), shipped(45261), "NUMERIC"),
                    line(4, shipped(45262), shipped(45262)),
                    line(5, shipped(45263), shipped(45263), "PASSWORD"),
                    line(10, shipped(45270), shipped(45270)), line(11, "p11", "")}));
    EXPECT_EQ(parmsOf(*data3), (Rows{line(3, shipped(45261), shipped(45261)),
                                     line(5, shipped(45263), shipped(45263), "PASSWORD")}));
    EXPECT_EQ(parmsOf(*calc2), (Rows{line(5, shipped(45263), shipped(45263), "PASSWORD"),
                                     line(6, shipped(45272), ""), line(7, shipped(45274), "")}));
}

// "essdata4" is rewritten, but its parameters and its instance's stay.
TEST_F(OlapPrograms, Essdata4ParametersAreNeverCorrected) {
    auto data4 = stored("essdata4", {1, 2, 5});
    AggreFunc& instance = instanceOf(*data4, "STEPESS400");
    const Rows parms = parmsOf(*data4);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(text(programNamed("essdata4")->getName()), shipped(45349));
    EXPECT_EQ(parmsOf(*data4), parms);
    EXPECT_EQ(parmsOf(instance), parms);
}

TEST_F(OlapPrograms, EveryInstanceGetsTheDefinitionsCorrections) {
    auto data2 = stored("essdata2", {4, 5});
    AggreFunc& first = instanceOf(*data2, "STEPESS201");
    AggreFunc& second = instanceOf(*data2, "STEPESS202");
    ASSERT_EQ(run(), 0);
    const Rows corrected{line(4, shipped(45262), shipped(45262)),
                         line(5, shipped(45263), shipped(45263), "PASSWORD")};
    EXPECT_EQ(parmsOf(*data2), corrected);
    EXPECT_EQ(parmsOf(first), corrected);
    EXPECT_EQ(parmsOf(second), corrected);
}

}  // namespace
