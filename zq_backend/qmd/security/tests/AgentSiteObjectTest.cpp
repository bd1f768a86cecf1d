// The agent-site object without a database: its state after construction,
// the setters' limits in UTF-16 units, the operating systems and the check
// of the required fields.
#include <gtest/gtest.h>

#include <string>

#include "AgentSite.h"
#include "RelationCollectionBase.h"
#include "qmdfailure.h"

namespace {

// n units of a letter that UTF-8 writes in two bytes: limits count units.
ZQSTRING units(std::size_t n) { return ZQSTRING(std::u16string(n, u'\u00e9')); }

TEST(AgentSiteObject, ANewSiteIsAnEmptyLocalSiteWithTheDefaultModule) {
    // Read first and compared by difference, so that objects alive elsewhere do not matter. The
    // inner block ends the site's life before the last check, which expects the counter back at
    // its old value.
    const unsigned live = DIRBase::getInstCounter(DIRBase::AgentSiteType);
    {
        AgentSite site;
        EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AgentSiteType), live + 1);
        EXPECT_EQ(site.getType(), DIRBase::AgentSiteType);
        EXPECT_EQ(site.getModuleName(), ZQSTRING("RZT2AGNT"));
        EXPECT_EQ(site.getSiteOS(), OS_NOTSET);
        // Local because the host name is empty; a later test sets one and the site stops being
        // local.
        EXPECT_TRUE(site.isLocal());
        EXPECT_FALSE(site.isValid());
        EXPECT_FALSE(site.getZQdefault());
        EXPECT_TRUE(site.getSitePassword().empty());
        EXPECT_EQ(site.update(), qmd::kNotStored) << "nothing stored, nothing to update";
        // Without a first call there is nothing to continue, and both next methods say so with the
        // same code.
        ZQRC rc = site.listNext();
        EXPECT_EQ(rc, qmd::kNoListing);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::listNext"));
        EXPECT_EQ(site.listNextUnEncrypted(), qmd::kNoListing);
    }
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AgentSiteType), live);
}

TEST(AgentSiteObject, TheThreeCollectionsInTheirOrderAndDirections) {
    AgentSite site;
    // A collection is looked up by relation and direction together; the programs are the one case
    // with reverse 1.
    struct Expected {
        const char* relation;
        int reverse;
        DIRBase::objectType target;
        RelationCollectionBase* collection;
    };
    const Expected expected[] = {
        {"BV_TO_AgentSite", 0, DIRBase::BusinessViewType, site.getSiteBVList()},
        {"IR_TO_AgentSite", 0, DIRBase::InformationResourceType, site.getSiteIRList()},
        {"UDP_TO_AgentSite", 1, DIRBase::ProgFuncType, site.getSiteUDPList()},
    };
    for (const Expected& e : expected) {
        RelationCollectionBase* c = site.getCollection(e.relation, e.reverse);
        // Stops before a null pointer is used in the checks that follow.
        ASSERT_NE(c, nullptr) << e.relation;
        // The same object, not an equal one: what is changed through the lookup is then seen
        // through the getter.
        EXPECT_EQ(c, e.collection) << e.relation;
        EXPECT_EQ(c->getTargetType(), e.target) << e.relation;
        EXPECT_EQ(c->isSingleTarget(), 0) << e.relation;
    }
}

// One checked setter with its getter, so that a single loop can try them all.
struct Limit {
    // Also the method name expected in the failure record, there without the class.
    const char* setter;
    // The greatest length still accepted.
    std::size_t units;
    ZQRC (AgentSite::*set)(const ZQSTRING&);
    ZQSTRING (AgentSite::*get)() const;
};

// A further setter with a limit belongs here; the test then covers it and watches its field while
// the others fail.
const Limit kLimits[] = {
    {"setSiteHostName", 200, &AgentSite::setSiteHostName, &AgentSite::getSiteHostName},
    {"setSiteUserId", 128, &AgentSite::setSiteUserId, &AgentSite::getSiteUserId},
    {"setContact", 64, &AgentSite::setContact, &AgentSite::getContact},
    {"setModuleName", 254, &AgentSite::setModuleName, &AgentSite::getModuleName},
    {"setSitePassword", 14, &AgentSite::setSitePassword, &AgentSite::getSitePassword},
};

TEST(AgentSiteObject, ASetterTakesItsLimitAndEmptiesOnlyItsOwnFieldAbove) {
    for (const Limit& l : kLimits) {
        AgentSite site;
        // The name is not in the table and stands by as a field that no failure here may touch.
        ASSERT_EQ(site.setName("kept"), 0);
        // Every field holds a value, so that the one a failure empties shows.
        for (const Limit& other : kLimits) ASSERT_EQ((site.*other.set)(units(1)), 0) << other.setter;
        // The letter takes two bytes in UTF-8, so 14 units are 28 bytes: a limit counted in bytes
        // would refuse the password here.
        EXPECT_EQ((site.*l.set)(units(l.units)), 0) << l.setter;
        EXPECT_EQ((site.*l.get)(), units(l.units)) << l.setter;

        // One unit more is refused, and the field is emptied: neither the value just accepted nor
        // a shortened one stays.
        const ZQRC rc = (site.*l.set)(units(l.units + 1));
        EXPECT_EQ(rc, qmd::kTooLong) << l.setter;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING(l.setter));
        EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPAGST"));
        EXPECT_TRUE(rc.GetSystemMessage().empty());
        EXPECT_TRUE(rc.token(0).empty()) << "the record names no value";
        EXPECT_TRUE((site.*l.get)().empty()) << l.setter;
        // The other fields must still hold the single unit given above; the setter under test is
        // skipped because its field is now empty.
        for (const Limit& other : kLimits) {
            if (other.set == l.set) continue;
            EXPECT_EQ((site.*other.get)(), units(1)) << l.setter << " " << other.setter;
        }
        EXPECT_EQ(site.getName(), ZQSTRING("kept"));
    }
}

TEST(AgentSiteObject, UncheckedSettersStoreWhatTheyAreGiven) {
    AgentSite site;
    // 3 is no listed system, as its empty text in the next test shows, and it is stored all the
    // same.
    EXPECT_EQ(site.setSiteOS(static_cast<ostype>(3)), 0);
    EXPECT_EQ(site.getSiteOS(), 3);
    EXPECT_EQ(site.setZQdefault(1), 0);
    EXPECT_TRUE(site.getZQdefault());
    // One letter in the host name is enough to end the local state.
    EXPECT_EQ(site.setSiteHostName("h"), 0);
    EXPECT_FALSE(site.isLocal());
}

TEST(AgentSiteObject, OperatingSystemTextsMatchExactly) {
    const std::pair<const char*, ostype> texts[] = {{"Windows", OS_WINDOWS}, {"UXJ", OS_UXJ},
                                                    {"Trulind", OS_TRULIND}, {"Solaris", OS_SOLARIS},
                                                    {"Wemb", OS_WEMB},       {"Linux", OS_LINUX}};
    // Each text is checked in both directions, so the two conversions cannot drift apart.
    for (const auto& [text, value] : texts) {
        EXPECT_EQ(AgentSite::OSTypeFromString(text), value) << text;
        EXPECT_EQ(AgentSite::OSTypeToString(value), ZQSTRING(text)) << text;
    }
    // Another case, a trailing space and the empty text all give OS_NOTSET, without an error.
    for (const char* text : {"linux", "Linux ", ""}) EXPECT_EQ(AgentSite::OSTypeFromString(text), OS_NOTSET) << text;
    EXPECT_TRUE(AgentSite::OSTypeToString(static_cast<ostype>(3)).empty());
    EXPECT_TRUE(AgentSite::OSTypeToString(OS_NOTSET).empty());
}

TEST(AgentSiteObject, TheOperatingSystemListRunsInTheDomainsOrderAndStartsAgain) {
    AgentSite site;
    std::vector<std::string> listed{site.listFirstOSType().toAscii()};
    // One first call and six next calls make seven entries: six systems, then the empty text that
    // marks the end.
    for (int i = 0; i < 6; ++i) listed.push_back(site.listNextOSType().toAscii());
    EXPECT_EQ(listed, (std::vector<std::string>{"UXJ", "Wemb", "Trulind", "Solaris", "Windows", "Linux", ""}));
    // After the end a first call begins again from the top.
    EXPECT_EQ(site.listFirstOSType(), ZQSTRING("UXJ"));
}

TEST(AgentSiteObject, TheRequiredFieldsInTheirOrder) {
    struct Case {
        const char* name;
        ostype os;
        const char* userId;
        const char* password;
        // The expected code; 0 stands for a site that passes.
        int code;
    };
    // The second row lacks everything and gets the code for the name, so the name is tested first.
    // UXJ needs both user id and password, and either one missing gives the same code; Windows
    // passes without them.
    const Case cases[] = {
        {"", OS_UXJ, "u", "p", qmd::kSiteWithoutName},
        {"", OS_NOTSET, "", "", qmd::kSiteWithoutName},
        {"s", OS_NOTSET, "u", "p", qmd::kSiteWithoutOS},
        {"s", OS_UXJ, "u", "", qmd::kSiteWithoutLogon},
        {"s", OS_UXJ, "", "p", qmd::kSiteWithoutLogon},
        {"s", OS_UXJ, "u", "p", 0},
        {"s", OS_WINDOWS, "", "", 0},
    };
    for (const Case& c : cases) {
        AgentSite site;
        // The setters accept empty values; only validateAttributes objects to them.
        ASSERT_EQ(site.setName(c.name), 0);
        ASSERT_EQ(site.setSiteOS(c.os), 0);
        ASSERT_EQ(site.setSiteUserId(c.userId), 0);
        ASSERT_EQ(site.setSitePassword(c.password), 0);
        const ZQRC rc = site.validateAttributes();
        EXPECT_EQ(rc.GetCode(), c.code) << c.name << " " << c.os << " " << c.userId << " " << c.password;
        // A passing site has no failure record, so there is no method or module to compare.
        if (c.code != 0) {
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::validateAttributes"));
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPAGST"));
        }
    }
}

}  // namespace
