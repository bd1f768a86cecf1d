// Step aliases: their row, their step, the view statements and the server's
// locked entries.
#include <string>

#include "BVAlias.h"
#include "failingmutex.h"
#include "steptesting.h"

using namespace steptest;

namespace {

// Checks a step's alias through its whole life: the CREATE VIEW and DROP VIEW texts, the stored
// row with its description, the relation row to the step, and the sync_ entries that need
// DIRBase::semaphore. Tests that need a complete alias call salesView first, which builds the
// warehouse, table and step and links the alias to them. Failures are checked by code and often
// also by token or comment text.
class BVAliasObject : public StepDatabase {
protected:
    // A step filling DWH.SALES with the alias SALESV.
    void salesView(BVAlias& alias, const char* aliasName = "SALESV", const char* qualified = "DWH.SALES") {
        // Held in the fixture's members because tests go on using bv and dr after this returns; a
        // second call in one test would replace them.
        ir = warehouse("W", "DB", "host");
        dr = table(*ir, qualified);
        bv = step("sales");
        target(*bv, *dr);
        ASSERT_EQ(alias.setName(aliasName), 0);
        ASSERT_EQ(bv->createBVAlias(&alias), 0);
    }
    // Runs call with DIRBase::semaphore replaced by a mutex that cannot be taken.
    template <class Call>
    static void withoutTheLock(Call call) {
        zqtest::FailingMutexFactory factory;
        ZQabsMutexSemaphore* failing = factory.CreateMutexSemaphore(ZQSTRING());
        factory.failing = true;
        // The semaphore is shared by the whole process, so call has to return normally for the
        // swap back to happen. An ASSERT inside a lambda leaves only that lambda, so the swap is
        // still reached.
        std::swap(DIRBase::semaphore, failing);
        call();
        std::swap(DIRBase::semaphore, failing);
        // After the second swap this points to the replacement again, so the real semaphore is not
        // the one deleted.
        delete failing;
    }
    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> dr;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(BVAliasObject, TheViewStatementsOfAnAlias) {
    BVAlias alias;
    salesView(alias);
    EXPECT_EQ(rows("BV_TO_BVAlias", idOf(*bv), idOf(alias)), 1);
    // A second object, read by name, so the texts come from the stored rows and not from what
    // alias holds in memory.
    BVAlias read;
    ASSERT_EQ(read.retrieve("SALESV"), 0);
    ZQRC rc;
    EXPECT_EQ(text(read.getCreateStmt(rc)), "CREATE VIEW SALESV AS SELECT * FROM DWH.SALES");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(read.getDropStmt(rc)), "DROP VIEW SALESV");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(read.sync_getCreateStmt(rc)), "CREATE VIEW SALESV AS SELECT * FROM DWH.SALES");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(idOf(*read.getBusinessView(rc)), idOf(*bv));
}

TEST_F(BVAliasObject, ANewAliasHasOnlyItsDropStatement) {
    BVAlias alias;
    // Named but never created: DROP needs the name alone, while CREATE has to reach the step and
    // its target through stored relations.
    ASSERT_EQ(alias.setName("NEWV"), 0);
    ZQRC rc;
    EXPECT_EQ(text(alias.getDropStmt(rc)), "DROP VIEW NEWV");
    EXPECT_EQ(text(alias.getCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(0)), "Business View Alias");
    EXPECT_EQ(alias.getBusinessView(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    rc = alias.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    // Tokens are compared letter for letter, and update's differs from the one getCreateStmt gives
    // above.
    EXPECT_EQ(text(rc.token(0)), "Busness View Alias");
    EXPECT_EQ(count("bvalias"), 0);
}

TEST_F(BVAliasObject, NamesThatCouldAddAStatementGiveNoText) {
    struct Case {
        const char* alias;
        int code;
    };
    // One qualifier is allowed: "SAMPLTBC.SALESV" has two good parts, "A.B.C" has one too many,
    // "A." and ".V" each have an empty one. The delimited name passes with its doubled quotes and
    // comes out as written.
    for (const Case& c : {Case{"V; DROP TABLE X", qmd::kNameRefused}, Case{"", qmd::kNameRefused},
                          Case{"\"quoted \"\"V\"\"\"", 0}, Case{"SAMPLTBC.SALESV", 0},
                          Case{"A.B.C", qmd::kNameRefused}, Case{"A.", qmd::kNameRefused},
                          Case{".V", qmd::kNameRefused}, Case{"A.V; DROP TABLE X", qmd::kNameRefused},
                          Case{"A .V", qmd::kNameRefused}}) {
        BVAlias probe;
        // setName takes every one of these names; the refusal comes only when a statement is
        // generated.
        ASSERT_EQ(probe.setName(c.alias), 0);
        ZQRC rc;
        const std::string drop = text(probe.getDropStmt(rc));
        EXPECT_EQ(rc, c.code) << c.alias;
        EXPECT_EQ(drop, c.code ? "" : "DROP VIEW " + std::string(c.alias)) << c.alias;
    }
    BVAlias alias;
    // The alias name V is acceptable, so the refusal at the end can only come from the target's
    // name.
    salesView(alias, "V", "DWH.SALES");
    ASSERT_EQ(dr->setSchemaName("D W"), 0);
    const ZQRC renamed = dr->update(1);
    ASSERT_TRUE(renamed == 0 || renamed == qmd::kRenamedTableInUse);  // a warning: the step uses it
    BVAlias read;
    DIRId id = alias.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    ZQRC rc;
    EXPECT_EQ(text(read.getCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNameRefused) << "a schema name with a blank";
}

TEST_F(BVAliasObject, AnAliasWithoutStepOrTarget) {
    BVAlias lone;
    ASSERT_EQ(lone.setName("LONE"), 0);
    // Stored directly, without createBVAlias, so no step is linked. The alias further down has a
    // step but that step has no target, which gives a different code.
    ASSERT_EQ(lone.create(1), 0);
    ZQRC rc;
    EXPECT_EQ(text(lone.getCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kAliasWithoutStep);
    auto untargeted = step("untargeted");
    BVAlias alias;
    ASSERT_EQ(alias.setName("NOTARGET"), 0);
    ASSERT_EQ(untargeted->createBVAlias(&alias), 0);
    EXPECT_EQ(text(alias.getCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kStepWithoutTarget);
    EXPECT_EQ(untargeted->createBVAlias(nullptr), qmd::kNullObject);
    BusinessView fresh;
    EXPECT_EQ(fresh.createBVAlias(&alias), qmd::kNotStored);
}

TEST_F(BVAliasObject, StoredAndReadBack) {
    BVAlias a;
    ASSERT_EQ(a.setName("SAME"), 0);
    ASSERT_EQ(a.setShortDescription("first"), 0);
    a.setLongDescription("the first alias");
    ASSERT_EQ(a.create(1), 0);
    BVAlias b;
    ASSERT_EQ(b.setName("SAME"), 0);
    ASSERT_EQ(b.create(1), 0) << "names need not be unique";
    BVAlias read;
    ZQRC rc = read.retrieve("NONE");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "Business View Alias");
    EXPECT_EQ(read.isStored(), 0);
    DIRId id = a.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_EQ(text(read.getShortDescription()), "first");
    EXPECT_EQ(text(read.getLongDescription(rc)), "the first alias");
    ASSERT_EQ(read.setName("RENAMED"), 0);
    // Changes the row that a was created with, so a's own update below is refused instead of
    // overwriting RENAMED.
    ASSERT_EQ(read.update(), 0);
    EXPECT_EQ(column("bvalias", "name", idOf(a)), "RENAMED");
    EXPECT_EQ(a.update(), qmd::kChangedSinceRead) << "read before the other update";
    DIRId unknown = idFrom("9999999999");
    rc = read.retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "BVAlias");
}

TEST_F(BVAliasObject, DestroyIdWithAndWithoutItsRelations) {
    BVAlias kept, removed;
    salesView(kept, "KEPTV");
    ASSERT_EQ(removed.setName("GONEV"), 0);
    ASSERT_EQ(bv->createBVAlias(&removed), 0);
    removed.setLongDescription("described");
    // Stores the description set after the alias was created, so that there is text for the
    // removal to delete.
    ASSERT_EQ(removed.update(), 0);
    DIRId keptId = kept.getDIRId();
    ASSERT_EQ(BVAlias::destroyId(keptId, 0), 0);
    EXPECT_EQ(rows("BV_TO_BVAlias", "", idOf(kept)), 1) << "the relation row stays";
    ASSERT_EQ(bv->destroyBVAlias(&removed), 0);
    EXPECT_EQ(rows("BV_TO_BVAlias", "", idOf(removed)), 0);
    // Zero covers both aliases: KEPTV went by destroyId, GONEV by destroyBVAlias, which also took
    // its relation row.
    EXPECT_EQ(count("bvalias"), 0);
    EXPECT_EQ(count("rztstrings", "WHERE rztid = '" + idOf(removed) + "'"), 0) << "the description goes too";
    DIRId unknown = idFrom("9999999999");
    // With 0 an id that has no row counts as success; with 1 the same id is reported as not found.
    EXPECT_EQ(BVAlias::destroyId(unknown, 0), 0);
    const ZQRC rc = BVAlias::destroyId(unknown, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetComment()), "BVAlias::destroyId");
}

TEST_F(BVAliasObject, WithoutTheLockTheEntriesGiveNoText) {
    BVAlias alias;
    salesView(alias);
    withoutTheLock([&] {
        ZQRC rc;
        EXPECT_EQ(text(alias.sync_getCreateStmt(rc)), "");
        EXPECT_NE(rc, 0);
        EXPECT_EQ(text(rc.GetComment()), "BVAlias::sync_getCreateStmt - Acquire");
        ZQRC dropRc;
        EXPECT_EQ(text(alias.sync_getDropStmt(dropRc)), "");
        EXPECT_EQ(text(dropRc.GetComment()), "BVAlias::sync_getDropStmt - Acquire");
    });
    // The real semaphore is back, and the same alias object gives its text again after the failed
    // attempts.
    ZQRC rc;
    EXPECT_EQ(text(alias.sync_getDropStmt(rc)), "DROP VIEW SALESV");
    EXPECT_EQ(rc, 0);
}

}  // namespace
