#include "dirtesting.h"

#include <gtest/gtest.h>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "kvt_zq_com_ZQRC.h"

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
