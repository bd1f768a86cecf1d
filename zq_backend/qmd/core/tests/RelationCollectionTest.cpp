// Relation collections over RELATIONSHIP with the test classes: a symmetric
// relation whose target side is single-target (BV_TO_AgentSite: a site has
// many steps, a step one site), a self relation (BV_POSTCASCADE_TO_BV) and a
// relation without a collection on the other side (TEST_ONE_SIDED).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "QmdDatabase.h"
#include "Savepoint.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "qmdfailure.h"
#include "relationrows.h"
#include "sqlerrors.h"

namespace {

// Links stored test objects through their relation collections and checks the result twice: in the
// RELATIONSHIP rows, read by a cursor of the fixture's own, and in the elements the collections
// hold in memory. The fixture's name map joins the two views, turning the ids in the rows back
// into the names given at store time. To see what a load does, a test usually retrieves a second
// object with the same id, whose collections start without the first object's links. The last test
// changes rows by plain SQL to tell kept reads from fresh ones.
std::string text(const ZQSTRING& s) { return s.toAscii(); }
std::string text(const DIRId& id) { return id.toString().toAscii(); }

// Gives a test a database and a map from id to name. An object has to go through store() before
// rows() can name it; an id missing from the map appears with an empty name.
class RelationCollectionTest : public ::testing::Test {
protected:
    // A stored object, known to rows() by its name.
    template <class T>
    void store(T& object, const char* name) {
        ASSERT_EQ(object.setName(name), 0);
        ASSERT_EQ(object.create(), 0);
        // The id is read after create(), because an object that has not been stored has no id to
        // serve as a key.
        names[text(object.getDIRId())] = name;
    }
    // The rows of a relation as "source>target" by name.
    std::set<std::string> rows(const char* relation) {
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        // Room for an id of ten characters and its terminating null.
        char source[11] = {}, target[11] = {};
        SQLLEN si = 0, ti = 0;
        EXPECT_EQ(cursor.prepare("SELECT source_rztid, target_rztid FROM " + db.table("RELATIONSHIP") +
                                 " WHERE relation_name = '" + relation + "'"),
                  0);
        EXPECT_EQ(cursor.bindCol(1, SQL_C_CHAR, source, sizeof source, &si), 0);
        EXPECT_EQ(cursor.bindCol(2, SQL_C_CHAR, target, sizeof target, &ti), 0);
        // A set, so the order in which the database returns the rows does not matter to the tests.
        std::set<std::string> found;
        ZQRC rc;
        while (cursor.fetch(rc) == 1) found.insert(names[source] + ">" + names[target]);
        return found;
    }
    template <class T>
    std::set<std::string> members(RelationCollection<T>& c) {
        std::set<std::string> found;
        ZQRC rc;
        // A null pointer ends the walk both after the last member and when a related object can't
        // be loaded. Only rc tells the two apart, hence the check after the loop.
        for (T* o = c.getFirst(rc); o; o = c.getNext(rc)) found.insert(text(o->getName()));
        EXPECT_EQ(rc, 0);
        return found;
    }

    qmdtest::QmdDatabase db;
    // Id text to the name given in store(); filled there and read by rows().
    std::map<std::string, std::string> names;
};

using Relation = RelationCollectionTest;

TEST_F(Relation, AnEmptyRelationHasNoEntriesAndIsLoaded) {
    TestSite site;
    store(site, "site");
    // Starts at 5 so that the zero expected below proves that entries() sets the code and does not
    // just leave it alone.
    ZQRC rc(5);
    EXPECT_EQ(site.steps.entries(rc), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(rc.GetComment()), "RelationCollectionBase::entries");
    EXPECT_EQ(site.steps.getFirstBase(rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(site.steps.getState(), RelationCollectionBase::Loaded);
}

TEST_F(Relation, LinksAreStoredOnTheOwnersSideAndLoadLazilyWithTheirSymmetricSide) {
    TestSite site;
    TestStep a, b;
    store(site, "site");
    store(a, "a");
    store(b, "b");
    // One link is made from the site and one from the step, yet both rows must have the site as
    // source: the relation fixes the direction, not the object that adds the link.
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    ASSERT_EQ(b.agentSite.addDB(&site, 0), 0);  // from the target side
    EXPECT_EQ(rows("BV_TO_AgentSite"), (std::set<std::string>{"site>a", "site>b"}));
    // Both ends in memory.
    EXPECT_NE(a.agentSite.getElement(site.getDIRId()), nullptr);
    EXPECT_NE(site.steps.getElement(b.getDIRId()), nullptr);

    // A fresh site loads its steps on first access; each loaded step points back at it.
    TestSite reader;
    DIRId id = site.getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    ZQRC rc;
    std::set<std::string> loaded;
    for (TestStep* s = reader.steps.getFirst(rc); s; s = reader.steps.getNext(rc)) {
        loaded.insert(text(s->getName()));
        RelationElement* back = s->agentSite.getElement(reader.getDIRId());
        ASSERT_NE(back, nullptr);
        // The back link yields the reader itself, not another copy of the site loaded by id.
        EXPECT_EQ(back->getValue(rc), &reader);
        // The step's side gained this element from the reader's load without a load of its own, so
        // its state is Changed and not Loaded.
        EXPECT_EQ(s->agentSite.getState(), RelationCollectionBase::Changed);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(loaded, (std::set<std::string>{"a", "b"}));
}

// No object has no id to link, and nothing to unlink: the collection and
// its rows stay as they were.
TEST_F(Relation, ANullTargetIsRefusedByTheAddsAndIgnoredByTheDestroys) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    // The three adds differ in how far they reach: one side in memory, both sides in memory, or
    // the rows as well. Each refuses null with the same code, and the single link made above must
    // survive all six calls.
    for (ZQRC rc : {site.steps.addLocal(nullptr, 0), site.steps.add(nullptr, 0), site.steps.addDB(nullptr, 0)})
        EXPECT_EQ(rc, qmd::kUnsetTarget);
    for (ZQRC rc : {site.steps.destroyLocal(nullptr), site.steps.destroy(nullptr), site.steps.destroyDB(nullptr)})
        EXPECT_EQ(rc, 0);
    ZQRC rc;
    EXPECT_EQ(site.steps.entries(rc), 1);
    EXPECT_EQ(rows("BV_TO_AgentSite"), (std::set<std::string>{"site>a"}));
}

TEST_F(Relation, AddingATargetTwiceIsRefusedAndWritesNoSecondRow) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    // Fails with the relation's name as the first token, so a caller can tell which relation
    // refused the target.
    ZQRC rc = site.steps.addDB(&a, 0);
    EXPECT_EQ(rc, qmd::kDuplicateTarget);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPREL");
    EXPECT_EQ(text(rc.token(0)), "BV_TO_AgentSite");
    EXPECT_EQ(rows("BV_TO_AgentSite").size(), 1u);
}

TEST_F(Relation, ASingleTargetSideKeepsOneLinkFromEitherEnd) {
    TestSite s1, s2, s3;
    TestStep step;
    store(s1, "s1");
    store(s2, "s2");
    store(s3, "s3");
    store(step, "step");
    // From the single-target side: the owner's old row goes.
    ASSERT_EQ(step.agentSite.addDB(&s1, 0), 0);
    // The second add replaces the first link and does not fail: s1>step goes and s2>step comes, in
    // the rows and in memory.
    ASSERT_EQ(step.agentSite.addDB(&s2, 0), 0);
    EXPECT_EQ(rows("BV_TO_AgentSite"), (std::set<std::string>{"s2>step"}));
    EXPECT_EQ(members(step.agentSite), (std::set<std::string>{"s2"}));
    // From the other side: the target's old row goes, so the step keeps one site.
    ASSERT_EQ(s3.steps.addDB(&step, 0), 0);
    EXPECT_EQ(rows("BV_TO_AgentSite"), (std::set<std::string>{"s3>step"}));
}

TEST_F(Relation, AnUnstoredTargetIsRefusedBeforeAnything) {
    TestSite site;
    store(site, "site");
    TestStep unstored;
    ZQRC rc = site.steps.addDB(&unstored, 0);
    EXPECT_EQ(rc, qmd::kUnsetTarget);
    // The ten X characters are how the id of an object that was never stored reads in the message.
    EXPECT_EQ(text(rc.GetSystemMessage()), "Invalid DIRId for Target - XXXXXXXXXX");
    EXPECT_EQ(site.steps.getState(), RelationCollectionBase::Unloaded);  // no load ran
    // The add that touches only this side in memory needs a stored target too, since elements are
    // found by id.
    rc = site.steps.addLocal(&unstored, 0);
    EXPECT_EQ(rc, qmd::kUnsetTarget);
    EXPECT_EQ(text(rc.token(0)), "BV_TO_AgentSite");
}

TEST_F(Relation, LinksMadeOnlyInMemoryGoAtTheNextLoad) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    // Links both sides in memory and writes no row.
    ASSERT_EQ(site.steps.add(&a, 0), 0);
    EXPECT_NE(site.steps.getElement(a.getDIRId()), nullptr);
    EXPECT_NE(a.agentSite.getElement(site.getDIRId()), nullptr);
    ZQRC rc;
    // Asks the rows: the load finds none for this link and drops the element that add() made. Zero
    // means not contained, and rc stays 0 because absence is no failure.
    EXPECT_EQ(site.steps.containsId(a.getDIRId(), rc), 0);
    EXPECT_EQ(rc, 0);
}

TEST_F(Relation, ARelatedObjectDeletedMeanwhileIsNotFoundAndTriedAgain) {
    TestSite site;
    TestStep a, b;
    store(site, "site");
    store(a, "a");
    store(b, "b");
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    ASSERT_EQ(site.steps.addDB(&b, 0), 0);
    // Deletes only the object's own row. The RELATIONSHIP row stays, so the reader still loads an
    // element for b but can't load the object behind it.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("BusinessView") + " WHERE rztid = '" +
                      b.getDIRId().toString() + "'"),
              0);
    TestSite reader;
    DIRId id = site.getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    ZQRC rc;
    DIRBase* first = reader.steps.getFirstBase(rc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text(first->getName()), "a");
    // Null here is not the end of the collection: rc says not found, while a walk that simply ends
    // leaves rc at 0.
    EXPECT_EQ(reader.steps.getNextBase(rc), nullptr);
    EXPECT_TRUE(DIRBase::isNotFound(rc));
    EXPECT_NE(text(rc.GetComment()).find("RelationCollectionBase::GetNextBase"), std::string::npos);
    EXPECT_NE(reader.steps.getElement(b.getDIRId()), nullptr);  // the element stays
}

TEST_F(Relation, ARelationWithoutASymmetricCollectionWorksOnOneSide) {
    TestStep step;
    TestSite site;
    store(step, "step");
    store(site, "site");
    // With no collection on the site to keep in step, only the step's side and the row change.
    ASSERT_EQ(step.oneSided.addDB(&site, 0), 0);
    EXPECT_EQ(rows("TEST_ONE_SIDED"), (std::set<std::string>{"step>site"}));
    TestStep reader;
    DIRId id = step.getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    EXPECT_EQ(members(reader.oneSided), (std::set<std::string>{"site"}));
    ASSERT_EQ(step.oneSided.destroyDB(&site), 0);
    EXPECT_TRUE(rows("TEST_ONE_SIDED").empty());
}

TEST_F(Relation, DestroyingALinkWithoutARowStillUnlinksBothSidesInMemory) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    ASSERT_EQ(site.steps.add(&a, 0), 0);
    // There is no row to delete, because add() made the link in memory alone; that counts as
    // success, and the unlinking of both sides goes on.
    EXPECT_EQ(site.steps.destroyDB(&a), 0);
    EXPECT_EQ(site.steps.getElement(a.getDIRId()), nullptr);
    EXPECT_EQ(a.agentSite.getElement(site.getDIRId()), nullptr);
}

TEST_F(Relation, DestroyingALoadedObjectDestroysItWithItsElement) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    TestSite reader;
    DIRId id = site.getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    ZQRC rc;
    // Taken before the first access to the reader's steps. Loading is lazy, so the count covers
    // the local step but not yet the copy that getFirst() creates.
    const unsigned live = DIRBase::getInstCounter(DIRBase::BusinessViewType);
    TestStep* loaded = reader.steps.getFirst(rc);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BusinessViewType), live + 1);
    // The element owns the object it loaded, so this call frees it as well. The pointer passed in
    // must not be used afterwards; the counter falling back to its earlier value shows the object
    // is gone.
    EXPECT_EQ(reader.steps.destroyDB(loaded), 0);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BusinessViewType), live);
    EXPECT_EQ(reader.steps.entries(rc), 0);
}

TEST_F(Relation, ASelfRelationIsSeenFromBothDirections) {
    TestStep first, second;
    store(first, "first");
    store(second, "second");
    ASSERT_EQ(first.postCascade.addDB(&second, 0), 0);
    ASSERT_EQ(second.postCascade.addDB(&first, 0), 0);
    EXPECT_EQ(rows("BV_POSTCASCADE_TO_BV"),
              (std::set<std::string>{"first>second", "second>first"}));
    TestStep reader;
    DIRId id = first.getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    // The two collections read different rows: postCascade takes those with this object as source
    // (first>second), postCascadeFrom those with it as target (second>first). Both give "second"
    // here, each from its own row.
    EXPECT_EQ(members(reader.postCascade), (std::set<std::string>{"second"}));
    EXPECT_EQ(members(reader.postCascadeFrom), (std::set<std::string>{"second"}));
    // The name has exactly 20 characters and is matched whole.
    EXPECT_EQ(reader.postCascade.getRelationName().size(), 20u);
    // The relation name alone is not enough to find a collection, since both sides of a self
    // relation share it. The second argument picks the side: 0 where the object is the source, 1
    // where it is the target.
    EXPECT_EQ(reader.getCollection("BV_POSTCASCADE_TO_BV", 1), &reader.postCascadeFrom);
    EXPECT_EQ(reader.getCollection("BV_TO_AgentSite", 0), nullptr);  // the site's direction
}

TEST_F(Relation, ANameMadeAtRunTimeIsTheSameRelationAsTheClassesLiteral) {
    TestSite site;
    TestStep step;
    store(site, "site");
    store(step, "step");
    ASSERT_EQ(step.agentSite.addDB(&site, 0), 0);
    // Joined at run time, so its characters lie elsewhere than the literal the classes use; the
    // lookups below succeed only if names are compared by their text.
    const ZQSTRING name = ZQSTRING("BV_TO_") + ZQSTRING("AgentSite");
    TestSite viewer;
    DIRId id = site.getDIRId();
    ASSERT_EQ(viewer.retrieveId(id), 0);
    // A second collection for the same owner, relation and side as viewer.steps. It is declared
    // after the viewer and so ends before its owner does.
    RelationCollection<TestStep> byText(&viewer, name, 0, DIRBase::BusinessViewType, 0);
    EXPECT_EQ(members(byText), (std::set<std::string>{"step"}));
    EXPECT_EQ(byText.getRelationName(), name);
    // With two collections matching, the lookup returns the one that registered first, here the
    // class's own member.
    EXPECT_EQ(viewer.getCollection(name, 0), &viewer.steps);  // registered first
    EXPECT_EQ(step.getCollection(name, 1), &step.agentSite);
}

TEST_F(Relation, DestroyRelationsDeletesTheRowsOfEveryCollection) {
    TestSite site;
    TestStep step, next;
    store(site, "site");
    store(step, "step");
    store(next, "next");
    ASSERT_EQ(step.agentSite.addDB(&site, 0), 0);
    ASSERT_EQ(step.postCascade.addDB(&next, 0), 0);
    // Three rows now exist: site>step, step>next and next>step. The step is an end of each and has
    // a collection for each of those sides, so destroying its relations must bring the table down
    // to zero rows.
    ASSERT_EQ(next.postCascade.addDB(&step, 0), 0);
    DIRId id = step.getDIRId();
    ASSERT_EQ(step.destroyRelations(id), 0);
    // Rows with the step on the collections' own sides are gone; the others stay.
    EXPECT_TRUE(rows("BV_TO_AgentSite").empty());
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("RELATIONSHIP")), 0);
    // No rows at all: success.
    EXPECT_EQ(step.agentSite.destroyDBAll(id), 0);
    // An object without collections runs no statement.
    class Bare : public DIRBase {} bare;
    // The counter is shared by all cursors, so the test compares it before and after the call and
    // does not expect a fixed number.
    const unsigned before = ZQOdbcCursor::executeCount.load();
    EXPECT_EQ(bare.destroyRelations(id), 0);
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);
}

TEST_F(Relation, OwnersAndRelatedObjectsGoAwayInAnyOrder) {
    TestSite site;
    TestStep a;
    store(site, "site");
    store(a, "a");
    ASSERT_EQ(site.steps.addDB(&a, 0), 0);
    ZQRC rc;
    {
        // Loaded steps point back at a reader that goes first.
        auto* reader = new TestSite;
        // On the heap, so that the test decides when the owner ends relative to the steps it
        // loaded.
        DIRId id = site.getDIRId();
        ASSERT_EQ(reader->retrieveId(id), 0);
        ASSERT_NE(reader->steps.getFirst(rc), nullptr);
        // Unloading while the owner lives frees the loaded steps, whose back links still point at
        // it. The second load then leaves new steps in place for the delete, which covers the
        // other order.
        reader->steps.unload();
        ASSERT_NE(reader->steps.getFirst(rc), nullptr);
        delete reader;
    }
    {
        // A step linked in memory outlives the site it was linked to: its
        // link forgets the site and loads the site again when asked.
        auto* other = new TestSite;
        // A second object for a site that is already in memory, so the link made below points at
        // this copy and not at the local site.
        DIRId id = site.getDIRId();
        ASSERT_EQ(other->retrieveId(id), 0);
        ASSERT_EQ(other->steps.add(&a, 0), 0);
        delete other;
        RelationElement* link = a.agentSite.getElement(site.getDIRId());
        ASSERT_NE(link, nullptr);
        // The element kept the id when its object went, which is enough to load the site anew. The
        // loaded object belongs to the element, so the test does not free it.
        DIRBase* again = link->getValue(rc);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(text(again->getName()), "site");
    }
}

}  // namespace

// An element made from no object, or outside any collection, is usable and
// freed without reaching for what it lacks.
TEST(RelationElementAlone, NoTargetOrNoCollectionIsNoFault) {
    // The cast selects the constructor that takes an object, not the one that takes an id.
    RelationElement none(static_cast<DIRBase*>(nullptr), nullptr);
    EXPECT_TRUE(none.getId() == DIRId());
    ZQRC rc;
    // With neither an object nor a usable id there is nothing to load, so the failure is reported
    // in rc beside the null.
    EXPECT_EQ(none.getValue(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.GetMethodName()), "RelationElement::getValue");
    none.setSymmetricNull();

    // Declared outside the block so that it outlives the element and can still be asked for its id
    // afterwards.
    DIRBase target;
    {
        RelationElement linked(&target, nullptr);
        ZQRC kept;
        EXPECT_EQ(linked.getValue(kept), &target);
        EXPECT_EQ(kept, 0);
        linked.setSymmetricNull();
    }  // the linked object is not the element's: it stays
    EXPECT_TRUE(target.getDIRId() == DIRId());
}

// While a kept-reads scope is open, a collection loaded once answers its
// later loads from memory; each change that this process makes to link rows
// or to the collection, a rollback, or the scope's end makes the next load
// read again. A row written behind the process's back (here by plain SQL,
// as another program would) shows only then.
TEST_F(Relation, KeptReadsAreReadAgainAfterEveryChangeThisProcessMakes) {
    using Scope = std::optional<RelationCollectionBase::KeptReads>;
    // One change made while a scope is open, and whether the next load must see the row written by
    // plain SQL. The scope is passed as an optional so that a case can end it early.
    struct Case {
        const char* what;
        std::function<void(TestSite& site, TestStep& a, Scope& scope)> change;
        bool readAgain;
    };
    // Captured by reference in the cases and raised before each one runs, so the names they build
    // differ from case to case.
    int n = 0;
    const std::string other = "other";
    const Case cases[] = {
        {"nothing happens", [](TestSite&, TestStep&, Scope&) {}, false},
        {"the scope ends", [](TestSite&, TestStep&, Scope& scope) { scope.reset(); }, true},
        {"a link is written through another collection",
         [&](TestSite&, TestStep&, Scope&) {
             // The write goes through a different site that shares nothing with the one under test
             // but the relation. It still has to end the kept read, so keeping is not tracked per
             // owner.
             TestSite site2;
             TestStep c;
             store(site2, (other + std::to_string(n) + "s").c_str());
             store(c, (other + std::to_string(n) + "c").c_str());
             ASSERT_EQ(site2.steps.addDB(&c, 0), 0);
         },
         true},
        {"link rows are written in bulk",
         [&](TestSite&, TestStep& a, Scope&) {
             TestStep c;
             store(c, (other + std::to_string(n) + "b").c_str());
             // Uses another relation than the kept collection and goes through no collection at
             // all; the bulk insert itself must make later loads read again.
             const RELACols_t row("BV_POSTCASCADE_TO_BV", c.getDIRId(), a.getDIRId());
             ASSERT_EQ(qmd::insertRelationRows(db.connection(), std::span(&row, 1)), 0);
         },
         true},
        {"a savepoint is rolled back",
         [&](TestSite&, TestStep&, Scope&) {
             // Nothing is written inside the savepoint: the rollback alone is enough to force the
             // next read.
             Savepoint unit(db.connection());
             ASSERT_EQ(unit.start(), 0);
             ASSERT_EQ(unit.rollback(), 0);
         },
         true},
        {"the collection loses an element in memory",
         [](TestSite& site, TestStep& a, Scope&) { ASSERT_EQ(site.steps.destroyLocal(&a), 0); }, true},
        {"a thread without the scope loads it",
         [](TestSite& site, TestStep&, Scope&) {
             // A value no count can have, so a thread that never got as far as entries() can't
             // pass for one that read the rows.
             int seen = -1;
             std::thread([&] {
                 ZQRC rc;
                 // The scope holds for the thread that opened it. This one has none, so it reads
                 // both rows, a and b, into the same collection, and the first thread must then
                 // see both too.
                 seen = site.steps.entries(rc);
             }).join();
             EXPECT_EQ(seen, 2) << "that thread reads the rows";
         },
         true},
    };
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n);
        TestSite site;
        TestStep a, b;
        store(site, ("site" + tag).c_str());
        store(a, ("a" + tag).c_str());
        store(b, ("b" + tag).c_str());
        ASSERT_EQ(site.steps.addDB(&a, 0), 0);
        // Opened after the link is stored, because addDB() is itself a change that would make the
        // next load read again.
        Scope scope(std::in_place);
        ZQRC rc;
        // This load is the one the scope keeps; it sees the single row for a.
        ASSERT_EQ(site.steps.entries(rc), 1);
        const std::string row = " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_AgentSite', '" +
                                text(site.getDIRId()) + "', '" + text(b.getDIRId()) + "')";
        // Plain SQL bypasses the collections, so nothing marks the kept read as out of date and
        // the next entries() still answers 1 with two rows in the table.
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("RELATIONSHIP") + ZQSTRING(row)), 0);
        EXPECT_EQ(site.steps.entries(rc), 1) << "kept";
        c.change(site, a, scope);
        // The rows hold a and b in every case. Even after a was removed in memory it comes back,
        // because destroyLocal() leaves its row and the next load reads it.
        const std::set<std::string> expected =
            c.readAgain ? std::set<std::string>{"a" + tag, "b" + tag} : std::set<std::string>{"a" + tag};
        EXPECT_EQ(members(site.steps), expected);
        // Does nothing if the case already ended the scope; otherwise even the case that changed
        // nothing must now read both rows.
        scope.reset();
        EXPECT_EQ(members(site.steps), (std::set<std::string>{"a" + tag, "b" + tag})) << "after the scope";
    }
}
