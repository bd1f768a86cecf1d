// Relation collections without a database: the registry of an object's
// collections and the kept relation names behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DIRBase.h"
#include "RelationCollectionBase.h"
#include "relationnames.h"

namespace {

// An object whose registry a test can read.
class Owner : public DIRBase {
public:
    std::vector<RelationCollectionBase*> registered() const {
        std::vector<RelationCollectionBase*> all;
        for (RelationCollectionBase* c : collections) all.push_back(c);
        return all;
    }
};

std::unique_ptr<RelationCollectionBase> collection(Owner& owner, const char* name, int reverse = 0) {
    return std::make_unique<RelationCollectionBase>(&owner, name, reverse, DIRBase::AgentSiteType, 0);
}

TEST(CollectionRegistry, CollectionsStayInTheOrderTheyRegistered) {
    Owner owner;
    EXPECT_TRUE(owner.registered().empty());
    auto a = collection(owner, "REL_A");
    auto b = collection(owner, "REL_B");
    auto c = collection(owner, "REL_A", 1);
    EXPECT_EQ(owner.registered(), (std::vector<RelationCollectionBase*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(owner.getCollection("REL_A", 0), a.get());
    EXPECT_EQ(owner.getCollection("REL_A", 1), c.get());
    EXPECT_EQ(owner.getCollection("REL_B", 1), nullptr);
}

TEST(CollectionRegistry, ACollectionLeavesFromAnyPlaceAndLaterOnesStillRegister) {
    // Which of three leaves first: the first, the middle or the last.
    for (std::size_t leaving = 0; leaving < 3; ++leaving) {
        SCOPED_TRACE(leaving);
        Owner owner;
        std::vector<std::unique_ptr<RelationCollectionBase>> all;
        for (const char* name : {"REL_A", "REL_B", "REL_C"}) all.push_back(collection(owner, name));
        const std::string gone = all[leaving]->relationNameUtf8();
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(leaving));
        std::vector<RelationCollectionBase*> expected{all[0].get(), all[1].get()};
        EXPECT_EQ(owner.registered(), expected);
        EXPECT_EQ(owner.getCollection(gone, 0), nullptr);
        auto added = collection(owner, "REL_D");  // after whichever was last
        expected.push_back(added.get());
        EXPECT_EQ(owner.registered(), expected);
        all.clear();
        EXPECT_EQ(owner.registered(), std::vector<RelationCollectionBase*>{added.get()});
    }
}

TEST(CollectionRegistry, RemovingACollectionOfAnotherObjectChangesNothing) {
    Owner owner, other;
    auto mine = collection(owner, "REL_A");
    auto theirs = collection(other, "REL_A");
    owner.removeCollection(theirs.get());
    EXPECT_EQ(owner.registered(), std::vector<RelationCollectionBase*>{mine.get()});
    EXPECT_EQ(other.registered(), std::vector<RelationCollectionBase*>{theirs.get()});
}

TEST(CollectionRegistry, ACopiedObjectHasNoCollectionsAndTheOriginalKeepsItsOwn) {
    Owner owner;
    auto a = collection(owner, "REL_A");
    Owner copy(owner);
    EXPECT_TRUE(copy.registered().empty());
    Owner assigned;
    assigned = owner;
    EXPECT_TRUE(assigned.registered().empty());
    EXPECT_EQ(owner.registered(), std::vector<RelationCollectionBase*>{a.get()});
}

TEST(RelationNames, OneKeptNamePerTextWhereverTheTextLives) {
    const std::string fromBuffer = std::string("REL_") + "KEPT_ONCE";
    const std::string& kept = qmd::relationName("REL_KEPT_ONCE");
    EXPECT_EQ(kept, "REL_KEPT_ONCE");
    EXPECT_EQ(&qmd::relationName(fromBuffer), &kept);
    EXPECT_NE(&qmd::relationName("REL_KEPT_TWICE"), &kept);
    EXPECT_EQ(qmd::relationName(""), "");
}

TEST(RelationNames, ABufferAskedAgainWithAnotherNameGetsThatName) {
    // The same address with other contents, and a shorter text at it.
    char buffer[32];
    std::strcpy(buffer, "REL_FIRST_NAME");
    EXPECT_EQ(qmd::relationName(buffer), "REL_FIRST_NAME");
    std::strcpy(buffer, "REL_OTHER_NAME");
    EXPECT_EQ(qmd::relationName(buffer), "REL_OTHER_NAME");
    std::strcpy(buffer, "REL_OTHER");
    EXPECT_EQ(qmd::relationName(buffer), "REL_OTHER");
}

TEST(RelationNames, ThreadsGetTheSameKeptName) {
    auto ask = [] { return &qmd::relationName("REL_FROM_THREADS"); };
    std::vector<std::future<const std::string*>> asks;
    for (int i = 0; i < 4; ++i) asks.push_back(std::async(std::launch::async, ask));
    const std::string* first = ask();
    for (auto& a : asks) EXPECT_EQ(a.get(), first);
}

TEST(RelationNames, ACollectionKeepsItsNameAfterTheCallersBufferChanged) {
    Owner owner;
    char buffer[32];
    std::strcpy(buffer, "REL_IN_A_BUFFER");
    auto c = collection(owner, buffer);
    std::strcpy(buffer, "REL_CHANGED");
    EXPECT_EQ(c->relationNameUtf8(), "REL_IN_A_BUFFER");
    EXPECT_EQ(c->getRelationName(), ZQSTRING("REL_IN_A_BUFFER"));
}

}  // namespace
