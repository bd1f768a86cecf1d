// The tables a step's program manages and the step's cascades to other
// steps: one relationship row per link, the step as source.
#include <functional>
#include <string>
#include <vector>

#include "steplinktesting.h"

using namespace steptest;

namespace {

// One kind of link: its relation, its add and remove members with the
// method names their codes carry, and what a second add answers.
struct Kind {
    // Also used as the trace label in the loops, so a failed check tells which kind it was.
    const char* relation;
    std::function<ZQRC(BusinessView&, DIRBase*)> add;
    std::function<ZQRC(BusinessView&, DIRBase*)> remove;
    // The name as the codes report it, which can differ from the member's own:
    // insertPreCascadeToBV reports "insertPreCascadeToBv". The table has to keep the reported
    // spelling.
    const char* addMethod;
    // Carried as the second token when an add gets a null argument. It is spelled with "BV" even
    // where the method name above has "Bv".
    const char* addShortName;
    const char* removeMethod;
    // The code of an add whose link exists already: kDuplicateTarget, or 0 for the two
    // post-cascade kinds.
    int secondAdd;
    bool toStep;  // the other object is a step, else a table
};

// Wraps a member taking a T* so that all kinds can be called with a DIRBase*. T is given by hand
// and M deduced, as in call<DataResource>(&BusinessView::insertUDPManagedDR).
template <class T, class M>
std::function<ZQRC(BusinessView&, DIRBase*)> call(M member) {
    // The cast is not checked at run time, so the object passed must really be a T. A null pointer
    // stays null, which the null argument test relies on.
    return [member](BusinessView& bv, DIRBase* other) { return (bv.*member)(static_cast<T*>(other)); };
}

const std::vector<Kind>& kinds() {
    // Built on the first call and shared by the tests after that; being const, it cannot be
    // changed by one of them.
    static const std::vector<Kind> all = {
        {"BV_TO_UDPManagedDR", call<DataResource>(&BusinessView::insertUDPManagedDR),
         call<DataResource>(&BusinessView::removeUDPManagedDR), "BusinessView::insertUDPManagedDR",
         "insertUDPManagedDR", "BusinessView::removeUDPManagedDR", qmd::kDuplicateTarget, false},
        {"BV_TO_UDPManagedDRC", call<DataResource>(&BusinessView::insertUDPManagedDRCascade),
         call<DataResource>(&BusinessView::removeUDPManagedDRCascade), "BusinessView::insertUDPManagedDRCascade",
         "insertUDPManagedDRCascade", "BusinessView::removeUDPManagedDRCascade", qmd::kDuplicateTarget, false},
        {"BV_PRECASCADE_TO_BV", call<BusinessView>(&BusinessView::insertPreCascadeToBV),
         call<BusinessView>(&BusinessView::removePreCascadeToBV), "BusinessView::insertPreCascadeToBv",
         "insertPreCascadeToBV", "BusinessView::removePreCascadeToBv", qmd::kDuplicateTarget, true},
        {"BV_POSTCASCADE_TO_BV", call<BusinessView>(&BusinessView::insertPostCascadeToBV),
         call<BusinessView>(&BusinessView::removePostCascadeToBV), "BusinessView::insertPostCascadeToBv",
         "insertPostCascadeToBV", "BusinessView::removePostCascadeToBv", 0, true},
        {"BV_POSTCAS_TO_BVFAIL", call<BusinessView>(&BusinessView::insertPostCascadeToBVFail),
         call<BusinessView>(&BusinessView::removePostCascadeToBVFail), "BusinessView::insertPostCascadeToBvFail",
         "insertPostCascadeToBVFail", "BusinessView::removePostCascadeToBvFail", 0, true},
    };
    return all;
}

// bv is the source of the links in most tests, with t1 or other at the far end. The base SetUp
// comes first because the objects are stored in its database.
class StepCascadeLinks : public StepLinkDatabase {
protected:
    void SetUp() override {
        StepLinkDatabase::SetUp();
        wh = warehouse("WH", "WHDB", "host1");
        t1 = table(*wh, "S.T1");
        bv = step("S1");
        other = step("S2");
    }
    // Has to agree with the type given to call<T> for the same kind, or the cast there would be
    // wrong. One branch is cast to the base because the two pointer types differ.
    DIRBase* otherOf(const Kind& k) { return k.toStep ? static_cast<DIRBase*>(other.get()) : t1.get(); }

    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> t1;
    std::unique_ptr<BusinessView> bv, other;
};

TEST_F(StepCascadeLinks, AddTwiceRemoveTwice) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.relation);
        DIRBase* o = otherOf(k);
        ASSERT_EQ(k.add(*bv, o), 0);
        EXPECT_EQ(rows(k.relation, idOf(*bv), idOf(*o)), 1);
        // Held already: 3102, or for the post-cascades success; one row either way.
        const ZQRC again = k.add(*bv, o);
        EXPECT_EQ(again.GetCode(), k.secondAdd);
        EXPECT_EQ(rows(k.relation, idOf(*bv), idOf(*o)), 1);
        // Counted without a step or target, so a row written for another source would show up as
        // well.
        EXPECT_EQ(rows(k.relation), 1) << "no row of another relation or step";
        ASSERT_EQ(k.remove(*bv, o), 0);
        // The relation is empty again before the next kind is tried.
        EXPECT_EQ(rows(k.relation), 0);
        // No row left: still success.
        EXPECT_EQ(k.remove(*bv, o), 0);
    }
}

TEST_F(StepCascadeLinks, ALinkSeenFromTheOtherStep) {
    ASSERT_EQ(bv->insertPostCascadeToBV(other.get()), 0);
    BusinessView reader;
    DIRId id = other->getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    ZQRC rc;
    EXPECT_EQ(reader.getPostCascadeFromBVList()->entries(rc), 1);
    EXPECT_EQ(rc, 0);
    // bv was in memory before the link was added, and its own list still counts it.
    EXPECT_EQ(bv->getPostCascadeToBVList()->entries(rc), 1);
}

TEST_F(StepCascadeLinks, StepNotStoredNullArgumentAndUnstoredObject) {
    BusinessView fresh;
    ASSERT_EQ(fresh.setName("fresh"), 0);
    BusinessView unstoredStep;
    DataResource unstoredTable;
    // Every call in the loop is meant to be refused, so this count must be the same at the end.
    const long long tableRows = count("relationship");
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.relation);
        // Pairs each member with the method name it reports, so adds and removes run through the
        // same checks.
        for (const auto& [member, method] : {std::pair{k.add, k.addMethod}, std::pair{k.remove, k.removeMethod}}) {
            // The other object is a valid one, so the refusal can only be due to the unstored
            // step.
            const ZQRC notStored = member(fresh, otherOf(k));
            EXPECT_EQ(notStored, qmd::kNotStored);
            EXPECT_EQ(text(notStored.GetMethodName()), method);
            EXPECT_EQ(notStored.GetDomain(), ZQRC::WhsQMD);
            EXPECT_EQ(text(notStored.token(0)), "BusinessView");
            EXPECT_EQ(text(notStored.token(1)), "fresh");
            // A remove without an argument is refused as an add is.
            const ZQRC none = member(*bv, nullptr);
            EXPECT_EQ(none, qmd::kNullObject);
            EXPECT_EQ(text(none.GetMethodName()), method);
            EXPECT_EQ(text(none.token(0)), "BusinessView");
        }
        // For a null argument the second token is the short method name, where the unstored step
        // gave its own name. It is compared for adds alone.
        EXPECT_EQ(text(k.add(*bv, nullptr).token(1)), k.addShortName);
        // It must be of the kind's own type, for the same cast as above.
        DIRBase* unstored = k.toStep ? static_cast<DIRBase*>(&unstoredStep) : &unstoredTable;
        EXPECT_EQ(k.add(*bv, unstored), qmd::kUnsetTarget);
    }
    EXPECT_EQ(count("relationship"), tableRows);
}

TEST_F(StepCascadeLinks, OnFailureLinksStayWhileInProduction) {
    auto live = step("LIVE", BusinessView::Production);
    // Production does not stop either kind of link from being added; it matters for the removal
    // below.
    ASSERT_EQ(live->insertPostCascadeToBV(other.get()), 0);
    ASSERT_EQ(live->insertPostCascadeToBVFail(other.get()), 0);
    const ZQRC refused = live->removePostCascadeToBVFail(other.get());
    EXPECT_EQ(refused, qmd::kStepInProduction);
    // Here the name ends in "BVFail", while the same member reports "BvFail" when the step is not
    // stored or the argument is null.
    EXPECT_EQ(text(refused.GetMethodName()), "BusinessView::removePostCascadeToBVFail");
    EXPECT_EQ(text(refused.token(0)), "");
    EXPECT_EQ(rows("BV_POSTCAS_TO_BVFAIL", idOf(*live)), 1);
    // The plain post-cascade goes even in Production, so the refusal belongs to the on-failure
    // link alone.
    ASSERT_EQ(live->removePostCascadeToBV(other.get()), 0);
    EXPECT_EQ(rows("BV_POSTCASCADE_TO_BV", idOf(*live)), 0);
    // In Test it goes.
    ASSERT_EQ(live->setStatus(BusinessView::Test), 0);
    EXPECT_EQ(live->removePostCascadeToBVFail(other.get()), 0);
    EXPECT_EQ(rows("BV_POSTCAS_TO_BVFAIL", idOf(*live)), 0);
}

}  // namespace
