// The natives of kvt_zq_qmd.QMDInformationResource, a warehouse source or
// target: its life cycle, links, relation and text lists, access check,
// transformers and cursors. Its fields, type texts, name limits and connect
// strings are in informationresourcefields.cpp.
#include "InformationResource.h"

#include "AgentSite.h"
#include "DataResource.h"
#include "ProgFunc.h"
#include "SecurityGroup.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDInformationResource.h"
#include "qmdfailure.h"

namespace {

using IR = InformationResource;

// The overloads, chosen by the Java signature: a null argument reaches the
// one-argument member as a null pointer.
constexpr auto firstAccess = static_cast<ZQRC (IR::*)()>(&IR::listFirstWarehouseAccess);
// The cast is what selects the overload: the bare name stands for both members, and auto has no
// target type to choose by. It also fixes the exact signature, so a changed parameter or return
// type in the library stops the build here.
constexpr auto firstAccessOf = static_cast<ZQRC (IR::*)(IR*)>(&IR::listFirstWarehouseAccess);
// Non-warehouse twin of firstAccess, used by the native whose JNI name ends in two underscores.
constexpr auto firstNonAccess = static_cast<ZQRC (IR::*)()>(&IR::listFirstNonWarehouseAccess);
// Its argument is a target, while the argument of firstAccessOf is a source; both are plain IR
// pointers, so the compiler cannot tell them apart.
constexpr auto firstNonAccessOf = static_cast<ZQRC (IR::*)(IR*)>(&IR::listFirstNonWarehouseAccess);

// The library builds no black-out periods: null, with what it said in rc.
constexpr auto blackOutPeriods = [](IR& ir, ZQRC& rc) -> RelationCollectionBase* {
    // The lambda spells out its return type so that relations receives a RelationCollectionBase
    // pointer, whatever pointer type the member itself declares.
    return ir.getBlackOutPeriodList(rc);
};

// The GUI's text would be the WHERE clause of a statement; no free text
// reaches one (searches go through the find conditions): refused, and no
// search is opened, so the next listNextByAttribute finds none.
constexpr auto refuseFreeText = [](IR&, const ZQSTRING&) {
    // Neither parameter has a name because neither is used: the object is left as it was and the
    // text is not looked at, so each call gives the same code. The text in the last argument names
    // the library member that the GUI believes it called.
    return qmd::failure(qmd::kNameRefused, qmd::kFindModule, "InformationResource::listFirstByAttribute");
};
// The text names no owner object, which a table search needs: an empty
// list, and no search opened.
constexpr auto noTableList = [](IR&, const ZQSTRING&) {
    // The code differs from the one above on purpose of meaning: kNotFound reads as a list without
    // entries, kNameRefused as a search that was turned down.
    return qmd::failure(qmd::kNotFound, qmd::kFindModule, "InformationResource::listFirstByTable");
};

}  // namespace

extern "C" {

// The peer is the library's own InformationResource with no holder around it, which is why most
// natives below can name a member pointer directly. A lambda or a cast constant stands in only
// where the member is overloaded or must not be reached.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<IR>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<IR>(env, self);
}
// Like most natives here it returns a new-style result pair in one object: the ZQRC is the whole
// answer, and a failure of the library is read from it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<IR, &IR::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::update>(env, self);
}
// Only the return code goes back to Java, so the object's data is to be read from the receiver
// afterwards, through its own getters.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<IR, &IR::retrieve>(env, self, name);
}
// The id is a QMDDIRId peer, not a text. It is passed without nullable, unlike the link arguments
// further down.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<IR, &IR::retrieveId>(env, self, id);
}
// Static in Java, so a jclass stands where the others have an object, and the id alone says what
// to destroy. No peer is passed, so one that the GUI still holds for the same id is not touched by
// this function.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_destroyID(JNIEnv* env, jclass cls, jobject id,
                                                                             jboolean destroyRel) {
    return qmdjni::zqrc<IR, &IR::destroyID>(env, cls, id, destroyRel);
}
// The answer is a ZQRC and not a boolean, so the caller has to look at the code to learn whether
// the resource is in use.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::isInUse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::validateRelationships>(env, self);
}
// There are two results: the return value tells how the check went, and the flag travels in a
// boolean array, since Java passes a plain boolean by value and could not see a change to it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_checkUserAccess(JNIEnv* env, jobject self,
                                                                                   jbooleanArray accessFlag) {
    return qmdjni::zqrc<IR, &IR::checkUserAccess>(env, self, accessFlag);
}
// The link arguments here and below are wrapped in nullable: a null from Java arrives at the
// library member as a null pointer, and the member's return code is the answer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_addAgentSite(JNIEnv* env, jobject self,
                                                                                jobject agentSite) {
    return qmdjni::zqrc<IR, &IR::addAgentSite>(env, self, qmdjni::nullable(agentSite));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_removeAgentSite(JNIEnv* env, jobject self,
                                                                                   jobject agentSite) {
    return qmdjni::zqrc<IR, &IR::removeAgentSite>(env, self, qmdjni::nullable(agentSite));
}
// The four security group natives look alike and differ only in add or remove and in source or
// target. Their arguments are the same, so when one is copied, compare the member pointer with the
// function name by eye.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_addSourceSecurityGroup(JNIEnv* env, jobject self,
                                                                                          jobject secGrp) {
    return qmdjni::zqrc<IR, &IR::addSourceSecurityGroup>(env, self, qmdjni::nullable(secGrp));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_removeSourceSecurityGroup(JNIEnv* env, jobject self,
                                                                                             jobject secGrp) {
    return qmdjni::zqrc<IR, &IR::removeSourceSecurityGroup>(env, self, qmdjni::nullable(secGrp));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_addTargetSecurityGroup(JNIEnv* env, jobject self,
                                                                                          jobject secGrp) {
    return qmdjni::zqrc<IR, &IR::addTargetSecurityGroup>(env, self, qmdjni::nullable(secGrp));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_removeTargetSecurityGroup(JNIEnv* env, jobject self,
                                                                                             jobject secGrp) {
    return qmdjni::zqrc<IR, &IR::removeTargetSecurityGroup>(env, self, qmdjni::nullable(secGrp));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_createDataResource(JNIEnv* env, jobject self,
                                                                                      jobject new_DR) {
    return qmdjni::zqrc<IR, &IR::createDataResource>(env, self, qmdjni::nullable(new_DR));
}
// Three objects take part: the receiver, the data resource and the target. Each argument is
// wrapped on its own, so either may be null without the other, and their order must follow the
// member's.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_moveDataResource(JNIEnv* env, jobject self,
                                                                                    jobject drToMove,
                                                                                    jobject target_IR) {
    return qmdjni::zqrc<IR, &IR::moveDataResource>(env, self, qmdjni::nullable(drToMove), qmdjni::nullable(target_IR));
}
// The return value is only the code; the DR peer that the caller supplies goes to the library
// along with the name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_retrieveDataResource(JNIEnv* env, jobject self,
                                                                                        jstring dr_name, jobject DR) {
    return qmdjni::zqrc<IR, &IR::retrieveDataResource>(env, self, dr_name, qmdjni::nullable(DR));
}
// The relation lists turn the usual pattern round: the collection is the return value and the code
// goes into the caller's rc object. Look at rc when null comes back.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getAgentSiteList(JNIEnv* env, jobject self,
                                                                                    jobject rc) {
    return qmdjni::relations<IR, &IR::getAgentSiteList>(env, self, rc);
}
// Goes through the lambda above instead of a member pointer, but the GUI calls it like the other
// relation lists.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getBlackOutPeriodList(JNIEnv* env, jobject self,
                                                                                         jobject rc) {
    return qmdjni::relations<IR, blackOutPeriods>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getDataResourceList(JNIEnv* env, jobject self,
                                                                                       jobject rc) {
    return qmdjni::relations<IR, &IR::getDataResourceList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupSourceList(JNIEnv* env, jobject self,
                                                                                              jobject rc) {
    return qmdjni::relations<IR, &IR::getSecurityGroupSourceList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupTargetList(JNIEnv* env, jobject self,
                                                                                              jobject rc) {
    return qmdjni::relations<IR, &IR::getSecurityGroupTargetList>(env, self, rc);
}
// Class-level, so no peer is needed to ask. The texts come back as the return value and the code
// in rc.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getZQDefinedDatabaseNames(JNIEnv* env, jclass cls,
                                                                                             jobject rc) {
    return qmdjni::texts<IR, &IR::getZQDefinedDatabaseNames>(env, cls, rc);
}
// The typed variant has a name of its own instead of being a Java overload, so the short JNI name
// without a signature still identifies it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getZQDefinedDatabaseNamesByType(JNIEnv* env,
                                                                                                   jclass cls,
                                                                                                   jint IR_type,
                                                                                                   jobject rc) {
    return qmdjni::texts<IR, &IR::getZQDefinedDatabaseNamesByType>(env, cls, IR_type, rc);
}
// The one text list here that works on an object: it takes self where its neighbours take the
// class, so the receiver must be set up before the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getSchemaSameDatabase(JNIEnv* env, jobject self,
                                                                                         jobject rc) {
    return qmdjni::texts<IR, &IR::getSchemaSameDatabase>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getUniqueHostnameDatabase(JNIEnv* env, jclass cls,
                                                                                             jobject rc) {
    return qmdjni::texts<IR, &IR::getUniqueHostnameDatabase>(env, cls, rc);
}
// IR_type is handed on as the number Java gave; no check against known types is made in this
// function.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_getUniqueHostnameDatabaseByType(JNIEnv* env,
                                                                                                   jclass cls,
                                                                                                   jint IR_type,
                                                                                                   jobject rc) {
    return qmdjni::texts<IR, &IR::getUniqueHostnameDatabaseByType>(env, cls, IR_type, rc);
}
// Transformers have three separate settings, each with a pair of natives to switch it and one to
// ask for it: enabled, registered and fenced. The switching natives return a ZQRC.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_enableTransformers(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::enableTransformers>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_disableTransformers(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::disableTransformers>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_makeTransRegistered(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::makeTransRegistered>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_makeTransUnregistered(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::makeTransUnregistered>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_makeTransFenced(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::makeTransFenced>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_makeTransUnfenced(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::makeTransUnfenced>(env, self);
}
// Takes an rc, which the two questions after it do not. A boolean alone cannot tell "not enabled"
// from a call that failed, so read rc before relying on it.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isEnabledTransformers(JNIEnv* env, jobject self,
                                                                                          jobject rc) {
    return qmdjni::value<IR, &IR::isEnabledTransformers>(env, self, rc);
}
// Has no rc argument, so the library has no way to report a failure through this call; the same
// holds for isTransFenced.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isTransRegistered(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::isTransRegistered>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_isTransFenced(JNIEnv* env, jobject self) {
    return qmdjni::value<IR, &IR::isTransFenced>(env, self);
}
// Starts a cursor. No iterator is passed, unlike QMDenumTable's listFirst, so the receiver is the
// only link between the calls: listNext has to be called on the same object. Each step returns
// just a code, and the entry is read from the receiver.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNext>(env, self);
}
// Continue this list with listNextWarehouse, not with the plain listNext; the same pairing by name
// holds for the NonWarehouse and UnEncrypted lists.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listFirstWarehouse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextWarehouse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNextWarehouse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listFirstNonWarehouse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextNonWarehouse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNextNonWarehouse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listFirstUnEncrypted>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNextUnEncrypted>(env, self);
}
// Not each listFirst has a next of its own name. Those that do are the plain one, Warehouse,
// NonWarehouse, UnEncrypted, ByAttribute and ByTable.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstEncryptedNonBinary(JNIEnv* env,
                                                                                               jobject self) {
    return qmdjni::zqrc<IR, &IR::listFirstEncryptedNonBinary>(env, self);
}
// The two trailing underscores are the JNI long form with an empty signature. Java has two native
// overloads of this name, so both functions must carry their parameter types in the symbol.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccess__(JNIEnv* env,
                                                                                              jobject self) {
    return qmdjni::zqrc<IR, firstAccess>(env, self);
}
// After the double underscore comes the mangled parameter type: L opens the class, _1 is an
// underscore in a name, a bare underscore is a package separator and _2 is the closing semicolon.
// Renaming the package or the class changes both halves of the symbol, and a mismatch shows only
// when Java first calls the method.
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccess__Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject sourceIR) {
    return qmdjni::zqrc<IR, firstAccessOf>(env, self, qmdjni::nullable(sourceIR));
}
// Takes a target where the overload above takes a source. Both are one QMDInformationResource in
// Java, so they could not share a name, and TR keeps them apart.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccessTR(JNIEnv* env, jobject self,
                                                                                              jobject targetIR) {
    return qmdjni::zqrc<IR, &IR::listFirstWarehouseAccessTR>(env, self, qmdjni::nullable(targetIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouseAccess__(JNIEnv* env,
                                                                                                 jobject self) {
    return qmdjni::zqrc<IR, firstNonAccess>(env, self);
}
// Here the unsuffixed name with one argument takes the target, the opposite of
// listFirstWarehouseAccess, so the two families cannot be swapped by name alone.
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouseAccess__Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject targetIR) {
    return qmdjni::zqrc<IR, firstNonAccessOf>(env, self, qmdjni::nullable(targetIR));
}
// The type is given as a text, while listFirstBySystemDB takes its type as a number.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstdbType(JNIEnv* env, jobject self,
                                                                                   jstring dbTypeStr) {
    return qmdjni::zqrc<IR, &IR::listFirstdbType>(env, self, dbTypeStr);
}
// The text is still converted and passed on because the native's signature has it, but
// refuseFreeText does not read it, so each text is answered alike.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByAttribute(JNIEnv* env, jobject self,
                                                                                        jstring whereClauseAttribute) {
    return qmdjni::zqrc<IR, refuseFreeText>(env, self, whereClauseAttribute);
}
// Calls the real library member, although the matching listFirst does not; with no search opened
// it reports that nothing was found.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextByAttribute(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNextByAttribute>(env, self);
}
// Answers with the not-found code at once, so a GUI loop that starts here ends before its first
// entry.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByTable(JNIEnv* env, jobject self,
                                                                                    jstring table) {
    return qmdjni::zqrc<IR, noTableList>(env, self, table);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listNextByTable(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<IR, &IR::listNextByTable>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByProgFunc(JNIEnv* env, jobject self,
                                                                                       jobject progFunc) {
    return qmdjni::zqrc<IR, &IR::listFirstByProgFunc>(env, self, qmdjni::nullable(progFunc));
}
// The source and target lists take the same kind of argument and differ only in the member they
// name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstSourceSG(JNIEnv* env, jobject self,
                                                                                     jobject sourceSG) {
    return qmdjni::zqrc<IR, &IR::listFirstSourceSG>(env, self, qmdjni::nullable(sourceSG));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstTargetSG(JNIEnv* env, jobject self,
                                                                                     jobject targetSG) {
    return qmdjni::zqrc<IR, &IR::listFirstTargetSG>(env, self, qmdjni::nullable(targetSG));
}
// Both conditions travel in one call: the database as text and the type as a number, in the
// member's own order.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstBySystemDB(JNIEnv* env, jobject self,
                                                                                       jstring systemDB, jint IR_type) {
    return qmdjni::zqrc<IR, &IR::listFirstBySystemDB>(env, self, systemDB, IR_type);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByAgent(JNIEnv* env, jobject self,
                                                                                    jobject iAS) {
    return qmdjni::zqrc<IR, &IR::listFirstByAgent>(env, self, qmdjni::nullable(iAS));
}

}  // extern "C"
