#include "businessviewtesting.h"

#include <gtest/gtest.h>

#include "Attribute.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "ZQUser.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"

namespace qmdjnitest {

void StepNativesTest::SetUp() {
    DirFixture<JvmControlDbTest>::SetUp();
    if (HasFatalFailure()) return;
    // The persistence base's test classes claim kind 1 for themselves.
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
}

void StepNativesTest::TearDown() {
    (void)ZQUser::setLoggedOnUser(nullptr);
    for (jobject o : loaded_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
    loaded_.clear();
    source.reset();
    target.reset();
    warehouse.reset();
    DirFixture<JvmControlDbTest>::TearDown();
}

jobject StepNativesTest::newStep() {
    return owner("kvt_zq_qmd/QMDBusinessView", &Java_kvt_1zq_1qmd_QMDBusinessView_peerInitialize);
}

jobject StepNativesTest::storedStep(const char* name) {
    jobject step = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, step, jstr(name))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_create(jenv, step, JNI_TRUE)), 0) << name;
    return step;
}

jobject StepNativesTest::loadedStep(const std::string& id) {
    jobject step = newStep();
    jobject wanted = idWrapper(id);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_retrieveId(jenv, step, wanted)), 0) << id;
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
    return step;
}

void StepNativesTest::finalize(jobject step) { Java_kvt_1zq_1qmd_QMDBusinessView_peerFinalize(jenv, step); }

jint StepNativesTest::liveSteps() {
    return Java_kvt_1zq_1qmd_QMDDIRBase_getInstCounter(jenv, findClass("kvt_zq_qmd/QMDDIRBase"),
                                                       DIRBase::BusinessViewType);
}

void StepNativesTest::makeTables() {
    warehouse = std::make_unique<InformationResource>();
    ASSERT_EQ(warehouse->setName("ZQJNI warehouse"), 0);
    ASSERT_EQ(warehouse->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    ASSERT_EQ(warehouse->setSubdbType(IR_SDBTYPE_NQW), 0);
    ASSERT_EQ(warehouse->setDbName("ZQJNIDB"), 0);
    ASSERT_EQ(warehouse->setisWarehouse(1), 0);
    ASSERT_EQ(warehouse->create(1), 0);
    const auto table = [&](const char* name, std::initializer_list<const char*> columns) {
        auto dr = std::make_unique<DataResource>();
        EXPECT_EQ(dr->setName(name), 0);
        EXPECT_EQ(warehouse->createDataResource(dr.get()), 0) << name;
        std::vector<std::unique_ptr<Attribute>> made;
        ZQLIST<Attribute*> list;
        for (const char* c : columns) {
            auto a = std::make_unique<Attribute>();
            EXPECT_EQ(a->setName(c), 0);
            EXPECT_EQ(a->setNativeDataType("INTEGER"), 0);
            EXPECT_EQ(a->setSeqNo(static_cast<int>(made.size()) + 1), 0);
            list.append(a.get());
            made.push_back(std::move(a));
        }
        EXPECT_EQ(dr->createAttributes(&list), 0) << name;
        return dr;
    };
    source = table("S.SRC", {"A", "B"});
    target = table("T.TGT", {"K"});
}

void StepNativesTest::tie(jobject step) {
    relate("BV_TO_Input_DR", idOf(step), source->getDIRId().toString().toAscii());
    relate("BV_TO_Output_DR", idOf(step), target->getDIRId().toString().toAscii());
}

jobject StepNativesTest::tableWrapper(const DataResource& table) {
    jobject owner = retrieve(table.getDIRId().toString().toAscii(), DIRBase::DataResourceType);
    EXPECT_NE(owner, nullptr);
    loaded_.push_back(owner);
    return aliasAs("kvt_zq_qmd/QMDDataResource", owner);
}

std::string StepNativesTest::condition(jobject step, const char* rowExpression) {
    AttributeLink l;
    EXPECT_EQ(l.setName("ZQJNI condition"), 0);
    EXPECT_EQ(l.setLinkType(FREE_EXPRESSION), 0);
    EXPECT_EQ(l.setOperatorExp("="), 0);
    EXPECT_EQ(l.setRowExpression(rowExpression), 0);
    EXPECT_EQ(l.create(1), 0);
    const std::string id = l.getDIRId().toString().toAscii();
    relate("BV_TO_AttLink_Rel", id, idOf(step));
    return id;
}

void StepNativesTest::relate(const char* relation, const std::string& from, const std::string& to) {
    exec("INSERT INTO " + db().table("relationship").toAscii() +
         " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" + from + "', '" + to + "')");
}

void StepNativesTest::exec(const std::string& sql) { ASSERT_EQ(db().exec(ZQSTRING(sql)), 0) << sql; }

jobject StepNativesTest::vectorOf(std::initializer_list<jobject> elements) {
    jclass vectorClass = findClass("java/util/Vector");
    jobject vector = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jmethodID add = jenv->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
    for (jobject element : elements) {
        jenv->CallVoidMethod(vector, add, element);
        EXPECT_EQ(takeException(), "");
    }
    return vector;
}

std::vector<jobject> StepNativesTest::elements(jobject vector) {
    std::vector<jobject> out;
    if (!vector) return out;
    jclass vectorClass = findClass("java/util/Vector");
    const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(vectorClass, "size", "()I"));
    EXPECT_EQ(takeException(), "");
    jmethodID at = jenv->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;");
    for (jint i = 0; i < size; ++i) {
        out.push_back(jenv->CallObjectMethod(vector, at, i));
        EXPECT_EQ(takeException(), "");
    }
    return out;
}

std::vector<std::string> StepNativesTest::idsIn(jobject vector) {
    std::vector<std::string> ids;
    for (jobject e : elements(vector)) {
        EXPECT_EQ(flagsOf(e), 0) << "borrowed";
        ids.push_back(idOf(e));
    }
    return ids;
}

std::string StepNativesTest::commentOf(jobject rc) { return text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)); }

}  // namespace qmdjnitest
