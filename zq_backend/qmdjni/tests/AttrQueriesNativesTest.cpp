// The lists, find queries and related objects of kvt_zq_qmd.QMDAttribute in
// the real virtual machine beside a control database: a stored table of
// three columns walked by a column as cursor, the find overloads over the
// source with their filled-in flags, search-criteria Vectors with invalid
// elements, related objects that go stale at the next list step, and the
// type-information arrays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DIRBase.h"
#include "FindAttributeKVT.h"
#include "FindObject.h"
#include "NativeSweep.h"
#include "Process.h"
#include "StarSchema.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDSearchCriteria.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

// Gives each test a stored table with three columns C1 to C3, wrappers for the table and its
// source, and one empty column wrapper, `cursor`, that the list and find natives fill row by row.
// Because the walks all read and move this one cursor, a test has to finish one walk before it
// starts the next.
class QmdjniAttrQueries : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    // The base fixture comes first because `db()` and `jenv` are used right after it. A fatal
    // assertion only leaves the function it stands in, so its failure has to be asked for here
    // before going on.
    void SetUp() override {
        DirFixture::SetUp();
        if (HasFatalFailure()) return;
        stored = qmdjnitest::storeTableAndStep(db());
        // Name and sequence number run together: i = 1 stores C1 with number 1, i = 3 stores C3
        // with number 3. `stored` must be filled by now, since `column` ties each row to
        // `stored.table`.
        for (int i = 1; i <= 3; ++i) column(("C" + std::to_string(i)).c_str(), i);
        tableOwner = retrieve(stored.table, DIRBase::DataResourceType);
        sourceOwner = retrieve(stored.source, DIRBase::InformationResourceType);
        ASSERT_NE(tableOwner, nullptr);
        ASSERT_NE(sourceOwner, nullptr);
        // The retrieved wrappers stay the owners; `table` and `source` only present their handles
        // under the classes the list natives take. That is why TearDown finalises the owners and
        // leaves the aliases alone.
        table = aliasAs("kvt_zq_qmd/QMDDataResource", tableOwner);
        source = aliasAs("kvt_zq_qmd/QMDInformationResource", sourceOwner);
        cursor = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    }
    // SetUp may have stopped half way, so each member is tested for null before it is finalised.
    // The natives need the environment, so the base fixture is taken down last.
    void TearDown() override {
        if (cursor) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, cursor);
        for (jobject o : {tableOwner, sourceOwner})
            if (o) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        DirFixture::TearDown();
    }

    // A column of the table, stored and tied to it.
    void column(const char* name, int seqNo) {
        // A short-lived wrapper, finalised at the end of this method; from then on the column
        // exists only as a stored row. The checks are EXPECT, not ASSERT, so a failed step still
        // reaches the finalise calls.
        jobject c = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIRName(jenv, c, jstr("ZQJNI source"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setDRName(jenv, c, jstr("ZQJNI.T1"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(jenv, c, jstr("INTEGER"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(jenv, c, seqNo)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_create(jenv, c, 1, 3, JNI_FALSE, JNI_TRUE, JNI_FALSE)), 0);
        jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, c);
        // The relation goes from the table as source to the column as target. It is written with
        // plain SQL, so the column must have been created first for its id to name a stored
        // object.
        EXPECT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('DR_TO_Attr_Rel', '" +
                            ZQSTRING(stored.table) + "', '" +
                            ZQSTRING(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id))) + "')"),
                  0);
        // The insert went through the test's own connection; the commit ends that transaction, so
        // the row no longer depends on it.
        EXPECT_EQ(db().connection().commit(), 0);
        // The id is a separate object with its own peer, finalised only after its text has gone
        // into the statement above.
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
    }
    // The names the cursor holds from the first result on; end the code that ended the walk.
    std::vector<std::string> walk(jobject first, jobject (*next)(JNIEnv*, jobject), int* end = nullptr) {
        std::vector<std::string> names;
        // `first` is an argument, so the list call has already run when the body starts: on code 0
        // the cursor stands on the first row, on another code the loop is skipped and the names
        // stay empty.
        int code = resultCode(first);
        // The guard stops after 20 names, so a `next` that never reports an end makes the
        // comparison fail instead of hanging the test.
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            // The name has to be read before the step, because the next call puts another row into
            // the same cursor.
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
            code = resultCode(next(jenv, cursor));
        }
        if (end) *end = code;
        return names;
    }
    // The counterpart of `walk` for finds, whose next step also needs the source object. The
    // result holds names and end code in one list: three rows give C1, C2, C3, "end 3142", while a
    // call refused at once gives nothing but its "end" entry.
    std::vector<std::string> found(jobject first) {
        std::vector<std::string> names;
        int code = resultCode(first);
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
            code = resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(jenv, cursor, source));
        }
        // Sorting frees the expected lists from the order in which a find returns its rows. The
        // code is appended after the sort, so it stays the last element.
        std::sort(names.begin(), names.end());
        names.push_back("end " + std::to_string(code));
        return names;
    }

    // `stored` carries the ids as text, for use in SQL and in `retrieve`.
    qmdjnitest::StoredObjects stored;
    // The null defaults are what TearDown relies on when SetUp ends early.
    jobject tableOwner = nullptr, sourceOwner = nullptr, table = nullptr, source = nullptr, cursor = nullptr;
};

// `walk` does not sort, so these comparisons check the order of the columns as well as their
// names.
TEST_F(QmdjniAttrQueries, TheColumnIsTheCursorOfItsLists) {
    int end = 0;
    EXPECT_EQ(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table),
                   &Java_kvt_1zq_1qmd_QMDAttribute_listNext, &end),
              (std::vector<std::string>{"C1", "C2", "C3"}));
    // The end code tells a list that ran out of rows from one that broke off with an error after
    // the third name.
    EXPECT_EQ(end, qmd::kNotFound);
    // The shared cursor already has a list behind it, so a column that never began one is needed
    // to see what a step without a first call answers. Any of the three "no list" codes will do.
    jobject fresh = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNext(jenv, fresh)),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect));
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextMapSeqOrder(jenv, fresh)),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect));
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, fresh);

    // By ODBC type: the type the columns were given.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table)), 0);
    // `column` sets only the native type INTEGER, so the ODBC name is read back rather than
    // assumed. It is copied into a string because the next list call refills the cursor.
    const std::string type = text(Java_kvt_1zq_1qmd_QMDAttribute_getODBCDataType(jenv, cursor));
    EXPECT_EQ(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDRODBC(jenv, cursor, table, jstr(type)),
                   &Java_kvt_1zq_1qmd_QMDAttribute_listNext),
              (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_THAT(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDRODBC(jenv, cursor, table, jstr("NO SUCH TYPE")),
                     &Java_kvt_1zq_1qmd_QMDAttribute_listNext),
                IsEmpty());
}

// A related object belongs to the row the cursor holds, so a caller may use it only until the next
// step. Afterwards its wrapper has to answer like an empty one: 0 from a getter, `kNullObject`
// from a setter.
TEST_F(QmdjniAttrQueries, ARelatedObjectTakenBeforeAListStepAnswersNeutrallyAfterIt) {
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table)), 0);
    jobject rc = newRc();
    jobject related = Java_kvt_1zq_1qmd_QMDAttribute_getDataResource(jenv, cursor, rc);
    ASSERT_NE(related, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    // Flag 0 marks a wrapper that does not own its object, in contrast to the 1 expected of a
    // criterion created by `peerInitialize`. The test therefore never finalises `related`.
    EXPECT_EQ(flagsOf(related), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, related), DIRBase::DataResourceType);
    // The step must succeed, from the first of three columns to the second, since it is the change
    // of row that makes `related` stale.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNext(jenv, cursor)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, related), 0) << "stale: its object went with the row";
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, related, jstr("x"))), qmd::kNullObject);

    // This native has no result-code argument, so the returned Vector is all there is to check: it
    // must exist and be empty, not null.
    jobject maps = Java_kvt_1zq_1qmd_QMDAttribute_getKeyMapPrimary(jenv, cursor);
    ASSERT_NE(maps, nullptr);
    EXPECT_THAT(textsOf(maps), IsEmpty()) << "no key maps: an empty Vector";
    jobject inputs = Java_kvt_1zq_1qmd_QMDAttribute_getMapInputList(jenv, cursor, rc);
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    // A single related object that does not exist comes back as null, unlike the lists above,
    // which come back as objects even with nothing to list.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getMapOutput(jenv, cursor, rc), nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getAttributeLink1(jenv, cursor, rc), nullptr);
}

// The long names are JNI's overload names: the part after the double underscore spells the
// arguments, with `_2` closing a class name and `Z` for a boolean. A form ending in `_2ZZ` thus
// takes two more flags than the one ending in `_2`. Each short form is compared with the long form
// that spells out the flags.
TEST_F(QmdjniAttrQueries, FindOverloadsFillInTheFlagsTheyLack) {
    jobject empty = jenv->NewObject(findClass("java/util/Vector"),
                                    jenv->GetMethodID(findClass("java/util/Vector"), "<init>", "()V"));
    const std::vector<std::string> all = found(
        Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2ZZ(
            jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, JNI_FALSE, JNI_FALSE));
    // Pinning the reference to literal rows matters: without it, two forms failing with the same
    // code would compare equal below.
    EXPECT_EQ(all, (std::vector<std::string>{"C1", "C2", "C3", "end 3142"}));
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source)),
              all)
        << "the short form: viewFlag and fileFlag false";
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, empty, JNI_TRUE, JNI_FALSE, source)),
              all)
        << "an empty Vector, as no list";
    // Only the second object and `tableFlag` vary here, so a difference from the short form can
    // come only from the flag that form fills in.
    const auto sir = [&](jobject second, jboolean tableFlag) {
        return found(
            Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZZ(
                jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, second, JNI_FALSE, JNI_FALSE, tableFlag));
    };
    // Both sides move the same cursor. That works because each operand is a complete find, walked
    // to its end before the other begins, in whichever order the two are evaluated.
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, source, JNI_FALSE, JNI_FALSE)),
              sir(source, JNI_TRUE))
        << "the short SIR form: tableFlag true";
    // A lone "end 3106" is what the short forms give below for a null second object. Any other
    // outcome, rows or another code, shows that the long form let the null through.
    EXPECT_NE(sir(nullptr, JNI_TRUE), (std::vector<std::string>{"end 3106"})) << "a null iSIR reaches the library";
    // This family has `fileFlag` and `tableFlag` but no view flag, so its short form has two
    // values to fill in, and both are true, not false as in the plain find.
    const auto tir = [&](jobject second, jboolean fileFlag, jboolean tableFlag) {
        return found(
            Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoTIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
                jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, second, fileFlag, tableFlag));
    };
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoTIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, source)),
              tir(source, JNI_TRUE, JNI_TRUE))
        << "the short TIR form: fileFlag and tableFlag true";
    EXPECT_NE(tir(nullptr, JNI_TRUE, JNI_TRUE), (std::vector<std::string>{"end 3106"}));
    // The short forms take no null second object.
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, nullptr, JNI_FALSE, JNI_FALSE)),
              (std::vector<std::string>{"end 3106"}));
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoTIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, nullptr)),
              (std::vector<std::string>{"end 3106"}));
}

// The process and star-schema searches: the table in a stored process and
// star schema, each search's owner a stored object that the library moves.
TEST_F(QmdjniAttrQueries, ProcessSubjectAndStarSchemaSearches) {
    // These two are created directly through the library classes, not through JNI. They stay alive
    // to the end of the test, but the natives work on separate copies retrieved by id.
    auto process = std::make_unique<Process>();
    ASSERT_EQ(process->setName("ZQJNI process"), 0);
    ASSERT_EQ(process->create(1), 0);
    auto star = std::make_unique<StarSchema>();
    ASSERT_EQ(star->setName("ZQJNI star"), 0);
    ASSERT_EQ(star->create(true), 0);
    // Here the table is the target and the process or star schema the source, the reverse of its
    // part in `column`. The pair holds the id as a `std::string` because `toString()` returns a
    // temporary, whose text must be copied before it is gone.
    for (const auto& [relation, owner] : {std::pair<const char*, std::string>{"Process_TO_DR", process->getDIRId().toString().toAscii()},
                                          {"StarSchema_TO_DR", star->getDIRId().toString().toAscii()}})
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                            ZQSTRING(owner) + "', '" + ZQSTRING(stored.table) + "')"),
                  0);
    // Both relations have to be committed before the objects are retrieved and the searches run.
    ASSERT_EQ(db().connection().commit(), 0);
    jobject processOwner = retrieve(process->getDIRId().toString().toAscii(), DIRBase::ProcessType);
    jobject starOwner = retrieve(star->getDIRId().toString().toAscii(), DIRBase::StarSchemaType);
    ASSERT_NE(processOwner, nullptr);
    ASSERT_NE(starOwner, nullptr);
    jobject pr = aliasAs("kvt_zq_qmd/QMDProcess", processOwner);
    jobject st = aliasAs("kvt_zq_qmd/QMDStarSchema", starOwner);
    // Like `found`, but the step also takes the process or star wrapper, which must be the same
    // one the first call was given. Within the lambda the parameter `owner` hides the fixture's
    // `owner()` helper.
    const auto walkBy = [&](jobject first, jobject owner, jobject (*next)(JNIEnv*, jobject, jobject)) {
        std::vector<std::string> names;
        int code = resultCode(first);
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
            code = resultCode(next(jenv, cursor, owner));
        }
        std::sort(names.begin(), names.end());
        names.push_back("end " + std::to_string(code));
        return names;
    };
    const std::vector<std::string> all{"C1", "C2", "C3", "end 3142"};
    const auto byProcess = [&](jobject iprocess, jboolean tableFlag) {
        return walkBy(
            Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ(
                jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, pr, iprocess, JNI_FALSE, JNI_FALSE, tableFlag),
            pr, &Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetProcess);
    };
    EXPECT_EQ(byProcess(nullptr, JNI_TRUE), all) << "a null iprocess reaches the library";
    // The process is passed both as the object to move and as the restriction. The long form with
    // `tableFlag` true must give the same rows and the same end code.
    EXPECT_EQ(walkBy(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZ(
                         jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, pr, pr, JNI_FALSE, JNI_FALSE),
                     pr, &Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetProcess),
              byProcess(pr, JNI_TRUE))
        << "the short form: tableFlag true";
    // Only the result code is looked at, since a refused first call leaves nothing to walk. The
    // long form just below takes the same null subject and returns the rows.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZ(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, pr, nullptr, JNI_FALSE, JNI_FALSE)),
              qmd::kNullObject)
        << "the short Subject form takes no null subject";
    EXPECT_EQ(walkBy(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ(
                         jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, pr, nullptr, JNI_FALSE, JNI_FALSE, JNI_TRUE),
                     pr, &Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetProcess),
              all)
        << "no subject: every process";
    // This form names just the star schema to move; the longer one after it adds a second,
    // restricting star schema, passed as null. Both must reach the three columns through the
    // StarSchema_TO_DR row.
    EXPECT_EQ(walkBy(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2(
                         jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, st),
                     st, &Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetSTAR),
              all);
    EXPECT_EQ(walkBy(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2(
                         jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, st, nullptr),
                     st, &Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetSTAR),
              all)
        << "a null iStar reaches the library";
    // Only the retrieved owners are finalised, and only now, because `pr` and `st` use their
    // handles up to the last search.
    for (jobject o : {processOwner, starOwner}) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
}

// The wrapper in the list is a real QMDSearchCriteria by class, so Java's own type check cannot
// reject it; only its empty peer makes it invalid.
TEST_F(QmdjniAttrQueries, ASearchCriteriaVectorWithAnInvalidElementIsRefused) {
    jclass vectorClass = findClass("java/util/Vector");
    jobject list = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jobject criteria = allocWrapper("kvt_zq_qmd/QMDSearchCriteria");  // "peer" 0: no object
    jenv->CallBooleanMethod(list, jenv->GetMethodID(vectorClass, "add", "(Ljava/lang/Object;)Z"), criteria);
    // A JNI call leaves a Java exception pending instead of stopping the test, so it has to be
    // fetched and found empty before further JNI calls.
    ASSERT_EQ(takeException(), "");
    jobject rc = Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
        jenv, cursor, list, JNI_TRUE, JNI_FALSE, source);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
    // No find was opened on this cursor earlier in the test, so a step answering 0 would mean that
    // the refused call had started one after all.
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(jenv, cursor, source)),
                testing::Ne(0))
        << "the library ran no query";
}

// Conditions of the find dialog as the GUI makes them: QMDSearchCriteria
// objects over the search attribute "Name" of class Attribute.
class QmdjniAttrQueriesFind : public QmdjniAttrQueries {
protected:
    // Stores the search attribute that the criteria refer to: "Name" is what a criterion says,
    // `largeName` the column it stands for. The row must be committed before the first find,
    // because that is when the attributes are loaded.
    void SetUp() override {
        QmdjniAttrQueries::SetUp();
        if (HasFatalFailure()) return;
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass("Attribute"), 0);
        ASSERT_EQ(row.setName("Name"), 0);
        ASSERT_EQ(row.setColumnName("largeName"), 0);
        ASSERT_EQ(row.setFindIdentifier(1), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(1), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
        ASSERT_EQ(db().connection().commit(), 0);
        FindObject::resetForTests();  // the search attributes are read once per process
        vectorClass = findClass("java/util/Vector");
    }
    // The loaded attributes outlive the test within the process, so they are dropped here too; a
    // later test would otherwise go on with the "Name" entry of this one.
    void TearDown() override {
        FindObject::resetForTests();
        QmdjniAttrQueries::TearDown();
    }

    // The criterion returned owns its peer, and TearDown does not know of it: the test has to pass
    // it to `finalise`.
    jobject criterion(const char* attribute, const char* op, const char* value) {
        jobject c = owner("kvt_zq_qmd/QMDSearchCriteria", &Java_kvt_1zq_1qmd_QMDSearchCriteria_peerInitialize);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName(jenv, c, jstr(attribute))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(jenv, c, jstr(op))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue(jenv, c, jstr(value))), 0);
        return c;
    }
    // Null elements are let through on purpose, since a Vector accepts them and one case below
    // needs a list with a null in it.
    jobject vectorOf(std::initializer_list<jobject> elements) {
        jobject v = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
        const jmethodID add = jenv->GetMethodID(vectorClass, "add", "(Ljava/lang/Object;)Z");
        for (jobject e : elements) {
            jenv->CallBooleanMethod(v, add, e);
            EXPECT_EQ(takeException(), "");
        }
        return v;
    }
    // Uses the short form, so view and file flags are off. The byte `andSeparator` is handed on
    // unchanged, which lets a test send a value other than JNI_TRUE and JNI_FALSE.
    jobject findInSource(jobject list, jboolean andSeparator) {
        return Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
            jenv, cursor, list, andSeparator, JNI_FALSE, source);
    }
    // Takes owners, not aliases. Naming the same wrapper twice is allowed, as the test of the
    // criteria natives does.
    void finalise(std::initializer_list<jobject> criteria) {
        for (jobject c : criteria) Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, c);
    }

    jclass vectorClass = nullptr;
};

TEST_F(QmdjniAttrQueriesFind, TheConditionsSelectTheRows) {
    // One value is given bare and the other with its own quotes; both have to match the stored
    // name, C1 and C3.
    jobject c1 = criterion("Name", "=", "C1");
    jobject c3 = criterion("Name", "=", "'C3'");
    jobject notC2 = criterion("Name", "<>", "C2");
    // Joined by AND, "= C1" and "= C3" leave no row, as no name equals both; "<> C2" leaves C1 and
    // C3, of which "= C3" keeps C3. The byte 2 gives the OR result, so a nonzero value alone does
    // not mean AND. The same criteria serve several cases, so a find that altered them would spoil
    // later ones.
    const struct {
        const char* label;
        jobject list;
        jboolean andSeparator;
        std::vector<std::string> rows;
    } cases[] = {
        {"one condition", vectorOf({c1}), JNI_TRUE, {"C1", "end 3142"}},
        {"OR", vectorOf({c1, c3}), JNI_FALSE, {"C1", "C3", "end 3142"}},
        {"AND", vectorOf({c1, c3}), JNI_TRUE, {"end 3142"}},
        {"AND of two that agree", vectorOf({notC2, c3}), JNI_TRUE, {"C3", "end 3142"}},
        {"the byte 2 is OR", vectorOf({c1, c3}), 2, {"C1", "C3", "end 3142"}},
        {"no list", nullptr, JNI_TRUE, {"C1", "C2", "C3", "end 3142"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(findInSource(c.list, c.andSeparator)), c.rows) << c.label;
    // The criteria are the caller's: the finds left them as they were.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue(jenv, c3)), "'C3'");
    finalise({c1, c3, notC2});
}

// A refused list reaches no library member: the open find goes on.
TEST_F(QmdjniAttrQueriesFind, AFinalisedOrForeignElementFailsTheCallAndTheLibraryIsNotCalled) {
    // No column is called "none", so this condition holds for all three rows and gives the open
    // find something to continue with.
    jobject all = criterion("Name", "<>", "none");
    jobject gone = criterion("Name", "=", "C1");
    // The alias must be made while `gone` still has its handle. After the finalise `gone` itself
    // reads 0, but the alias goes on carrying the old value, which has to be recognised as dead.
    jobject sameHandle = aliasAs("kvt_zq_qmd/QMDSearchCriteria", gone);
    finalise({gone});
    ASSERT_EQ(peerOf(gone), 0);
    // This handle is alive but belongs to a column, so checking that a handle exists is not
    // enough: its kind has to match as well.
    jobject foreign = aliasAs("kvt_zq_qmd/QMDSearchCriteria", cursor);  // a column's handle
    // The bad element stands first in one list and last in others, so the whole list must be
    // checked before anything is passed on.
    const struct {
        const char* label;
        jobject list;
    } cases[] = {
        {"a finalised element", vectorOf({all, gone})},
        {"the finalised object's handle", vectorOf({sameHandle, all})},
        {"a column's handle", vectorOf({foreign})},
        {"a column wrapper", vectorOf({all, cursor})},
        {"a null element", vectorOf({all, nullptr})},
    };
    // The find is opened before the refused calls, which then fall between its first row and its
    // second.
    ASSERT_EQ(resultCode(findInSource(vectorOf({all}), JNI_TRUE)), 0);
    std::vector<std::string> walked{text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor))};
    for (const auto& c : cases) {
        jobject rc = findInSource(c.list, JNI_TRUE);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject) << c.label;
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle") << c.label;
        // Same name as before the call: the refusal has neither moved nor cleared the cursor.
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)), walked.front()) << c.label;
    }
    // Two more rows are due and the third step should end the loop; the limit of 5 only keeps a
    // find that does not end from running on.
    for (int guard = 0; guard < 5 && resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(jenv, cursor, source)) == 0;
         ++guard)
        walked.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<std::string>{"C1", "C2", "C3"})) << "the first find, whole";
    // `gone` was finalised earlier, and the aliases only borrowed handles, so one owner is left.
    finalise({all});
}

TEST_F(QmdjniAttrQueriesFind, TheCriteriaNatives) {
    jobject c = criterion("Name", "like", "C%");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getAttributeName(jenv, c)), "Name");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getOperatorExp(jenv, c)), "like");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue(jenv, c)), "C%");
    EXPECT_EQ(flagsOf(c), 1) << "an owner";
    // A null Java string is accepted with code 0 and replaces the earlier text; the loop below
    // reads it back as empty.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName(jenv, c, nullptr)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(jenv, c, nullptr)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue(jenv, c, nullptr)), 0);
    // The three getters share one signature, so their addresses form a list and one check serves
    // them all.
    for (auto get : {&Java_kvt_1zq_1qmd_QMDSearchCriteria_getAttributeName,
                     &Java_kvt_1zq_1qmd_QMDSearchCriteria_getOperatorExp,
                     &Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue})
        EXPECT_EQ(text(get(jenv, c)), "") << "a null text is empty";
    // The second finalise of the same wrapper finds no peer any more and must do nothing. The
    // wrapper then answers neutrally: empty text from a getter, `kNullObject` from a setter.
    finalise({c, c});
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getAttributeName(jenv, c)), "");
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(jenv, c, jstr("="))), qmd::kNullObject);
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDSearchCriteria"}), IsEmpty());
}

// The arrays serve as output arguments. They are made longer than needed and filled with marks, so
// a write beyond element 0 shows up as a lost mark.
TEST_F(QmdjniAttrQueries, TypeInfoWritesElementZeroOnly) {
    jclass stringClass = findClass("java/lang/String");
    std::vector<jobjectArray> texts;
    for (int i = 0; i < 4; ++i) {
        // NewObjectArray puts its initial value into all three elements, so each array starts as
        // "kept", "kept", "kept".
        texts.push_back(jenv->NewObjectArray(3, stringClass, jstr("kept")));
    }
    jintArray kind = jenv->NewIntArray(3);
    const jint sevens[] = {7, 7, 7};
    jenv->SetIntArrayRegion(kind, 0, 3, sevens);
    (void)resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstAttributeTypeInfo(jenv, cursor, texts[0], texts[1],
                                                                              texts[2], kind, texts[3], nullptr));
    // The code of the call is discarded above: these checks concern only what it wrote. Element 0
    // must have changed from "kept" to an empty string, even though the cursor was given no row
    // beforehand.
    for (jobjectArray a : texts) {
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 0))), "") << "written";
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 1))), "kept");
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 2))), "kept");
    }
    // The integers follow the same rule: 7, 7, 7 becomes 0, 7, 7.
    jint got[3];
    jenv->GetIntArrayRegion(kind, 0, 3, got);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 7);
    EXPECT_EQ(got[2], 7);
}

}  // namespace
