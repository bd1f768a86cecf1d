/*
 * Makes Java objects with native peers for the tests, and stores the sources and tables they are
 * loaded from. The path runs from source() to storeTable(), whose id loaded() turns into a filled
 * wrapper. Table and id wrappers are kept in made_ and sources in owners_, and TearDown releases
 * both before the base fixture ends.
 */
#include "drnatives.h"

#include <gtest/gtest.h>

#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"

namespace qmdjnitest {

void DrFixture::TearDown() {
    // Two kinds of wrapper share made_, each with its own native finaliser, so the class picks the
    // call. These calls use jenv, so the base TearDown comes last.
    for (jobject o : made_) {
        if (jenv->IsInstanceOf(o, findClass("kvt_zq_qmd/QMDDIRId"))) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, o);
        else DR(peerFinalize)(jenv, o);
    }
    owners_.clear();
    DirFixture::TearDown();
}

jobject DrFixture::newTable() {
    jobject t = owner("kvt_zq_qmd/QMDDataResource", &DR(peerInitialize));
    made_.push_back(t);
    return t;
}

jobject DrFixture::vectorOf(const std::vector<jobject>& elements) {
    jclass cls = findClass("java/util/Vector");
    jobject v = jenv->NewObject(cls, jenv->GetMethodID(cls, "<init>", "()V"));
    const jmethodID add = jenv->GetMethodID(cls, "addElement", "(Ljava/lang/Object;)V");
    for (jobject e : elements) {
        jenv->CallVoidMethod(v, add, e);
        EXPECT_EQ(takeException(), "");
    }
    return v;
}

int DrFixture::sizeOf(jobject vector) {
    // A null reference gives -1, which keeps it apart from the 0 of an empty Vector.
    if (!vector) return -1;
    const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(findClass("java/util/Vector"), "size", "()I"));
    EXPECT_EQ(takeException(), "");
    return size;
}

jobject DrFixture::elementAt(jobject vector, int i) {
    jobject element = jenv->CallObjectMethod(
        vector, jenv->GetMethodID(findClass("java/util/Vector"), "elementAt", "(I)Ljava/lang/Object;"), i);
    EXPECT_EQ(takeException(), "");
    return element;
}

jobject DrFixture::idOfTable(jobject table) {
    jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, table);
    EXPECT_NE(id, nullptr);
    if (id) made_.push_back(id);
    return id;
}

InformationResource& DrFixture::source(const char* name, dbaseType kind, int isWarehouse) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(kind), 0);
    EXPECT_EQ(ir->setSubdbType(kind == IR_DBTYPE_KVT_FAMILY ? IR_SDBTYPE_KYLAR : IR_SDBTYPE_NONE), 0);
    EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    // Only the pointer moves, so references returned earlier stay valid while owners_ grows, up to
    // TearDown.
    owners_.push_back(std::move(ir));
    return *owners_.back();
}

std::string DrFixture::storeTable(InformationResource& owner, const char* name, int viewFlag) {
    DataResource table;
    EXPECT_EQ(table.setName(name), 0);
    EXPECT_EQ(table.setViewFlag(viewFlag), 0);
    EXPECT_EQ(owner.createDataResource(&table), 0) << name;
    EXPECT_EQ(db().connection().commit(), 0);
    return table.getDIRId().toString().toAscii();
}

jobject DrFixture::loaded(const std::string& id) {
    jobject t = newTable();
    jobject wanted = idWrapper(id);
    EXPECT_EQ(resultCode(DR(retrieveId)(jenv, t, wanted)), 0) << id;
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
    return t;
}

std::vector<std::string> DrFixture::walk(jobject cursor, jobject first, jobject (*next)(JNIEnv*, jobject), int* end) {
    std::vector<std::string> names;
    int code = resultCode(first);
    // With three tables the loop takes three names and ends on the non-zero code of the third
    // next(). A non-zero first result gives no names. The guard stops an endless cursor after
    // fifty names, and end then receives 0.
    for (int guard = 0; code == 0 && guard < 50; ++guard) {
        names.push_back(text(DR(getName)(jenv, cursor)));
        code = resultCode(next(jenv, cursor));
    }
    if (end) *end = code;
    return names;
}

}  // namespace qmdjnitest
