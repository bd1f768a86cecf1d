// The export list on objects in memory: which offers make a new entry, the
// walks over steps, processes and tables (entries appended during a walk
// included), the cascade marks, and the index against the list scan it
// replaces on the same 10,000 random offers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "codecatalogue.h"
#include "exportcodes.h"
#include "exportlisttesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using exportlisttest::keyText;
using exportlisttest::named;

class ExportOfferIndexList : public exportlisttest::ExportListTest {};

TEST_F(ExportOfferIndexList, AnObjectIsListedOnceByTypeAndExactKeys) {
    auto stepX = named<BusinessView>("X"), stepX2 = named<BusinessView>("X"), stepLower = named<BusinessView>("x");
    auto groupX = named<SecurityGroup>("X");
    auto everyone = named<SecurityGroup>("Everyone"), admins = named<SecurityGroup>("Admins");
    ASSERT_EQ(everyone->setZQdefault(1), 0);
    ASSERT_EQ(admins->setZQdefault(1), 0);
    auto paren = named<BusinessView>("A(1)"), quoted = named<BusinessView>("A'('1')'");
    const struct {
        const char* what;
        std::vector<DIRBase*> offers;
        std::vector<int> results;
    } cases[] = {
        {"the same object twice", {stepX.get(), stepX.get()}, {0, 1}},
        {"two objects of one type and name", {stepX.get(), stepX2.get()}, {0, 1}},
        {"names that differ only by case", {stepX.get(), stepLower.get()}, {0, 0}},
        {"a group and a step of one name", {groupX.get(), stepX.get()}, {0, 0}},
        {"two default groups, both -99999", {everyone.get(), admins.get()}, {0, 1}},
        // A name that holds the quoted form is quoted again, so it stays apart.
        {"a name and one holding its quoted form", {paren.get(), quoted.get(), paren.get()}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tag_ExpList::resetForTests();
        std::vector<int> results;
        for (DIRBase* object : c.offers) results.push_back(offer(*object));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(list().entries(), static_cast<std::size_t>(std::count(results.begin(), results.end(), 0)));
    }
}

TEST_F(ExportOfferIndexList, ARepeatedOfferAppendsNothingAndStillGivesTheKeys) {
    auto step = named<BusinessView>("Sales (EU)");
    Euit_ParmList first, second;
    second.insertElem("STALE", "1");
    EXPECT_EQ(list().addElem(step.get(), first), 0);
    EXPECT_EQ(list().addElem(step.get(), second), 1);
    EXPECT_EQ(keyText(first), "NAME(Sales '('EU')') ");
    EXPECT_EQ(keyText(second), keyText(first));
    ASSERT_EQ(list().entries(), 1u);
    const TagX_Obj probe(step.get());
    EXPECT_EQ(list().inList(&probe), &list().at(0));
    EXPECT_EQ(list().qmdInList(step.get()), 1);
    auto other = named<BusinessView>("Other");
    EXPECT_EQ(list().qmdInList(other.get()), 0);
    const TagX_Obj absent(other.get());
    EXPECT_EQ(list().inList(&absent), nullptr);
    Euit_ParmList keys;
    Tag_ExpList::getKeys(other.get(), keys);  // names it without listing it
    EXPECT_EQ(keyText(keys), "NAME(Other) ");
    EXPECT_EQ(list().entries(), 1u);
}

TEST_F(ExportOfferIndexList, AWalkFindsItsTypeFromIdxOnAndEndsWithMinusOne) {
    auto source = named<InformationResource>("Src");
    auto step = named<BusinessView>("S1");
    auto process = named<Process>("P1");
    for (DIRBase* object : std::initializer_list<DIRBase*>{source.get(), step.get(), process.get()})
        ASSERT_EQ(offer(*object), 0);
    int idx = 0;
    Euit_ParmList keys;
    list().getNextBV(idx, keys);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(keyText(keys), "NAME(S1) ");
    list().getNextBV(idx, keys);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(keyText(keys), "NAME(S1) ");  // left as it was
    idx = 0;
    list().getNextProcess(idx, keys);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(keyText(keys), "NAME(P1) ");
    for (int start : {-1, -7, 3, 99}) {
        idx = start;
        list().getNextProcess(idx, keys);
        EXPECT_EQ(idx, -1) << start;
    }
    idx = 0;
    list().getNextDR(idx, keys);
    EXPECT_EQ(idx, -1);  // no table listed
}

TEST_F(ExportOfferIndexList, AWalkReachesEntriesAppendedDuringIt) {
    std::vector<std::unique_ptr<BusinessView>> steps;
    steps.push_back(named<BusinessView>("S0"));
    ASSERT_EQ(offer(*steps.back()), 0);
    // Each step reached exports one more (as a cascade would), up to four.
    std::vector<std::string> walked;
    Euit_ParmList keys;
    for (int idx = 0;;) {
        list().getNextBV(idx, keys);
        if (idx == -1) break;
        walked.push_back(keyText(keys));
        if (steps.size() < 4) {
            steps.push_back(named<BusinessView>("S" + std::to_string(steps.size())));
            ASSERT_EQ(offer(*steps.back()), 0);
        }
    }
    EXPECT_THAT(walked, testing::ElementsAre("NAME(S0) ", "NAME(S1) ", "NAME(S2) ", "NAME(S3) "));
}

TEST_F(ExportOfferIndexList, CascadeMarksBelongToListedEntries) {
    auto step = named<BusinessView>("S1"), sameName = named<BusinessView>("S1");
    auto unlisted = named<BusinessView>("S2");
    ASSERT_EQ(offer(*step), 0);
    EXPECT_EQ(list().isCascadeDone(step.get()), 0);
    EXPECT_EQ(list().isCascadeDone(unlisted.get()), 1);  // not listed counts as done
    list().setCascadeDone(unlisted.get());                // and is left alone
    EXPECT_EQ(list().entries(), 1u);
    list().setCascadeDone(step.get());
    EXPECT_EQ(list().isCascadeDone(step.get()), 1);
    EXPECT_EQ(list().isCascadeDone(sameName.get()), 1);  // the same entry
    EXPECT_EQ(list().at(0).isCascadeDone(), 1);
    ASSERT_EQ(offer(*unlisted), 0);
    EXPECT_EQ(list().isCascadeDone(unlisted.get()), 0);  // a new entry starts unmarked
}

// The list without its index, as a scan of every entry in list order, first match winning.
class ScannedList {
public:
    // 1 when an equal entry is listed (at found), else 0 after appending.
    int add(const TagX_Obj& entry, std::size_t& found) {
        for (found = 0; found < entries_.size(); ++found)
            if (entries_[found].type == entry.getType() && entries_[found].keys == entry.keyList()) return 1;
        entries_.push_back({entry.getType(), entry.getKeyList()});
        return 0;
    }
    struct Entry {
        int type;
        Euit_ParmList keys;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// Objects of several types whose keys meet: names shared across types,
// names differing by case or by a parenthesis, default groups and sites,
// maps of one step under a few sequence numbers, key pairs under a few ids.
std::vector<std::unique_ptr<DIRBase>> offerPool() {
    const std::vector<ZQSTRING> names = {"A", "a", "A(1)", "A (1)", "B", "b", "C'('", "Sales", "SALES", ""};
    std::vector<std::unique_ptr<DIRBase>> pool;
    for (const ZQSTRING& name : names) {
        pool.push_back(named<BusinessView>(name));
        pool.push_back(named<BusinessView>(name));  // a second object of the same name
        pool.push_back(named<Process>(name));
        for (int isDefault : {0, 1}) {
            auto group = named<SecurityGroup>(name);
            EXPECT_EQ(group->setZQdefault(isDefault), 0);
            pool.push_back(std::move(group));
            auto site = named<AgentSite>(name);
            EXPECT_EQ(site->setZQdefault(isDefault), 0);
            pool.push_back(std::move(site));
        }
        auto user = std::make_unique<ZQUser>();
        EXPECT_EQ(user->setUserid(name), 0);
        pool.push_back(std::move(user));
        for (int seqNo : {1, 2}) {
            auto map = std::make_unique<Map>();
            EXPECT_EQ(map->setBVName(name), 0);
            EXPECT_EQ(map->setSeqNo(seqNo), 0);
            pool.push_back(std::move(map));
        }
        auto source = named<InformationResource>(name);
        EXPECT_EQ(source->setDbName(names[pool.size() % names.size()]), 0);
        pool.push_back(std::move(source));
    }
    for (const char* id : {"0000000001", "0000000002", "0000000003"})
        pool.push_back(std::make_unique<exportlisttest::WithId<KeyMap>>(id));
    return pool;
}

TEST_F(ExportOfferIndexList, TheIndexGivesWhatTheScanGivesOnRandomOffers) {
    const auto pool = offerPool();
    std::mt19937 random(118);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    ScannedList scanned;
    int repeats = 0;
    for (int n = 0; n < 10000; ++n) {
        DIRBase* object = pool[pick(random)].get();
        const TagX_Obj probe(object);
        std::size_t found = 0;
        const int expected = scanned.add(probe, found);
        Euit_ParmList keys;
        ASSERT_EQ(list().addElem(object, keys), expected) << n;
        ASSERT_TRUE(keys == probe.keyList()) << n;
        ASSERT_EQ(list().entries(), scanned.entries().size()) << n;
        if (expected == 1) {
            ++repeats;
            ASSERT_EQ(list().inList(&probe), &list().at(found)) << n;
        }
    }
    EXPECT_GT(repeats, 5000);  // the offers met listed objects often
    for (std::size_t i = 0; i < scanned.entries().size(); ++i) {
        EXPECT_EQ(list().at(i).getType(), scanned.entries()[i].type) << i;
        EXPECT_EQ(keyText(list().at(i).keyList()), keyText(scanned.entries()[i].keys)) << i;
    }
}

TEST(ExportOfferIndexCodes, EveryExportCodeHasACatalogueText) {
    EXPECT_THAT(zqtest::codesWithoutText(exportCodes()), testing::IsEmpty());
    // 99 is the number the export list's callers test for; the metadata
    // library's 99 (another domain) shares it, no other table does.
    EXPECT_THAT(zqtest::sharedNumbers({exportCodes(), tagCodes(), runtimeCodes()}), testing::IsEmpty());
}

}  // namespace
