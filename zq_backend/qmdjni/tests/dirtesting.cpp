#include "dirtesting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "targetpaths.h"

namespace qmdjnitest {

template <class Base>
jobject DirFixture<Base>::newRc() {
    return owner("kvt_zq_com/ZQRC", &Java_kvt_1zq_1com_ZQRC_peerInitialize);
}

template <class Base>
int DirFixture<Base>::codeOf(jobject rc) {
    EXPECT_NE(rc, nullptr);
    return rc ? Java_kvt_1zq_1com_ZQRC_getCode(this->jenv, rc) : -1;
}

template <class Base>
int DirFixture<Base>::domainOf(jobject rc) {
    return rc ? Java_kvt_1zq_1com_ZQRC_getDomainType(this->jenv, rc) : -1;
}

template <class Base>
int DirFixture<Base>::resultCode(jobject rc) {
    const int code = codeOf(rc);
    EXPECT_EQ(this->flagsOf(rc), 1) << "a ZQRC result is owning";
    if (rc) Java_kvt_1zq_1com_ZQRC_peerFinalize(this->jenv, rc);
    return code;
}

template <class Base>
jobject DirFixture<Base>::aliasAs(const char* className, jobject wrapper) {
    jobject alias = this->allocWrapper(className);
    jclass cls = this->jenv->GetObjectClass(alias);
    this->jenv->SetIntField(alias, this->jenv->GetFieldID(cls, "peer", "I"), this->peerOf(wrapper));
    return alias;
}

template <class Base>
jobject DirFixture<Base>::idWrapper(const std::string& value) {
    jobject id = this->allocWrapper("kvt_zq_qmd/QMDDIRId");
    Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(this->jenv, id, jstr(value));
    return id;
}

template <class Base>
std::string DirFixture<Base>::idOf(jobject object) {
    jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(this->jenv, object);
    EXPECT_NE(id, nullptr);
    const std::string value = id ? text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(this->jenv, id)) : "";
    if (id) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(this->jenv, id);
    return value;
}

template <class Base>
jobject DirFixture<Base>::retrieve(const std::string& id, int kind) {
    jobject wanted = idWrapper(id);
    jobject rc = newRc();
    jobject object = Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(this->jenv, this->findClass("kvt_zq_qmd/QMDDIRBase"),
                                                                 wanted, kind, rc);
    EXPECT_EQ(codeOf(rc), 0) << id;
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(this->jenv, wanted);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(this->jenv, rc);
    return object;
}

template <class Base>
std::vector<std::string> DirFixture<Base>::javaProgram(const char* mainClass, const std::vector<std::string>& arguments) {
    std::vector<std::string> line{ZQ_JAVA_LAUNCHER, "-Xcheck:jni", "-XX:-UsePerfData",
                                  std::string("-Djava.library.path=") + ZQ_QMDJNI_FOLDER, "-cp", ZQ_QMDJNI_CLASSPATH,
                                  mainClass};
    if constexpr (std::is_same_v<Base, JvmControlDbTest>) {
        line.push_back(this->db().database().dataSource().toAscii());
        line.push_back(this->db().prefix().toAscii());
        line.push_back(this->db().database().userId().toAscii());
    }
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

template <class Base>
std::vector<std::pair<std::string, std::string>> DirFixture<Base>::javaVariables(
    const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> v;
    if constexpr (std::is_same_v<Base, JvmControlDbTest>)
        v.emplace_back("QMDJNI_DB_PASSWORD", this->db().database().password().toAscii());
    std::stringstream launcher(ZQ_JAVA_LAUNCHER_ENVIRONMENT);
    for (std::string entry; std::getline(launcher, entry, '|');)
        if (const auto eq = entry.find('='); eq != std::string::npos) v.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

template class DirFixture<JvmTest>;
template class DirFixture<JvmControlDbTest>;

StoredObjects storeTableAndStep(qmdtest::QmdDatabase& db, const char* tableName, const char* stepId) {
    EXPECT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    StoredObjects stored;
    InformationResource source;
    EXPECT_EQ(source.setName("ZQJNI source"), 0);
    EXPECT_EQ(source.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(source.setSubdbType(IR_SDBTYPE_KYLAR), 0);
    EXPECT_EQ(source.create(1), 0);
    stored.source = source.getDIRId().toString().toAscii();
    DataResource table;
    EXPECT_EQ(table.setName(tableName), 0);
    EXPECT_EQ(source.createDataResource(&table), 0);
    stored.table = table.getDIRId().toString().toAscii();
    EXPECT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                      " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                      " populationType) VALUES ('" + ZQSTRING(stepId) +
                      "', 'test', CURRENT_TIMESTAMP, 'ZQJNI step', 'Development', 0, 0, 0, 0)"),
              0);
    EXPECT_EQ(db.connection().commit(), 0);
    stored.step = stepId;
    return stored;
}

}  // namespace qmdjnitest
