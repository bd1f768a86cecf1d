// Loading an object of a given kind by id through the registry of classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QmdDatabase.h"
#include "TestObjects.h"
#include "qmdfailure.h"

namespace {

// Loads objects through DIRBase::retrieveIdBase(), which picks the class from the kind and leaves
// the outcome in the caller's rc. The tests cover a kind with no class, a stored row and an id
// without a row, and check which registrations are refused.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

class RetrieveByKind : public ::testing::Test {
protected:
    qmdtest::QmdDatabase db;
};

TEST_F(RetrieveByKind, KindsWithoutAClassGiveNullAnd3112AndKeepTheCallersRecord) {
    DIRId id(ZQSTRING("0000000001"));
    for (int kind : {0, 11, 28, 33}) {
        ZQRC rc;
        // Filled in beforehand to show that the failure adds its code, domain and method but
        // leaves the caller's comment and token in place.
        rc.AddComment("caller's comment");
        rc.SetZQMessage("caller's token");
        EXPECT_EQ(DIRBase::retrieveIdBase(id, static_cast<DIRBase::objectType>(kind), rc), nullptr);
        EXPECT_EQ(rc, qmd::kInvalidKind) << kind;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(text(rc.GetMethodName()), "DIRBase::RetrieveIdBase");
        EXPECT_EQ(text(rc.GetSystemMessage()), "Invalid Datatype");
        EXPECT_EQ(text(rc.GetComment()), "caller's comment");
        EXPECT_EQ(text(rc.token(0)), "caller's token");
    }
}

TEST_F(RetrieveByKind, OnlyKindsWithAClassRegister) {
    // Both functions are usable, so the refusals in the loop can only come from the kind. The last
    // check turns this round and passes no create function.
    auto create = []() -> DIRBase* { return new TestStep; };
    auto load = [](DIRBase&, DIRId&) { return ZQRC(); };
    for (auto kind : {DIRBase::NoType, DIRBase::PINType, DIRBase::SearchCriteriaType,
                      static_cast<DIRBase::objectType>(33)})
        EXPECT_FALSE(DIRBase::registerKind(kind, create, load)) << kind;
    EXPECT_FALSE(DIRBase::registerKind(DIRBase::MapType, nullptr, load));
}

TEST_F(RetrieveByKind, ARegisteredKindLoadsItsClassAsRead) {
    TestStep s;
    ASSERT_EQ(s.setName("loaded by kind"), 0);
    s.contact = "c";
    ASSERT_EQ(s.create(), 0);
    // Counted while s is alive, so the loaded object must add exactly one, and freeing it must
    // restore this value.
    const unsigned live = DIRBase::getInstCounter(DIRBase::BusinessViewType);
    DIRId id = s.getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> object(DIRBase::retrieveIdBase(id, DIRBase::BusinessViewType, rc));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BusinessViewType), live + 1);
    auto* step = dynamic_cast<TestStep*>(object.get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(text(step->getName()), "loaded by kind");
    EXPECT_EQ(step->contact, "c");
    EXPECT_FALSE(step->isCreated());
    object.reset();
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BusinessViewType), live);
}

TEST_F(RetrieveByKind, AnIdWithoutARowGivesANewObjectAndNotFound) {
    DIRId id(ZQSTRING("0000009999"));
    ZQRC rc;
    // The load fails, yet an object comes back and belongs to the caller, hence the unique_ptr: a
    // failing rc does not mean there is nothing to free.
    std::unique_ptr<DIRBase> object(DIRBase::retrieveIdBase(id, DIRBase::AgentSiteType, rc));
    EXPECT_TRUE(DIRBase::isNotFound(rc));
    ASSERT_NE(dynamic_cast<TestSite*>(object.get()), nullptr);
    EXPECT_FALSE(object->isCreated());  // state read, set before the load
}

}  // namespace
