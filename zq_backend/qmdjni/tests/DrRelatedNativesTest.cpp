// What hangs off a kvt_zq_qmd.QMDDataResource, in the real virtual machine
// beside a control database: its columns made from a Vector and borrowed
// back, the related Vectors and objects of a stored table and of one never
// stored, its keys, the CREATE and ALTER statements with their long-text
// rules, its correlation names in a step appended to the caller's Vectors,
// and the warehouse's defined names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "BusinessView.h"
#include "DIRBase.h"
#include "PrimaryKey.h"
#include "drnatives.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;
using Names = std::vector<std::string>;

constexpr auto setCorrelation = &DR(setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2);
// Takes one more argument than setCorrelation, the QMDDIRId of the name to change, so it renames
// an existing correlation name where setCorrelation adds one.
constexpr auto renameCorrelation =
    &DR(setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2Lkvt_1zq_1qmd_QMDDIRId_2);

// Holds one stored table and one stored step. The wrappers it owns are listed or kept in a field
// for TearDown; borrowed wrappers and the alias step are left out of that, as their objects belong
// to something else.
class QmdjniDrNativesRelated : public qmdjnitest::DrFixture {
protected:
    void SetUp() override {
        DrFixture::SetUp();
        if (HasFatalFailure()) return;
        stored = qmdjnitest::storeTableAndStep(db());
        table = loaded(stored.table);
        // stepOwner is kept in a field because TearDown has to finalise it. step is a second
        // wrapper over the same object under the class the natives expect, and the assertion keeps
        // it from being made over null.
        stepOwner = retrieve(stored.step, DIRBase::BusinessViewType);
        ASSERT_NE(stepOwner, nullptr);
        step = aliasAs("kvt_zq_qmd/QMDBusinessView", stepOwner);
    }
    void TearDown() override {
        if (stepOwner) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, stepOwner);
        for (jobject c : columns) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
        DrFixture::TearDown();
    }

    // A column ready to store, owned by the test.
    jobject column(const char* name, int seqNo) {
        jobject c = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
        columns.push_back(c);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(jenv, c, jstr("CHAR"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setPrecDigits(jenv, c, 10)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setColLength(jenv, c, 10)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIsText(jenv, c, JNI_TRUE)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(jenv, c, seqNo)), 0);
        return c;
    }
    // The column names of a Vector of QMDAttribute, each element borrowed.
    Names columnNames(jobject vector) {
        Names names;
        for (int i = 0; i < sizeOf(vector); ++i) {
            jobject c = elementAt(vector, i);
            // Flag 0 marks a wrapper that does not own its peer: the column belongs to the table,
            // so the test need not finalise it.
            EXPECT_EQ(flagsOf(c), 0) << "borrowed";
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, c)));
        }
        return names;
    }
    Names texts(jobject vector) {
        Names out;
        for (const std::u16string& s : textsOf(vector)) out.push_back(ZQSTRING(s).toAscii());
        return out;
    }
    std::vector<std::string> idTexts(jobject vector) {
        std::vector<std::string> ids;
        for (int i = 0; i < sizeOf(vector); ++i) {
            jobject id = elementAt(vector, i);
            // Flag 1 means the wrapper owns its peer, so whoever gets this Vector has to finalise
            // its elements.
            EXPECT_EQ(flagsOf(id), 1) << "an owning copy";
            ids.push_back(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id)));
        }
        return ids;
    }

    qmdjnitest::StoredObjects stored;
    jobject table = nullptr, stepOwner = nullptr, step = nullptr;
    std::vector<jobject> columns;
};

// Stored: an empty Vector (or no object) with rc 0; never stored: null and 3104.
TEST_F(QmdjniDrNativesRelated, RelatedObjectsOfAStoredTableAndOfOneNeverStored) {
    using Related = jobject (*)(JNIEnv*, jobject, jobject);
    // The five getters share one signature, with the result code passed back through the third
    // argument. The vector field tells the lists, which are empty without entries, from the single
    // object, which is null then.
    const struct {
        const char* name;
        Related get;
        bool vector;
    } cases[] = {
        {"getAttributeList", &DR(getAttributeList), true},
        {"getBusinessViewInputList", &DR(getBusinessViewInputList), true},
        {"getBusinessViewOutputList", &DR(getBusinessViewOutputList), true},
        {"getStarSchemaList", &DR(getStarSchemaList), true},
        {"getBusinessViewOutput", &DR(getBusinessViewOutput), false},
    };
    jobject fresh = newTable();
    for (const auto& c : cases) {
        jobject rc = newRc();
        // The code is checked before the second call because both calls write to the same rc. A
        // null with code 0 means no related object, a null with 3104 that the table was never
        // stored.
        jobject got = c.get(jenv, table, rc);
        EXPECT_EQ(codeOf(rc), 0) << c.name;
        if (c.vector) EXPECT_EQ(sizeOf(got), 0) << c.name << ": an empty Vector";
        else EXPECT_EQ(got, nullptr) << c.name;
        EXPECT_EQ(c.get(jenv, fresh, rc), nullptr) << c.name;
        EXPECT_EQ(codeOf(rc), qmd::kNotStored) << c.name;
    }
    jobject rc = newRc();
    jobject owner = DR(getInformationResource)(jenv, table, rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(flagsOf(owner), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, owner)), "ZQJNI source");
    EXPECT_EQ(DR(getInformationResource)(jenv, fresh, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);
    EXPECT_EQ(DR(getHighestStatus)(jenv, table, rc), 1) << "Development";
}

TEST_F(QmdjniDrNativesRelated, ColumnsMadeFromAVectorAndBorrowedBack) {
    EXPECT_EQ(resultCode(DR(createAttributes)(jenv, table, vectorOf({}))), 0) << "an empty list";
    EXPECT_EQ(resultCode(DR(createAttributes)(jenv, table, nullptr)), 0) << "null: an empty list";
    EXPECT_EQ(DR(getAttributeCount)(jenv, table), 0);
    // B has sequence number 2 and goes into the Vector first, A has 1 and goes second, so the
    // stored order and the sorted order disagree.
    jobject b = column("B", 2);
    jobject a = column("A", 1);
    // An element that is no live column refuses the whole call.
    EXPECT_EQ(resultCode(DR(createAttributes)(jenv, table, vectorOf({a, newTable()}))), qmd::kNullObject);
    // In both refused calls the valid column a comes first. The count of 0 after them shows that
    // the elements are checked as a whole before one is stored.
    EXPECT_EQ(resultCode(DR(createAttributes)(jenv, table, vectorOf({a, nullptr}))), qmd::kNullObject);
    EXPECT_EQ(DR(getAttributeCount)(jenv, table), 0) << "nothing stored";
    ASSERT_EQ(resultCode(DR(createAttributes)(jenv, table, vectorOf({b, a}))), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    EXPECT_EQ(DR(getAttributeCount)(jenv, table), 2);

    // A newly loaded object has to read its columns back, whereas table might answer from what it
    // was handed.
    jobject again = loaded(stored.table);
    jobject rc = newRc();
    jobject list = DR(getAttributeList)(jenv, again, rc);
    Names names = columnNames(list);
    // The plain list promises no order, so its names are sorted here. The sorted list is compared
    // as it comes.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"A", "B"}));
    EXPECT_EQ(columnNames(DR(getSortedAttributeList)(jenv, again, rc)), (Names{"A", "B"})) << "by sequence number";
    EXPECT_EQ(codeOf(rc), 0);
    // Finalising the borrowed wrappers leaves the columns alive.
    for (int i = 0; i < sizeOf(list); ++i) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, elementAt(list, i));
    names = columnNames(DR(getAttributeList)(jenv, again, rc));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"A", "B"}));
    EXPECT_THAT(columnNames(DR(getSortedAttributeList)(jenv, newTable(), rc)), IsEmpty());

    EXPECT_EQ(resultCode(DR(destroyAttributes)(jenv, again)), 0);
    EXPECT_EQ(DR(getAttributeCount)(jenv, again), 0);
}

TEST_F(QmdjniDrNativesRelated, TheKeysOfATableWithoutAndWithAPrimaryKey) {
    jobject rc = newRc();
    EXPECT_EQ(DR(getPrimaryKey)(jenv, table, rc), nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(sizeOf(DR(getForeignKeyList)(jenv, table)), 0);
    EXPECT_EQ(resultCode(DR(destroyPrimaryKey)(jenv, table)), 0) << "no key: success";
    EXPECT_EQ(resultCode(DR(createPrimaryKey)(jenv, table, nullptr)), qmd::kNullObject) << "the library's answer";
    EXPECT_EQ(resultCode(DR(destroyForeignKey)(jenv, table, nullptr)), qmd::kNullObject);

    // With a key: a borrowed QMDPrimaryKey of the table's own.
    DataResource keyed;
    // The key is made through a second object over the same row and committed, and the wrapper is
    // then loaded anew so that it reads the key.
    DIRId id{ZQSTRING(stored.table)};
    ASSERT_EQ(keyed.retrieveId(id), 0);
    PrimaryKey key;
    ASSERT_EQ(key.setName("K"), 0);
    ASSERT_EQ(keyed.createPrimaryKey(&key), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    jobject again = loaded(stored.table);
    jobject got = DR(getPrimaryKey)(jenv, again, rc);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_TRUE(jenv->IsInstanceOf(got, findClass("kvt_zq_qmd/QMDPrimaryKey")));
    EXPECT_EQ(flagsOf(got), 0);
    // Two calls may give two wrappers; what must agree is the peer, the key object that the table
    // itself holds.
    EXPECT_EQ(peerOf(DR(getPrimaryKey)(jenv, again, rc)), peerOf(got)) << "the same object";
    EXPECT_EQ(resultCode(DR(destroyPrimaryKey)(jenv, again)), 0);
}

TEST_F(QmdjniDrNativesRelated, TheCreateStatementWithAndWithoutGeneration) {
    // Generation has to be off for a text set by hand to come back; with it on, getCreateStmt
    // builds the statement itself, as the end of this test shows.
    ASSERT_EQ(resultCode(DR(setAutoGenCreateStmt)(jenv, table, JNI_FALSE)), 0);
    DR(setCreateStmt)(jenv, table, jstr("CREATE TABLE ZQJNI.T1 (X INTEGER)"));
    jobject rc = newRc();
    EXPECT_EQ(text(DR(getCreateStmt)(jenv, table, rc)), "CREATE TABLE ZQJNI.T1 (X INTEGER)");
    EXPECT_EQ(codeOf(rc), 0);
    // Setting an empty text does not erase a statement: the earlier text stays, and null counts as
    // empty.
    DR(setCreateStmt)(jenv, table, jstr(""));
    EXPECT_EQ(text(DR(getCreateStmt)(jenv, table, rc)), "CREATE TABLE ZQJNI.T1 (X INTEGER)") << "empty keeps";
    DR(setCreateStmt)(jenv, table, nullptr);
    EXPECT_EQ(text(DR(getCreateStmt)(jenv, table, rc)), "CREATE TABLE ZQJNI.T1 (X INTEGER)") << "null is empty";
    // The text lives in the object until update. A second load of the same row still has an empty
    // statement.
    jobject unchanged = loaded(stored.table);
    ASSERT_EQ(resultCode(DR(setAutoGenCreateStmt)(jenv, unchanged, JNI_FALSE)), 0);
    EXPECT_EQ(text(DR(getCreateStmt)(jenv, unchanged, rc)), "") << "nothing stored before update";

    // The long-text holder's limit of 128,000 bytes: a longer text is kept in
    // the object but refused whole by the update, which stores nothing.
    const auto lengthOf = [&](jobject t) {
        // A null statement gives -1, so that it can be told from an empty one with length 0.
        jstring s = DR(getCreateStmt)(jenv, t, rc);
        return s ? jenv->GetStringLength(s) : -1;
    };
    // 128001 is one byte past the limit and the 128000 used below is exactly on it. The setter
    // takes both; the refusal comes from update.
    DR(setCreateStmt)(jenv, table, jstr(std::string(128001, 'x')));
    EXPECT_EQ(lengthOf(table), 128001);
    EXPECT_EQ(resultCode(DR(update)(jenv, table)), qmd::kTooLong);
    ASSERT_EQ(db().connection().rollback(), 0);
    jobject again = loaded(stored.table);
    ASSERT_EQ(resultCode(DR(setAutoGenCreateStmt)(jenv, again, JNI_FALSE)), 0);
    EXPECT_EQ(lengthOf(again), 0) << "nothing stored";
    // The refused update's object no longer matches its row: a fresh one writes.
    DR(setCreateStmt)(jenv, again, jstr(std::string(128000, 'x')));
    DR(setAlterStmt)(jenv, again, jstr("ALTER TABLE ZQJNI.T1 ADD Y INTEGER"));
    ASSERT_EQ(resultCode(DR(update)(jenv, again)), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    again = loaded(stored.table);
    // The update stores the generation switch along with the text, so it is off after a reload
    // without being set.
    EXPECT_FALSE(DR(getAutoGenCreateStmt)(jenv, again));
    EXPECT_EQ(lengthOf(again), 128000) << "stored by the update";

    // Generated: a new statement replaces the text that was set.
    ASSERT_EQ(resultCode(DR(createAttributes)(jenv, again, vectorOf({column("A", 1)}))), 0);
    ASSERT_EQ(resultCode(DR(setAutoGenCreateStmt)(jenv, again, JNI_TRUE)), 0);
    // With generation on this text does not last: the next getCreateStmt builds a statement and
    // puts it in its place.
    DR(setCreateStmt)(jenv, again, jstr("set by hand"));
    const std::string generated = text(DR(getCreateStmt)(jenv, again, rc));
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(generated.rfind("CREATE TABLE", 0), 0u) << generated;
    EXPECT_EQ(text(DR(genAutoCreateStmt)(jenv, again, rc)), generated);
    ASSERT_EQ(resultCode(DR(setAutoGenCreateStmt)(jenv, again, JNI_FALSE)), 0);
    EXPECT_EQ(text(DR(getCreateStmt)(jenv, again, rc)), generated) << "kept over the text set";
}

TEST_F(QmdjniDrNativesRelated, NoAlterStatementIsASingleBlankWithTheFailure) {
    jobject rc = newRc();
    // The blank is peculiar to this getter: getSQLSelectData gives an empty text for the same
    // failure. A caller has to look at the code, since neither text is null.
    EXPECT_EQ(text(DR(getAlterTableStmt)(jenv, newTable(), rc)), " ");
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);
    EXPECT_EQ(resultCode(DR(genAlterStmt)(jenv, newTable())), qmd::kNotStored);
    EXPECT_EQ(text(DR(getSQLSelectData)(jenv, newTable(), rc)), "");
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);
}

TEST_F(QmdjniDrNativesRelated, CorrelationNamesAreAppendedWithOwningIds) {
    jobject rc = newRc();
    // None: the Vectors keep what they held, and only that.
    jobject names = textVector({u"held"});
    // names starts with one entry and ids with none, so the two differ in length by one from here
    // on: 3 names against 2 ids once A1 and A2 exist.
    jobject ids = vectorOf({});
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, names, ids)), 0);
    EXPECT_EQ(texts(names), (Names{"held"}));
    EXPECT_EQ(sizeOf(ids), 0);
    EXPECT_EQ(text(DR(getCorrelationName)(jenv, table, step, rc)), "");

    ASSERT_EQ(resultCode(setCorrelation(jenv, table, step, jstr("A1"))), 0);
    ASSERT_EQ(resultCode(setCorrelation(jenv, table, step, jstr("A2"))), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, names, ids)), 0);
    Names got = texts(names);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "held") << "appended after what was there";
    // Sorting starts after the first entry, which keeps held in front; A1 and A2 may come in
    // either order.
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, (Names{"held", "A1", "A2"}));
    const std::vector<std::string> first = idTexts(ids);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);

    // Finalising a copy frees it, not the table's ids: they come again.
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, elementAt(ids, 0));
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, elementAt(ids, 1));
    jobject idsAgain = vectorOf({});
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, nullptr, idsAgain)), 0)
        << "a null Vector is left out";
    EXPECT_EQ(idTexts(idsAgain), first);
    jobject namesOnly = vectorOf({});
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, namesOnly, nullptr)), 0);
    EXPECT_EQ(sizeOf(namesOnly), 2);
    // A rename through an id.
    jobject id = elementAt(idsAgain, 0);
    // The id says which of the two names becomes A9. Which one that is depends on the order of the
    // list, so the check below asks just for the presence of A9.
    ASSERT_EQ(resultCode(renameCorrelation(jenv, table, step, jstr("A9"), id)), 0);
    jobject renamed = vectorOf({});
    ASSERT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, renamed, nullptr)), 0);
    EXPECT_THAT(texts(renamed), testing::Contains("A9"));
    // An object that is no Vector refuses the call; nothing else is touched.
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, jstr("no Vector"), idsAgain)),
              qmd::kNullObject);
    // The bad names argument is refused before ids is filled: a call that ran would have appended
    // two more and made it 4.
    EXPECT_EQ(sizeOf(idsAgain), 2);

    EXPECT_EQ(resultCode(DR(destroyCorrelations)(jenv, table, step)), 0);
    jobject none = vectorOf({});
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, table, step, none, nullptr)), 0);
    EXPECT_EQ(sizeOf(none), 0);
    // The copies outlive the correlations they name and still have to be finalised by the test.
    for (int i = 0; i < sizeOf(idsAgain); ++i) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, elementAt(idsAgain, i));
    EXPECT_EQ(resultCode(DR(getCorrelationNameList)(jenv, newTable(), step, none, nullptr)), qmd::kNotStored);
    EXPECT_EQ(sizeOf(none), 0);
}

TEST_F(QmdjniDrNativesRelated, TheDefinedNamesAreTextVectorsNeverNull) {
    jclass cls = findClass("kvt_zq_qmd/QMDDataResource");
    jobject rc = newRc();
    EXPECT_EQ(texts(DR(getZQDefinedSchema)(jenv, cls, rc)), (Names{"ZQJNI"}));
    EXPECT_EQ(codeOf(rc), 0);
    jobject spaces = DR(getZQDefinedTableSpace)(jenv, cls, rc);
    // An empty Vector and a null must be told apart before the content is read; with no such names
    // defined the call gives the empty one.
    ASSERT_NE(spaces, nullptr);
    EXPECT_THAT(texts(spaces), IsEmpty());
    jobject indexes = DR(getZQDefinedTableIndex)(jenv, cls, rc);
    ASSERT_NE(indexes, nullptr);
    EXPECT_THAT(texts(indexes), IsEmpty());
    // A refused call is an empty Vector too.
    jobject forged = allocWrapper("kvt_zq_com/ZQRC");
    // forged is a ZQRC from allocWrapper and not from newRc, and the call is refused for it. The
    // caller still gets a Vector it can walk without a null check.
    jobject refused = DR(getZQDefinedSchema)(jenv, cls, forged);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(sizeOf(refused), 0);

    InformationResource& target = source("ZQJNI target", IR_DBTYPE_KVT_FAMILY, 1);
    // Held in a local that TearDown does not know, so the test finalises it at its end; ir is an
    // alias over the same object.
    jobject targetOwner = retrieve(target.getDIRId().toString().toAscii(), DIRBase::InformationResourceType);
    jobject ir = aliasAs("kvt_zq_qmd/QMDInformationResource", targetOwner);
    const Names proposed = texts(DR(getDefaultNameTable)(jenv, table, ir, jstr("Load"), rc, 3, JNI_FALSE));
    EXPECT_EQ(proposed.size(), 3u);
    EXPECT_EQ(codeOf(rc), 0);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, targetOwner);
}

}  // namespace
