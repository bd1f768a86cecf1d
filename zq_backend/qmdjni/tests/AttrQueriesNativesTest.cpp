// The lists, find queries and related objects of kvt_zq_qmd.QMDAttribute in
// the real virtual machine beside a control database: a stored table of
// three columns walked by a column as cursor, the find overloads over the
// source with their filled-in flags, search-criteria Vectors with invalid
// elements, related objects that go stale at the next list step, and the
// type-information arrays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DIRBase.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

class QmdjniAttrQueries : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        if (HasFatalFailure()) return;
        stored = qmdjnitest::storeTableAndStep(db());
        for (int i = 1; i <= 3; ++i) column(("C" + std::to_string(i)).c_str(), i);
        tableOwner = retrieve(stored.table, DIRBase::DataResourceType);
        sourceOwner = retrieve(stored.source, DIRBase::InformationResourceType);
        ASSERT_NE(tableOwner, nullptr);
        ASSERT_NE(sourceOwner, nullptr);
        table = aliasAs("kvt_zq_qmd/QMDDataResource", tableOwner);
        source = aliasAs("kvt_zq_qmd/QMDInformationResource", sourceOwner);
        cursor = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    }
    void TearDown() override {
        if (cursor) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, cursor);
        for (jobject o : {tableOwner, sourceOwner})
            if (o) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        DirFixture::TearDown();
    }

    // A column of the table, stored and tied to it.
    void column(const char* name, int seqNo) {
        jobject c = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIRName(jenv, c, jstr("ZQJNI source"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setDRName(jenv, c, jstr("ZQJNI.T1"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(jenv, c, jstr("INTEGER"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(jenv, c, seqNo)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_create(jenv, c, 1, 3, JNI_FALSE, JNI_TRUE, JNI_FALSE)), 0);
        jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, c);
        EXPECT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('DR_TO_Attr_Rel', '" +
                            ZQSTRING(stored.table) + "', '" +
                            ZQSTRING(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id))) + "')"),
                  0);
        EXPECT_EQ(db().connection().commit(), 0);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
    }
    jobject retrieve(const std::string& id, int kind) {
        jobject wanted = allocWrapper("kvt_zq_qmd/QMDDIRId");
        Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(jenv, wanted, jstr(id));
        jobject rc = newRc();
        jobject object =
            Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, findClass("kvt_zq_qmd/QMDDIRBase"), wanted, kind, rc);
        EXPECT_EQ(codeOf(rc), 0) << id;
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
        return object;
    }
    // The names the cursor holds from the first result on; end the code that ended the walk.
    std::vector<std::string> walk(jobject first, jobject (*next)(JNIEnv*, jobject), int* end = nullptr) {
        std::vector<std::string> names;
        int code = resultCode(first);
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
            code = resultCode(next(jenv, cursor));
        }
        if (end) *end = code;
        return names;
    }
    std::vector<std::string> found(jobject first) {
        std::vector<std::string> names;
        int code = resultCode(first);
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, cursor)));
            code = resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(jenv, cursor, source));
        }
        std::sort(names.begin(), names.end());
        names.push_back("end " + std::to_string(code));
        return names;
    }

    qmdjnitest::StoredObjects stored;
    jobject tableOwner = nullptr, sourceOwner = nullptr, table = nullptr, source = nullptr, cursor = nullptr;
};

TEST_F(QmdjniAttrQueries, TheColumnIsTheCursorOfItsLists) {
    int end = 0;
    EXPECT_EQ(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table),
                   &Java_kvt_1zq_1qmd_QMDAttribute_listNext, &end),
              (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_EQ(end, qmd::kNotFound);
    jobject fresh = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNext(jenv, fresh)),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect));
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextMapSeqOrder(jenv, fresh)),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect));
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, fresh);

    // By ODBC type: the type the columns were given.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table)), 0);
    const std::string type = text(Java_kvt_1zq_1qmd_QMDAttribute_getODBCDataType(jenv, cursor));
    EXPECT_EQ(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDRODBC(jenv, cursor, table, jstr(type)),
                   &Java_kvt_1zq_1qmd_QMDAttribute_listNext),
              (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_THAT(walk(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDRODBC(jenv, cursor, table, jstr("NO SUCH TYPE")),
                     &Java_kvt_1zq_1qmd_QMDAttribute_listNext),
                IsEmpty());
}

TEST_F(QmdjniAttrQueries, ARelatedObjectTakenBeforeAListStepAnswersNeutrallyAfterIt) {
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(jenv, cursor, table)), 0);
    jobject rc = newRc();
    jobject related = Java_kvt_1zq_1qmd_QMDAttribute_getDataResource(jenv, cursor, rc);
    ASSERT_NE(related, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(flagsOf(related), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, related), DIRBase::DataResourceType);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNext(jenv, cursor)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, related), 0) << "stale: its object went with the row";
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, related, jstr("x"))), qmd::kNullObject);

    jobject maps = Java_kvt_1zq_1qmd_QMDAttribute_getKeyMapPrimary(jenv, cursor);
    ASSERT_NE(maps, nullptr);
    EXPECT_THAT(textsOf(maps), IsEmpty()) << "no key maps: an empty Vector";
    jobject inputs = Java_kvt_1zq_1qmd_QMDAttribute_getMapInputList(jenv, cursor, rc);
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getMapOutput(jenv, cursor, rc), nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getAttributeLink1(jenv, cursor, rc), nullptr);
}

TEST_F(QmdjniAttrQueries, FindOverloadsFillInTheFlagsTheyLack) {
    jobject empty = jenv->NewObject(findClass("java/util/Vector"),
                                    jenv->GetMethodID(findClass("java/util/Vector"), "<init>", "()V"));
    const std::vector<std::string> all = found(
        Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2ZZ(
            jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, JNI_FALSE, JNI_FALSE));
    EXPECT_EQ(all, (std::vector<std::string>{"C1", "C2", "C3", "end 3142"}));
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source)),
              all)
        << "the short form: viewFlag and fileFlag false";
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
                  jenv, cursor, empty, JNI_TRUE, JNI_FALSE, source)),
              all)
        << "an empty Vector, as no list";
    const auto sir = [&](jobject second, jboolean tableFlag) {
        return found(
            Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZZ(
                jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, second, JNI_FALSE, JNI_FALSE, tableFlag));
    };
    EXPECT_EQ(found(Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
                  jenv, cursor, nullptr, JNI_TRUE, JNI_FALSE, source, source, JNI_FALSE, JNI_FALSE)),
              sir(source, JNI_TRUE))
        << "the short SIR form: tableFlag true";
    EXPECT_NE(sir(nullptr, JNI_TRUE), (std::vector<std::string>{"end 3106"})) << "a null iSIR reaches the library";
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

TEST_F(QmdjniAttrQueries, ASearchCriteriaVectorWithAnInvalidElementIsRefused) {
    jclass vectorClass = findClass("java/util/Vector");
    jobject list = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jobject criteria = allocWrapper("kvt_zq_qmd/QMDSearchCriteria");  // "peer" 0: no object
    jenv->CallBooleanMethod(list, jenv->GetMethodID(vectorClass, "add", "(Ljava/lang/Object;)Z"), criteria);
    ASSERT_EQ(takeException(), "");
    jobject rc = Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
        jenv, cursor, list, JNI_TRUE, JNI_FALSE, source);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
    EXPECT_THAT(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(jenv, cursor, source)),
                testing::Ne(0))
        << "the library ran no query";
}

TEST_F(QmdjniAttrQueries, TypeInfoWritesElementZeroOnly) {
    jclass stringClass = findClass("java/lang/String");
    std::vector<jobjectArray> texts;
    for (int i = 0; i < 4; ++i) {
        texts.push_back(jenv->NewObjectArray(3, stringClass, jstr("kept")));
    }
    jintArray kind = jenv->NewIntArray(3);
    const jint sevens[] = {7, 7, 7};
    jenv->SetIntArrayRegion(kind, 0, 3, sevens);
    (void)resultCode(Java_kvt_1zq_1qmd_QMDAttribute_listFirstAttributeTypeInfo(jenv, cursor, texts[0], texts[1],
                                                                              texts[2], kind, texts[3], nullptr));
    for (jobjectArray a : texts) {
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 0))), "") << "written";
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 1))), "kept");
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(a, 2))), "kept");
    }
    jint got[3];
    jenv->GetIntArrayRegion(kind, 0, 3, got);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 7);
    EXPECT_EQ(got[2], 7);
}

}  // namespace
