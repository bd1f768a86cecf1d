// The natives of kvt_zq_qmd.QMDAttributeLink in the real virtual machine
// beside a control database: links of a step between two columns of its
// table, their separators and order numbers as tables of cases, the
// related columns and step as borrowed wrappers, the step's listing and the
// removal of its links to the table with every kind of Vector. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "Attribute.h"
#include "AttributeLink.h"
#include "DIRBase.h"
#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDAttributeLink.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

class QmdjniAttLink : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        if (HasFatalFailure()) return;
        stored = qmdjnitest::storeTableAndStep(db());
        column1 = column("C1", 1);
        column2 = column("C2", 2);
        stepOwner = retrieve(stored.step, DIRBase::BusinessViewType);
        tableOwner = retrieve(stored.table, DIRBase::DataResourceType);
        ASSERT_NE(stepOwner, nullptr);
        ASSERT_NE(tableOwner, nullptr);
        step = aliasAs("kvt_zq_qmd/QMDBusinessView", stepOwner);
        table = aliasAs("kvt_zq_qmd/QMDDataResource", tableOwner);
        linkClass = findClass("kvt_zq_qmd/QMDAttributeLink");
        vectorClass = findClass("java/util/Vector");
    }
    void TearDown() override {
        for (jobject o : {stepOwner, tableOwner})
            if (o) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        DirFixture::TearDown();
    }

    void relate(const char* relation, const std::string& source, const std::string& target) {
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                            ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
                  0);
        ASSERT_EQ(db().connection().commit(), 0);
    }
    // A column of the table ZQJNI.T1, tied to it; its id.
    std::string column(const char* name, int seqNo) {
        Attribute a;
        EXPECT_EQ(a.setName(name), 0);
        EXPECT_EQ(a.setIRName("ZQJNI source"), 0);
        EXPECT_EQ(a.setDRName("ZQJNI.T1"), 0);
        EXPECT_EQ(a.setNativeDataType("INTEGER"), 0);
        EXPECT_EQ(a.setSeqNo(seqNo), 0);
        EXPECT_EQ(a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, 0), 0) << name;
        const std::string id = a.getDIRId().toString().toAscii();
        relate("DR_TO_Attr_Rel", stored.table, id);
        return id;
    }
    jobject newLink() {
        return owner("kvt_zq_qmd/QMDAttributeLink", &Java_kvt_1zq_1qmd_QMDAttributeLink_peerInitialize);
    }
    // A join of the step between C1 and C2, made through the natives; its id.
    std::string storedLink(const char* label, jboolean andSeparator, jlong orderNo = 0) {
        jobject l = newLink();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setShortDescription(jenv, l, jstr(label))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setLinkType(jenv, l, JOIN)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setOperatorExp(jenv, l, jstr("="))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setUseANDSep(jenv, l, andSeparator)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setOrderNo(jenv, l, orderNo)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setLiteral1(jenv, l, jstr("five"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_create(jenv, l, JNI_TRUE)), 0) << label;
        const std::string id = idOf(l);
        Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, l);
        relate("BV_TO_AttLink_Rel", id, stored.step);
        relate("AttLink1_TO_Attr_Rel", id, column1);
        relate("AttLink2_TO_Attr_Rel", id, column2);
        return id;
    }
    jobject loadedLink(const std::string& id) {
        jobject wanted = idWrapper(id);
        jobject l = newLink();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_retrieveId(jenv, l, wanted)), 0) << id;
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
        return l;
    }
    long long linkRows(const std::string& id) {
        return db().number("SELECT COUNT(*) FROM " + db().table("AttributeLink") + " WHERE rztid = '" + ZQSTRING(id) +
                           "'");
    }
    jobject vectorOf(std::initializer_list<jobject> elements) {
        jobject v = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
        const jmethodID add = jenv->GetMethodID(vectorClass, "add", "(Ljava/lang/Object;)Z");
        for (jobject e : elements) {
            jenv->CallBooleanMethod(v, add, e);
            EXPECT_EQ(takeException(), "");
        }
        return v;
    }

    qmdjnitest::StoredObjects stored;
    std::string column1, column2;
    jobject stepOwner = nullptr, tableOwner = nullptr, step = nullptr, table = nullptr;
    jclass linkClass = nullptr, vectorClass = nullptr;
};

// One flag decides both answers: OR is an AND flag of 0.
TEST_F(QmdjniAttLink, TheSeparatorsAnswerFromTheAndFlag) {
    const struct {
        jboolean given;
        bool isAnd;
    } cases[] = {{JNI_TRUE, true}, {JNI_FALSE, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.given});
        jobject fresh = newLink();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setUseANDSep(jenv, fresh, c.given)), 0);
        jobject stored = loadedLink(storedLink("sep", c.given));
        for (jobject l : {fresh, stored}) {
            EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_isANDSep(jenv, l), c.isAnd);
            EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_getUseANDSep(jenv, l), c.isAnd);
            EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_isORSep(jenv, l), !c.isAnd);
            Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, l);
        }
    }
}

TEST_F(QmdjniAttLink, TheOrderNumberIsTheLow32BitsReadWithTheirSign) {
    const struct {
        jlong given, read;
    } cases[] = {{jlong{1} << 31, INT_MIN},
                 {(jlong{1} << 32) + 7, 7},
                 {-1, -1},
                 {INT_MAX, INT_MAX},
                 {0xFFFFFFFFLL, -1}};
    jobject l = newLink();
    for (const auto& c : cases) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setOrderNo(jenv, l, c.given)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_getOrderNO(jenv, l), c.read) << c.given;
    }
    Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, l);
    jobject stored = loadedLink(storedLink("order", JNI_TRUE, jlong{1} << 31));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_getOrderNO(jenv, stored), INT_MIN) << "stored and read back";
    Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, stored);
}

TEST_F(QmdjniAttLink, TheRelatedColumnsAndStepAreBorrowedUntilTheLinkGoes) {
    jobject l = loadedLink(storedLink("related", JNI_TRUE));
    jobject rc = newRc();
    jobject first = Java_kvt_1zq_1qmd_QMDAttributeLink_getAttribute1(jenv, l, rc);
    jobject second = Java_kvt_1zq_1qmd_QMDAttributeLink_getAttribute2(jenv, l, rc);
    jobject owningStep = Java_kvt_1zq_1qmd_QMDAttributeLink_getBusinessView(jenv, l, rc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(owningStep, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    for (jobject o : {first, second, owningStep}) EXPECT_EQ(flagsOf(o), 0) << "borrowed";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, first)), "C1");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, second)), "C2");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, owningStep)), "ZQJNI step");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_getStarSchema(jenv, l, rc), nullptr) << "no star schema";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttributeLink_getLiteral1(jenv, l, rc)), "five");
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttributeLink_getOperatorExp(jenv, l)), "=");
    // The link's collections go with it: their wrappers answer neutrally.
    Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, l);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, first)), "");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, owningStep), 0);
}

TEST_F(QmdjniAttLink, TheStepsLinksOneByOneAndTheLinkLifeCycle) {
    const std::string a = storedLink("a", JNI_TRUE, 1);
    const std::string b = storedLink("b", JNI_FALSE, 2);
    jobject cursor = newLink();
    std::vector<std::string> seen;
    int code = resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_listFirst(jenv, cursor, step));
    for (int guard = 0; code == 0 && guard < 10; ++guard) {
        seen.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getShortDescription(jenv, cursor)));
        code = resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_listNext(jenv, cursor));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(code, qmd::kNotFound);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_listNext(jenv, cursor)), qmd::kNoListing);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_listFirst(jenv, cursor, nullptr)), qmd::kNotStored)
        << "a null step reaches the library";

    jobject l = loadedLink(a);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_setOperatorExp(jenv, l, jstr("<>"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_update(jenv, l)), 0);
    jobject again = loadedLink(a);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttributeLink_getOperatorExp(jenv, again)), "<>");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_getLinkType(jenv, again), JOIN);
    const std::string joinText = text(Java_kvt_1zq_1qmd_QMDAttributeLink_attLinkTypeToString(jenv, linkClass, JOIN));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttributeLink_attLinkTypeFromString(jenv, linkClass, jstr(joinText)), JOIN);
    jobject wanted = idWrapper(b);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttributeLink_destroyId(jenv, linkClass, wanted, JNI_TRUE)), 0);
    EXPECT_EQ(linkRows(b), 0);
    for (jobject o : {cursor, l, again}) Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

// The removal takes the step's links on the table whatever the Vector holds,
// but a Vector element that is no live link refuses it before anything goes.
TEST_F(QmdjniAttLink, RemovalWithEveryKindOfVector) {
    const auto remove = [&](jobject links) {
        return Java_kvt_1zq_1qmd_QMDAttributeLink_removeAttLBVDR(jenv, linkClass, step, table, links);
    };
    const struct {
        const char* label;
        bool good;  // a live link of the step, or no element at all
        bool nullVector;
        bool empty;
    } cases[] = {{"a null Vector", true, true, false},
                 {"an empty Vector", true, false, true},
                 {"a good Vector", true, false, false},
                 {"a finalised element", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string id = storedLink(c.label, JNI_TRUE);
        jobject member = loadedLink(id);
        jobject list = nullptr;
        if (!c.nullVector) list = c.empty ? vectorOf({}) : vectorOf({member});
        if (!c.good) {
            jobject gone = loadedLink(id);
            list = vectorOf({member, aliasAs("kvt_zq_qmd/QMDAttributeLink", gone)});
            Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, gone);
        }
        jobject rc = remove(list);
        if (c.good) {
            EXPECT_EQ(codeOf(rc), 0);
            EXPECT_EQ(linkRows(id), 0);
        } else {
            EXPECT_EQ(codeOf(rc), qmd::kNullObject);
            EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
            EXPECT_EQ(linkRows(id), 1) << "nothing removed";
        }
        Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(jenv, member);
    }
    // An element of another class refuses it too.
    const std::string kept = storedLink("kept", JNI_TRUE);
    jobject column = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    EXPECT_EQ(codeOf(remove(vectorOf({aliasAs("kvt_zq_qmd/QMDAttributeLink", column)}))), qmd::kNullObject);
    EXPECT_EQ(codeOf(remove(vectorOf({column}))), qmd::kNullObject);
    EXPECT_EQ(linkRows(kept), 1);
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, column);
}

TEST_F(QmdjniAttLink, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAttributeLink"}), IsEmpty());
}

TEST_F(QmdjniAttLink, SweepWithoutALogOn) {
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAttributeLink"}), IsEmpty());
}

}  // namespace
