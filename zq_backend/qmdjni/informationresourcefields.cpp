// The natives of kvt_zq_qmd.QMDInformationResource over its fields: texts,
// numbers and flags, the texts of the database types and subtypes, the
// longest names a target takes, and the texts the library builds from a
// definition (connect strings, logon parameters, the replication import).
#include "DataResource.h"
#include "InformationResource.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDInformationResource.h"

namespace {

using IR = InformationResource;

// Passwords and connect strings (which carry one) go through a SecretText:
// every copy the binding makes is wiped, and none reaches a trace line.
constexpr auto setPassword = [](IR& ir, const qmdjni::SecretText& password) { return ir.setPassword(password.text()); };
constexpr auto setWebPassword = [](IR& ir, const qmdjni::SecretText& password) {
    return ir.setWebPassword(password.text());
};
constexpr auto setConnectString = [](IR& ir, const qmdjni::SecretText& text) {
    return ir.setODBCConnectString(text.text());
};

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getContact>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setContact(JNIEnv* env, jobject self,
                                                                              jstring icontact) {
    return qmdjni::zqrc<IR, &IR::setContact>(env, self, icontact);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDbName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getDbName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setDbName(JNIEnv* env, jobject self,
                                                                             jstring new_dbName) {
    return qmdjni::zqrc<IR, &IR::setDbName>(env, self, new_dbName);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getHighLevelQualifier(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getHighLevelQualifier>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setHighLevelQualifier(JNIEnv* env, jobject self,
                                                                                         jstring new_HighLQ) {
    return qmdjni::zqrc<IR, &IR::setHighLevelQualifier>(env, self, new_HighLQ);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getHostName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getHostName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setHostName(JNIEnv* env, jobject self,
                                                                               jstring new_hostName) {
    return qmdjni::zqrc<IR, &IR::setHostName>(env, self, new_hostName);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getLUName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getLUName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setLUName(JNIEnv* env, jobject self,
                                                                             jstring new_LUName) {
    return qmdjni::zqrc<IR, &IR::setLUName>(env, self, new_LUName);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getLocalCommand(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getLocalCommand>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setLocalCommand(JNIEnv* env, jobject self,
                                                                                   jstring new_localCmd) {
    return qmdjni::zqrc<IR, &IR::setLocalCommand>(env, self, new_localCmd);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getLocation(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getLocation>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setLocation(JNIEnv* env, jobject self,
                                                                               jstring ilocation) {
    return qmdjni::zqrc<IR, &IR::setLocation>(env, self, ilocation);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getMountString(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getMountString>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setMountString(JNIEnv* env, jobject self,
                                                                                  jstring new_mountString) {
    return qmdjni::zqrc<IR, &IR::setMountString>(env, self, new_mountString);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getPartnerName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getPartnerName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setPartnerName(JNIEnv* env, jobject self,
                                                                                  jstring new_PartnerName) {
    return qmdjni::zqrc<IR, &IR::setPartnerName>(env, self, new_PartnerName);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getPostAccCmd(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getPostAccCmd>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setPostAccCmd(JNIEnv* env, jobject self,
                                                                                 jstring new_postAccCmd) {
    return qmdjni::zqrc<IR, &IR::setPostAccCmd>(env, self, new_postAccCmd);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getPreAccCmd(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getPreAccCmd>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setPreAccCmd(JNIEnv* env, jobject self,
                                                                                jstring new_preAccCmd) {
    return qmdjni::zqrc<IR, &IR::setPreAccCmd>(env, self, new_preAccCmd);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getServerAttribute(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getServerAttribute>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setServerAttribute(JNIEnv* env, jobject self,
                                                                                      jstring new_serverAttr) {
    return qmdjni::zqrc<IR, &IR::setServerAttribute>(env, self, new_serverAttr);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getServerName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setServerName(JNIEnv* env, jobject self,
                                                                                 jstring new_serverName) {
    return qmdjni::zqrc<IR, &IR::setServerName>(env, self, new_serverName);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getUserId(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getUserId>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setUserId(JNIEnv* env, jobject self,
                                                                             jstring new_userId) {
    return qmdjni::zqrc<IR, &IR::setUserId>(env, self, new_userId);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDBVersion(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getDBVersion>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setDBVersion(JNIEnv* env, jobject self,
                                                                                jstring iversion) {
    return qmdjni::zqrc<IR, &IR::setDBVersion>(env, self, iversion);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDBMSServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getDBMSServerName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setDBMSServerName(JNIEnv* env, jobject self,
                                                                                     jstring name) {
    return qmdjni::zqrc<IR, &IR::setDBMSServerName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebURL(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebURL>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebURL(JNIEnv* env, jobject self, jstring url) {
    return qmdjni::zqrc<IR, &IR::setWebURL>(env, self, url);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebHostName(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebHostName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebHostName(JNIEnv* env, jobject self,
                                                                                  jstring hostname) {
    return qmdjni::zqrc<IR, &IR::setWebHostName>(env, self, hostname);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebUserid(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebUserid>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebUserid(JNIEnv* env, jobject self,
                                                                                jstring userid) {
    return qmdjni::zqrc<IR, &IR::setWebUserid>(env, self, userid);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebPassword>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebPassword(JNIEnv* env, jobject self,
                                                                                  jstring password) {
    return qmdjni::zqrc<IR, setWebPassword>(env, self, password);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebPort(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebPort>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebPort(JNIEnv* env, jobject self, jstring port) {
    return qmdjni::zqrc<IR, &IR::setWebPort>(env, self, port);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getWebSiteid(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getWebSiteid>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebSiteid(JNIEnv* env, jobject self,
                                                                                jstring siteid) {
    return qmdjni::zqrc<IR, &IR::setWebSiteid>(env, self, siteid);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDefaultDelimiter(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getDefaultDelimiter>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setDefaultDelimiter(JNIEnv* env, jobject self,
                                                                                       jstring delimiter) {
    return qmdjni::zqrc<IR, &IR::setDefaultDelimiter>(env, self, delimiter);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getPassword>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setPassword(JNIEnv* env, jobject self,
                                                                               jstring new_password) {
    return qmdjni::zqrc<IR, setPassword>(env, self, new_password);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setName(JNIEnv* env, jobject self, jstring iname) {
    return qmdjni::zqrc<IR, &IR::setName>(env, self, iname);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setODBCConnectString(JNIEnv* env, jobject self,
                                                                                        jstring new_ODBCString) {
    return qmdjni::zqrc<IR, setConnectString>(env, self, new_ODBCString);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getOldPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getOldPassword>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getODBCConnectStringGUI(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getODBCConnectStringOld>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDbType(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getDbType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setDbType(JNIEnv* env, jobject self,
                                                                             jint new_dbType) {
    return qmdjni::zqrc<IR, &IR::setDbType>(env, self, new_dbType);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSubdbType(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getSubdbType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setSubdbType(JNIEnv* env, jobject self,
                                                                                jint new_subdbType) {
    return qmdjni::zqrc<IR, &IR::setSubdbType>(env, self, new_subdbType);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getRealDBType(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getRealDBType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setRealDBType(JNIEnv* env, jobject self,
                                                                                 jint isubdbType) {
    return qmdjni::zqrc<IR, &IR::setRealDBType>(env, self, isubdbType);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getCodePage(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getCodePage>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setCodePage(JNIEnv* env, jobject self,
                                                                               jlong new_codePage) {
    return qmdjni::zqrc<IR, &IR::setCodePage>(env, self, new_codePage);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getdefaultRetryCount(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getdefaultRetryCount>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setdefaultRetryCount(JNIEnv* env, jobject self,
                                                                                        jlong iretryCount) {
    return qmdjni::zqrc<IR, &IR::setdefaultRetryCount>(env, self, iretryCount);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getdefaultRetryInterval(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getdefaultRetryInterval>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setdefaultRetryInterval(JNIEnv* env, jobject self,
                                                                                           jlong iretryDelay) {
    return qmdjni::zqrc<IR, &IR::setdefaultRetryInterval>(env, self, iretryDelay);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getUseODBCConnectString(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getUseODBCConnectString>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setUseODBCConnectString(JNIEnv* env, jobject self,
                                                                                           jboolean input) {
    return qmdjni::zqrc<IR, &IR::setUseODBCConnectString>(env, self, input);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getisWarehouse(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::getisWarehouse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setisWarehouse(JNIEnv* env, jobject self,
                                                                                  jboolean new_wh) {
    return qmdjni::zqrc<IR, &IR::setisWarehouse>(env, self, new_wh);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isWebSSLFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::isWebSSLFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebSSLFlag(JNIEnv* env, jobject self,
                                                                                 jboolean on) {
    return qmdjni::zqrc<IR, &IR::setWebSSLFlag>(env, self, on);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isWebSecureFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::isWebSecureFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setWebSecureFlag(JNIEnv* env, jobject self,
                                                                                    jboolean on) {
    return qmdjni::zqrc<IR, &IR::setWebSecureFlag>(env, self, on);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_dbaseTypeToString(JNIEnv* env, jclass cls,
                                                                                     jint ienum) {
    return qmdjni::text<IR, &IR::dbaseTypeToString>(env, cls, ienum);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_dbaseTypeFromString(JNIEnv* env, jclass cls,
                                                                                    jstring enumString) {
    return qmdjni::value<IR, &IR::dbaseTypeFromString>(env, cls, enumString);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_sdbTypeToString(JNIEnv* env, jclass cls,
                                                                                   jint ienum) {
    return qmdjni::text<IR, &IR::sdbTypeToString>(env, cls, ienum);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_sdbTypeFromString(JNIEnv* env, jclass cls,
                                                                                  jstring enumString) {
    return qmdjni::value<IR, &IR::sdbTypeFromString>(env, cls, enumString);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_sdbTypeToStringNONNLV(JNIEnv* env, jclass cls,
                                                                                         jint ienum) {
    return qmdjni::text<IR, &IR::sdbTypeToStringNONNLV>(env, cls, ienum);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_sdbTypeFromStringNONNLV(JNIEnv* env, jclass cls,
                                                                                        jstring enumString) {
    return qmdjni::value<IR, &IR::sdbTypeFromStringNONNLV>(env, cls, enumString);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_dbaseTypeFromsdbType(JNIEnv* env, jclass cls,
                                                                                     jint ienum) {
    return qmdjni::value<IR, &IR::dbaseTypeFromsdbType>(env, cls, ienum);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isCaseSensitive(JNIEnv* env, jclass cls,
                                                                                    jint idbaseType) {
    return qmdjni::value<IR, &IR::isCaseSensitive>(env, cls, idbaseType);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstdbaseType(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::listFirstdbaseType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextdbaseType(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::listNextdbaseType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstsdbType(JNIEnv* env, jobject self,
                                                                                    jstring dbaseTypeStr) {
    return qmdjni::text<IR, &IR::listFirstsdbType>(env, self, dbaseTypeStr);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextsdbType(JNIEnv* env, jobject self,
                                                                                   jstring dbaseTypeStr) {
    return qmdjni::text<IR, &IR::listNextsdbType>(env, self, dbaseTypeStr);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstsdbTypeTarget(JNIEnv* env, jobject self,
                                                                                          jstring dbaseTypeStr) {
    return qmdjni::text<IR, &IR::listFirstsdbTypeTarget>(env, self, dbaseTypeStr);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextsdbTypeTarget(JNIEnv* env, jobject self,
                                                                                         jstring dbaseTypeStr) {
    return qmdjni::text<IR, &IR::listNextsdbTypeTarget>(env, self, dbaseTypeStr);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getTrgDRNameLenMax(JNIEnv* env, jclass cls,
                                                                                    jint IRSubType, jobject rc) {
    return qmdjni::value<IR, &IR::getTrgDRNameLenMax>(env, cls, IRSubType, rc);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getTrgPrefixLenMax(JNIEnv* env, jclass cls,
                                                                                    jint IRSubType, jobject rc) {
    return qmdjni::value<IR, &IR::getTrgPrefixLenMax>(env, cls, IRSubType, rc);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getTrgAttrNameLenMax(JNIEnv* env, jclass cls,
                                                                                      jint IRSubType, jobject rc) {
    return qmdjni::value<IR, &IR::getTrgAttrNameLenMax>(env, cls, IRSubType, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getODBCConnectString(JNIEnv* env, jobject self,
                                                                                        jboolean hidePW) {
    return qmdjni::text<IR, &IR::getODBCConnectString>(env, self, hidePW);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getFFLANODBCConnectString(JNIEnv* env, jobject self,
                                                                                             jobject dr,
                                                                                             jlong bvedition,
                                                                                             jobject rc) {
    return qmdjni::text<IR, &IR::getFFLANODBCConnectString>(env, self, qmdjni::nullable(dr), bvedition, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSAPConnectString(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getSAPConnectString>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getYXNLogonParm(JNIEnv* env, jobject self) {
    return qmdjni::text<IR, &IR::getYXNLogonParm>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSAPLogonParam(JNIEnv* env, jobject self,
                                                                                    jobject rc) {
    return qmdjni::text<IR, &IR::getSAPLogonParam>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_setSAPLogonParam(JNIEnv* env, jobject self,
                                                                                 jstring text) {
    qmdjni::call<IR, &IR::setSAPLogonParam>(env, self, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getImportJRTableNamesSQL(
    JNIEnv* env, jobject self, jstring schemaFilter, jstring tableFilter, jstring captureSchema, jlong filterFlag) {
    return qmdjni::text<IR, &IR::getImportJRTableNamesSQL>(env, self, schemaFilter, tableFilter, captureSchema,
                                                           filterFlag);
}

}  // extern "C"
