// The metadata program group: the publishing program and the three
// synchronisation programs created, stored synchronisation programs
// refreshed with their parameters' names and PASSWORD types, the added
// parameters stored only where their order numbers are missing, and the
// outline layout given to a definition stored under "BXWNXOLU" and to its
// instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "grouptesting.h"
#include "metadataprograms.h"

namespace {

using cattest::shipped;
using drivertest::Earlier;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

class MetadataPrograms : public grouptest::GroupCatalogue {
protected:
    ZQRC run() { return createMetaGroupZQPS(runSite(), groupOf(PUBLISHING_GROUP)); }
    std::unique_ptr<ProgFunc> stored(const char* programName, std::vector<int> orders) {
        return earlier(Earlier{.name = std::string("stored ") + programName,
                               .programName = programName,
                               .orders = std::move(orders)});
    }
    // Parameter n as the test stored it, or as a run added it.
    static std::string kept(int order, int was, const char* type = "CHARACTER") {
        const std::string n = std::to_string(was);
        return std::to_string(order) + "|p" + n + "||v" + n + "|" + type;
    }
    static std::string added(int order, const std::string& name, const char* data) {
        return std::to_string(order) + "|" + name + "|" + name + "|" + data + "|CHARACTER";
    }
    std::vector<std::size_t> parmCounts() {
        std::vector<std::size_t> out;
        for (const char* name : {"java", "BXWNXOLN", "BXWNXZQU", "BXWNXZQD"})
            out.push_back(parmsOf(*programNamed(name)).size());
        return out;
    }
};

TEST_F(MetadataPrograms, AnEmptyCatalogueGetsTheFourWithTheirLists) {
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(parmCounts(), (std::vector<std::size_t>{14, 11, 10, 7}));
    EXPECT_EQ(links("UDP_TO_Grouping", "", idOf(*groupOf(PUBLISHING_GROUP))), 4);
    EXPECT_EQ(links("UDP_TO_ProgType", "", idOf(*types.front())), 4);
    EXPECT_EQ(text(programNamed("java")->getName()), "Publish Data Warehouse objects to Wyncombe.");
}

// "BXWNXOLU" with seven parameters and two instances: renamed, and the
// definition and both instances brought to the same eleven-parameter
// layout; a further run changes nothing.
TEST_F(MetadataPrograms, TheOutlineProgramUnderItsFormerNameGetsTheElevenParameterLayout) {
    auto old = stored("BXWNXOLU", {1, 2, 3, 4, 5, 6, 7});
    AggreFunc& first = instanceOf(*old, "STEPOLU001");
    AggreFunc& second = instanceOf(*old, "STEPOLU002");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("BXWNXOLN");
    EXPECT_EQ(idOf(*now), idOf(*old));
    EXPECT_EQ(text(now->getName()), shipped(45206));
    EXPECT_EQ(text(now->getBeanClassName()), "MetaSynchOLAP");
    const Rows layout{
        "1|" + shipped(45247) + "|" + shipped(45247) + "|v1|CHARACTER",
        "2|" + shipped(45248) + "|" + shipped(45248) + "|v2|PASSWORD",
        added(3, "OLAP_OUTLINES", ""),
        kept(4, 3),
        kept(5, 4, "PASSWORD"),
        kept(6, 5),
        added(7, "WYK_SCHEMA", ""),
        kept(8, 6),
        kept(9, 7),
        added(10, shipped(45436), "0"),
        added(11, shipped(45437), "0"),
    };
    EXPECT_EQ(parmsOf(*now), layout);
    EXPECT_EQ(parmsOf(first), layout);
    EXPECT_EQ(parmsOf(second), layout);
    const Rows upgraded = catalogue();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(catalogue(), upgraded);
}

// A parameter 3 named exactly "OLAP_OUTLINES" is the current layout: no
// parameter moves.
TEST_F(MetadataPrograms, TheCurrentOutlineLayoutIsNotRenumbered) {
    auto old = stored("BXWNXOLU", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ProgParm& outlines = parmOf(*old, 3);
    ASSERT_EQ(outlines.setName("OLAP_OUTLINES"), 0);
    ASSERT_EQ(outlines.update(), 0);
    ASSERT_EQ(run(), 0);
    const Rows parms = parmsOf(*programNamed("BXWNXOLN"));
    ASSERT_EQ(parms.size(), 11u);
    EXPECT_EQ(parms[2], "3|OLAP_OUTLINES||v3|CHARACTER");
    EXPECT_EQ(parms[10], kept(11, 11));
}

// The log-on passwords become PASSWORD on the definition and its instance;
// a parameter is added only where its order number is missing, each owner
// on its own.
TEST_F(MetadataPrograms, SynchronisationParametersGetPasswordTypesAndOnlyMissingAdditions) {
    auto dynamic = stored("BXWNXZQD", {1, 2, 3, 4, 5, 6});
    AggreFunc& instance = instanceOf(*dynamic, "STEPZQD001");
    setType(*dynamic, 2, PASSWORD);
    auto staticSync = stored("BXWNXZQU", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11});
    ASSERT_EQ(run(), 0);
    const std::string schemaPrefix = added(7, shipped(45440), "RZT");
    for (UDPBaseFunc* owner :
         {static_cast<UDPBaseFunc*>(dynamic.get()), static_cast<UDPBaseFunc*>(&instance)}) {
        const Rows parms = parmsOf(*owner);
        ASSERT_EQ(parms.size(), 7u);
        EXPECT_EQ(parms[1], kept(2, 2, "PASSWORD"));
        EXPECT_EQ(parms[4], kept(5, 5, "PASSWORD"));
        EXPECT_EQ(parms[6], schemaPrefix);
    }
    const Rows parms = parmsOf(*staticSync);
    ASSERT_EQ(parms.size(), 11u);
    EXPECT_EQ(parms[8], kept(9, 9));
    EXPECT_EQ(parms[9], added(10, shipped(45440), "RZT"));
    EXPECT_EQ(parms[10], kept(11, 11));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(parmsOf(*staticSync), parms);
}

// A synchronisation definition in another group keeps it; one in none
// joins the given group.
TEST_F(MetadataPrograms, AStoredSynchronisationProgramJoinsTheGroupOnlyWhenItHasNone) {
    auto staticSync = stored("BXWNXZQU", {});
    auto dynamic = stored("BXWNXZQD", {});
    ASSERT_EQ(staticSync->setUDPGrouping(groupOf(FILE_GROUP)), 0);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *staticSync, *groupOf(FILE_GROUP)), 1);
    EXPECT_EQ(links("UDP_TO_Grouping", idOf(*staticSync)), 1);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *dynamic, *groupOf(PUBLISHING_GROUP)), 1);
}

}  // namespace
