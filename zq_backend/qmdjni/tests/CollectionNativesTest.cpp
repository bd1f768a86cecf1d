// The natives of kvt_zq_qmd.QMDRelationCollectionBase, QMDRelationElement
// and QMDSearchCriteria in the real virtual machine beside a control
// database: an owning collection of a stored source's tables, whose
// elements and objects go stale with it while an id copy survives, an
// empty collection, the element's three constructors, and the criteria's
// null texts. And the sweep over the classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "DataResource.h"
#include "InformationResource.h"
#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDRelationCollectionBase.h"
#include "kvt_zq_qmd_QMDRelationElement.h"
#include "kvt_zq_qmd_QMDSearchCriteria.h"

namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Kind numbers as the natives take them, plain ints: kSourceKind goes to retrieve() for the
// source, kTableKind to the collection's constructor as the kind of its targets.
constexpr int kSourceKind = 4;
constexpr int kTableKind = 5;

// The helpers call the natives directly, with jenv and a wrapper object. flagsOf() tells a wrapper
// that owns its native object (1) from a borrowing one (0), and peerOf() gives its handle, 0 when
// there is none. Nothing here finalises wrappers at the end, so each test finalises its own, in an
// order that is often part of what it checks.
class QmdjniCollElems : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    // A stored source with two tables, committed; the source's id.
    std::string storeSourceWithTwoTables() {
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a string cannot do. A failed step is reported and the helper runs on.
        InformationResource source;
        EXPECT_EQ(source.setName("ZQJNI source"), 0);
        EXPECT_EQ(source.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        EXPECT_EQ(source.setSubdbType(IR_SDBTYPE_KYLAR), 0);
        EXPECT_EQ(source.create(1), 0);
        for (const char* name : {"ZQJNI.T1", "ZQJNI.T2"}) {
            // A fresh local object for each table, gone at the end of its round. What a test sees
            // later is read back through the collection, not through these objects.
            DataResource table;
            EXPECT_EQ(table.setName(name), 0);
            EXPECT_EQ(source.createDataResource(&table), 0);
        }
        EXPECT_EQ(db().connection().commit(), 0);
        // The id leaves as text because the source object itself ends with this function; the
        // tests load the source again by that id.
        return source.getDIRId().toString().toAscii();
    }
    jobject newCollection(jobject owner, jstring name, jboolean reverse, jint targetKind, jboolean single) {
        // The result of the constructor native is not checked here, since one test expects it to
        // make nothing. A caller that needs a live collection checks peerOf() itself.
        jobject c = allocWrapper("kvt_zq_qmd/QMDRelationCollectionBase");
        Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerInitialize(jenv, c, owner, name, reverse, targetKind, single);
        return c;
    }
    // The object's id; "" for a stale wrapper (no copy is made).
    std::string idOfObject(jobject object) {
        jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, object);
        if (!id) return "";
        // The text is taken before the id is finalised, because the id wrapper is of no use
        // afterwards.
        const std::string value = idText(id);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        return value;
    }
    // As idOfObject(), for an element. An element that merely has no object answers "XXXXXXXXXX",
    // so "" stands for a stale one.
    std::string idOfElement(jobject element) {
        jobject id = Java_kvt_1zq_1qmd_QMDRelationElement_getId(jenv, element);
        if (!id) return "";
        const std::string value = idText(id);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        return value;
    }
    // Leaves the id alive: the caller still has to finalise it.
    std::string idText(jobject id) { return text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id)); }
};

TEST_F(QmdjniCollElems, AnOwningCollectionFreesItsElementsAndObjectsButNotAnIdCopy) {
    const std::string sourceId = storeSourceWithTwoTables();
    jobject source = retrieve(sourceId, kSourceKind);
    ASSERT_NE(source, nullptr);
    jobject tables = newCollection(source, jstr("IR_TO_DR_Rel"), JNI_FALSE, kTableKind, JNI_FALSE);
    EXPECT_EQ(flagsOf(tables), 1);
    ASSERT_NE(peerOf(tables), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getRelationName(jenv, tables)), "IR_TO_DR_Rel");
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getReverseFlag(jenv, tables));
    jobject rc = newRc();
    // Two entries for the two stored tables. The same rc serves call after call, so its code has
    // to be read before the next call that takes it.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_entries(jenv, tables, rc), 2);
    EXPECT_EQ(codeOf(rc), 0);

    jobject first = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstElement(jenv, tables, rc);
    jobject second = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getNextElement(jenv, tables, rc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The third step of the walk, past two elements, gives null: that is how the end is told.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getNextElement(jenv, tables, rc), nullptr);
    EXPECT_EQ(flagsOf(first), 0);
    // Starting again from the front may give another Java wrapper, so the handles are compared and
    // not the references.
    jobject again = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstElement(jenv, tables, rc);
    EXPECT_EQ(peerOf(again), peerOf(first)) << "one handle per element";
    jobject id = Java_kvt_1zq_1qmd_QMDRelationElement_getId(jenv, first);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(flagsOf(id), 1);
    // Kept as text now, to compare with the id copy once the collection is gone.
    const std::string firstId = idText(id);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_containsId(jenv, tables, id, rc));
    EXPECT_EQ(peerOf(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getElement(jenv, tables, id)), peerOf(first));

    jobject t1 = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstBase(jenv, tables, rc);
    jobject t2 = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getNextBase(jenv, tables, rc);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(flagsOf(t1), 0);
    // The walk over the objects and the walk over the elements must name the same two tables. The
    // order in which the tables come is left open.
    EXPECT_THAT((std::vector<std::string>{idOfObject(t1), idOfObject(t2)}),
                UnorderedElementsAre(idOfElement(first), idOfElement(second)));
    jobject value = Java_kvt_1zq_1qmd_QMDRelationElement_getValue(jenv, first, rc);
    // Asking the first element for its value gives the very object that getFirstBase() gave, not a
    // second load of the same table.
    EXPECT_EQ(peerOf(value), peerOf(t1));

    // The collection goes first, while the wrappers of its elements, its tables and the id copy
    // are still held, so that each of them can be asked afterwards.
    Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerFinalize(jenv, tables);
    EXPECT_EQ(peerOf(tables), 0);
    // What it handed out went with it: their handles are stale.
    for (jobject element : {first, second})
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationElement_getId(jenv, element), nullptr);
    // getValue() has an rc to fill, so here the stale handle shows as a code as well as a null;
    // getId() has only the null.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationElement_getValue(jenv, second, rc), nullptr);
    EXPECT_EQ(codeOf(rc), 3106);
    for (jobject table : {t1, t2}) EXPECT_EQ(idOfObject(table), "");
    EXPECT_EQ(idText(id), firstId) << "the copy is the wrapper's own";
    Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerFinalize(jenv, tables);  // a second time: nothing
    // The id copy was never the collection's, so the test has to free it.
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, source);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniCollElems, AnEmptyCollectionANullNameAndANullTarget) {
    const std::string sourceId = storeSourceWithTwoTables();
    jobject source = retrieve(sourceId, kSourceKind);
    jobject rc = newRc();
    // No stored relation has this name. The reverse flag is set here, where the test above had it
    // clear, so both answers of getReverseFlag() are seen.
    jobject none = newCollection(source, jstr("ZQJNI_NO_SUCH_REL"), JNI_TRUE, kTableKind, JNI_FALSE);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getReverseFlag(jenv, none));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstBase(jenv, none, rc), nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_entries(jenv, none, rc), 0);
    // Finding nothing is no error: the code stays 0 and only the null object and the count of 0
    // tell.
    EXPECT_EQ(codeOf(rc), 0);
    // A null name does not refuse the constructor: the collection is made, its name reads back as
    // "" and it has no entries.
    jobject unnamed = newCollection(source, nullptr, JNI_FALSE, kTableKind, JNI_TRUE);
    ASSERT_NE(peerOf(unnamed), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getRelationName(jenv, unnamed)), "");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_entries(jenv, unnamed, rc), 0);
    // A null target: the adds find no id (3103), the destroys nothing to remove.
    const struct {
        jobject (*add)(JNIEnv*, jobject, jobject, jboolean);
    } adds[] = {{&Java_kvt_1zq_1qmd_QMDRelationCollectionBase_add},
                {&Java_kvt_1zq_1qmd_QMDRelationCollectionBase_addDB},
                {&Java_kvt_1zq_1qmd_QMDRelationCollectionBase_addLocal}};
    for (const auto& a : adds) EXPECT_EQ(resultCode(a.add(jenv, none, nullptr, JNI_TRUE)), 3103);
    for (auto destroy : {&Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroy,
                         &Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroyDB,
                         &Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroyLocal})
        EXPECT_EQ(resultCode(destroy(jenv, none, nullptr)), 0);
    // Still empty: the refused adds left nothing behind in the collection.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationCollectionBase_entries(jenv, none, rc), 0);
    for (jobject c : {none, unnamed}) Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerFinalize(jenv, c);
    // A collection without a live owner is not made.
    jobject orphan = newCollection(aliasAs("kvt_zq_qmd/QMDDIRBase", rc), jstr("IR_TO_DR_Rel"), JNI_FALSE, 5, JNI_FALSE);
    EXPECT_EQ(peerOf(orphan), 0);
    // The flag is 1 although there is no native object, so the flag alone does not prove that a
    // wrapper holds one; peerOf() has to be asked too.
    EXPECT_EQ(flagsOf(orphan), 1);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, source);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniCollElems, TheElementsThreeConstructors) {
    const std::string sourceId = storeSourceWithTwoTables();
    jobject source = retrieve(sourceId, kSourceKind);
    jobject tables = newCollection(source, jstr("IR_TO_DR_Rel"), JNI_FALSE, kTableKind, JNI_FALSE);
    jobject rc = newRc();
    jobject listed = Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstElement(jenv, tables, rc);
    jobject listedId = Java_kvt_1zq_1qmd_QMDRelationElement_getId(jenv, listed);

    // The two underscores at the end are JNI's mangling for an overload without arguments. The
    // longer names below carry their argument types after them, with _1 for an underscore and _2
    // for the semicolon that ends a class name.
    jobject bare = owner("kvt_zq_qmd/QMDRelationElement", &Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__);
    EXPECT_EQ(flagsOf(bare), 1);
    jobject bareId = Java_kvt_1zq_1qmd_QMDRelationElement_getId(jenv, bare);
    // The id text of an element that was given no object.
    EXPECT_EQ(idText(bareId), "XXXXXXXXXX");

    jobject byId = allocWrapper("kvt_zq_qmd/QMDRelationElement");
    Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRId_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
        jenv, byId, listedId, tables);
    EXPECT_EQ(flagsOf(byId), 1);
    // This element knows only an id, so its object is loaded on demand; the collection supplies
    // the kind to load it as.
    jobject loaded = Java_kvt_1zq_1qmd_QMDRelationElement_getValue(jenv, byId, rc);
    ASSERT_NE(loaded, nullptr) << codeOf(rc);
    EXPECT_EQ(idOfObject(loaded), idText(listedId));

    jobject byTarget = allocWrapper("kvt_zq_qmd/QMDRelationElement");
    // Made from an object and without a collection: getValue() then needs no load and gives the
    // linked source itself, under the same handle.
    Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRBase_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
        jenv, byTarget, source, nullptr);
    EXPECT_NE(peerOf(byTarget), 0);
    EXPECT_EQ(peerOf(Java_kvt_1zq_1qmd_QMDRelationElement_getValue(jenv, byTarget, rc)), peerOf(source));
    jobject neither = allocWrapper("kvt_zq_qmd/QMDRelationElement");
    // With both arguments null the object form still makes an element, unlike the id form below.
    Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRBase_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
        jenv, neither, nullptr, nullptr);
    EXPECT_NE(peerOf(neither), 0);
    EXPECT_EQ(idOfElement(neither), "XXXXXXXXXX");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDRelationElement_getValue(jenv, neither, rc), nullptr);
    EXPECT_EQ(codeOf(rc), 3106) << "no collection: no kind to load as";
    // Has no expectation of its own: the call just has to come back from an element with neither
    // object nor collection.
    Java_kvt_1zq_1qmd_QMDRelationElement_setSymmetricNull(jenv, neither);
    // The id form takes no null.
    jobject refused = allocWrapper("kvt_zq_qmd/QMDRelationElement");
    // The id passed is a good one, so the null collection alone is the reason for the refusal.
    Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRId_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
        jenv, refused, listedId, nullptr);
    EXPECT_EQ(peerOf(refused), 0);

    // The element loaded its object and frees it; the linked one is not its own.
    for (jobject e : {bare, byId, byTarget, neither}) Java_kvt_1zq_1qmd_QMDRelationElement_peerFinalize(jenv, e);
    EXPECT_EQ(idOfObject(loaded), "");
    EXPECT_EQ(idOfObject(source), sourceId);
    for (jobject id : {listedId, bareId}) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
    Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerFinalize(jenv, tables);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, source);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniCollElems, NullCriteriaTextsAreEmpty) {
    jobject criteria = owner("kvt_zq_qmd/QMDSearchCriteria", &Java_kvt_1zq_1qmd_QMDSearchCriteria_peerInitialize);
    // Each setter with its getter, so that the three texts go through the same four steps.
    const struct {
        jobject (*set)(JNIEnv*, jobject, jstring);
        jstring (*get)(JNIEnv*, jobject);
    } fields[] = {
        {&Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName, &Java_kvt_1zq_1qmd_QMDSearchCriteria_getAttributeName},
        {&Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp, &Java_kvt_1zq_1qmd_QMDSearchCriteria_getOperatorExp},
        {&Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue,
         &Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue},
    };
    for (const auto& f : fields) {
        // A real text goes in first. Without it, the "" read after the null could just be the
        // initial value and would not show that null clears the field.
        EXPECT_EQ(resultCode(f.set(jenv, criteria, jstr("set"))), 0);
        EXPECT_EQ(text(f.get(jenv, criteria)), "set");
        EXPECT_EQ(resultCode(f.set(jenv, criteria, nullptr)), 0);
        EXPECT_EQ(text(f.get(jenv, criteria)), "");
    }
    Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, criteria);
}

TEST_F(QmdjniCollElems, Sweep) {
    // The sweep must have nothing to report. getId is named under copies because the id it returns
    // is owned by its wrapper, as the first test shows with flag 1.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDRelationCollectionBase", "kvt_zq_qmd.QMDRelationElement",
                                                "kvt_zq_qmd.QMDSearchCriteria"},
                                         {.copies = {"getId"}}),
                IsEmpty());
}

}  // namespace
