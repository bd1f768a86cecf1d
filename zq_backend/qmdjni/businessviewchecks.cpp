// The natives of kvt_zq_qmd.QMDBusinessView that read a step's properties,
// run the checks of a step against a table and hand out what they found,
// and read and give a step's rights. What a check found is the step's list
// of copies: the check's next run frees them, which retires their handles,
// so a wrapper of an earlier Vector then answers neutrally.
#include "AttributeLink.h"
#include "BVSecurity.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "Map.h"
#include "SecurityGroup.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "pointerlists.h"

namespace {

using View = BusinessView;

// The step's column holds the data-not-present behaviour, never this flag.
constexpr auto noMustHaveData = [](View&) { return 0; };

// The relation types are 3 to 6, and the member gives 0 for any other; a
// code outside the enumeration's range is not made one (that would be
// undefined), it is answered as the member answers any other.
constexpr auto recursive = [](View& v, int settype) {
    // The bounds are wider than the valid codes on purpose: with 6 as the largest relation type
    // the enumeration needs three bits, so 0 to 7 can be cast with a defined result. A 7 still
    // goes to the member and comes back as 0, while 8 or -1 stops here with the same 0.
    return settype >= 0 && settype <= 7 ? v.isRecursive(static_cast<View::relationType>(settype)) : 0;
};

// getAuthority is overloaded, so its bare address is ambiguous as a template argument. The cast to
// the full member pointer type picks the overload that returns the outcome itself and writes the
// two flags through int references.
constexpr auto authority = static_cast<ZQRC (View::*)(int&, int&)>(&View::getAuthority);
// This overload spends its return value on the group, which is why the outcome has moved into a
// third reference parameter. A change to either signature in the library makes the cast fail to
// compile instead of silently binding the other overload.
constexpr auto authorityAndGroup = static_cast<SecurityGroup* (View::*)(int&, int&, ZQRC&)>(&View::getAuthority);

}  // namespace

extern "C" {

// Properties read from the step.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getStatus(JNIEnv* env, jobject self) {
    // The member is a template argument, so it is fixed when this file is compiled, and self
    // decides at run time which step is read. Java finds the function by its exported name, in
    // which _1 stands for an underscore of the package name. Renaming the Java method or its
    // package therefore means renaming the function as well.
    return qmdjni::value<View, &View::getStatus>(env, self);
}
// The exported name holds neither parameter nor return types. If the Java declaration and this
// signature drift apart, neither the linker nor the lookup notices, so the two have to be changed
// together, through the generated header.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isInDevelopment(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isInDevelopment>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isInTest(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isInTest>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isInProduction(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isInProduction>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getVersion(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getVersion>(env, self);
}
// Unsigned: zero-extended.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVType(JNIEnv* env, jobject self) {
    // Java has no unsigned integer of this kind, hence the wider jlong. A 32-bit field with every
    // bit set arrives as 4294967295 and not as -1.
    return qmdjni::value<View, &View::getBVType>(env, self);
}
// Signed: sign-extended.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCommitRowCount(JNIEnv* env, jobject self) {
    // Here a negative number has to stay negative: a stored -1 reaches Java as -1, where
    // zero-extending 32 bits would turn it into 4294967295.
    return qmdjni::value<View, &View::getCommitRowCount>(env, self);
}
// This is the way to the content of the data-not-present column. getMustHaveData does not look at
// that column, so the two answers must not be derived from one another.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDataNotPresentBehavior(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getDataNotPresentBehavior>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCommitDelete(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getCommitDelete>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAutoGenSelectStmt(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getAutoGenSelectStmt>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getSelectDistinct(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getSelectDistinct>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getGroupBy(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getGroupBy>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getHaving(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getHaving>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPrimaryKeyNew(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getPrimaryKeyNew>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getForeignKeyNew(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getForeignKeyNew>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isAtomic(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isAtomic>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isValid>(env, self);
}
// A copy per call, owned by its wrapper.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreationTS(JNIEnv* env, jobject self) {
    // Two calls on an unchanged step give two separate objects with equal content, so Java code
    // has to compare them by value and not by reference. Because it is a copy, the timestamp is
    // not affected when the step is later loaded with another row.
    return qmdjni::copy<View, &View::getCreationTS>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getMustHaveData(JNIEnv* env, jobject self) {
    // The lambda takes a step it does not use so that it has the same shape as the member getters
    // and fits the same template. The answer is false whatever the step holds.
    return qmdjni::value<View, noMustHaveData>(env, self);
}

// Properties read through the library.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVTypeKernel(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getBVTypeKernel>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getMaxEditions(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getMaxEditions>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateTarTab(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getCreateTarTab>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAutoGenCreateStmt(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getAutoGenCreateStmt>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getGrantToPublic(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getGrantToPublic>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isPersistent(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::isPersistent>(env, self);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getLastColSeqNmAlter(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getLastColSeqNmAlter>(env, self);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getLastColSeqNmCreate(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getLastColSeqNmCreate>(env, self);
}
// The return value is taken up by the number, so the outcome travels through the rc argument. That
// differs from the natives that return the outcome as their result; a caller has to look at rc
// before relying on the number.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getNextVersion(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<View, &View::getNextVersion>(env, self, rc);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getRetryCount(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<View, &View::getRetryCount>(env, self, rc);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getRetryInterval(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<View, &View::getRetryInterval>(env, self, rc);
}
// A boolean has no spare value to signal a failure, so rc is what lets a caller tell a plain no
// from a read that did not work.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_hasUDP(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<View, &View::hasUDP>(env, self, rc);
}
// The member takes a copy of the id.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCurrentEdition(JNIEnv* env, jobject self, jobject bvid,
                                                                          jobject rc) {
    // The arguments are forwarded in the order the member declares them, the id first and rc last.
    // The id is passed without nullable, unlike the tables of the checks below, so a null id is
    // not turned into a null pointer for the member.
    return qmdjni::value<View, &View::getCurrentEdition>(env, self, bvid, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getEUIJoinXY(JNIEnv* env, jobject self) {
    // Text needs its own template because the library's characters have to become a Java string; a
    // plain numeric conversion, as in the other getters, cannot do that.
    return qmdjni::text<View, &View::getEUIJoinXY>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isRecursive(JNIEnv* env, jobject self, jint settype) {
    // The code goes through the lambda above and not straight to the member, because a Java int
    // can hold numbers the enumeration cannot. A settype of 4 is cast and asked of the member; 12
    // gives false without a call to it.
    return qmdjni::value<View, recursive>(env, self, settype);
}

// The checks; a null table reaches the member as a null pointer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_checkWhereStmt(JNIEnv* env, jobject self, jobject srcRes) {
    // nullable marks the argument as one that may be missing; a bare argument would be treated as
    // required. The result says how the check went, while the entries it found stay behind in the
    // step and are fetched with a separate native.
    return qmdjni::zqrc<View, &View::checkWhereStmt>(env, self, qmdjni::nullable(srcRes));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_checkTargetCols(JNIEnv* env, jobject self, jobject srcRes) {
    return qmdjni::zqrc<View, &View::checkTargetCols>(env, self, qmdjni::nullable(srcRes));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_checkPrimaryKey(JNIEnv* env, jobject self) {
    // This check and the one for foreign keys take no table, so what they examine comes from the
    // step alone.
    return qmdjni::zqrc<View, &View::checkPrimaryKey>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_checkForeignKeys(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::checkForeignKeys>(env, self);
}
// What the last run of each check found: the step's copies.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinksSrcDR(JNIEnv* env, jobject self) {
    // Reading the list does not run a check, so the check has to be called first. Take what is
    // needed from the Vector before running that check again, since the rerun frees the entries
    // behind its wrappers.
    return qmdjni::pointers<View, &View::getFoundConditions>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getMapSrcDRlist(JNIEnv* env, jobject self) {
    return qmdjni::pointers<View, &View::getFoundMaps>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getForeignKeyList(JNIEnv* env, jobject self) {
    // The entries are copies held for the check's result, not the foreign keys of the table
    // itself, so a change made through these wrappers is a change to a copy.
    return qmdjni::pointers<View, &View::getFoundForeignKeys>(env, self);
}

// Rights: element 0 of each array true only for the flag 1, written whatever the outcome.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3Z(JNIEnv* env, jobject self,
                                                                               jbooleanArray read,
                                                                               jbooleanArray update) {
    // The two arrays stand in for the member's int references, since Java cannot pass a boolean by
    // reference. Flags of 1 and 0 give true and false, and a flag of 2 would give false as well.
    // Earlier content of element 0 is lost even when the returned outcome reports an error.
    return qmdjni::zqrc<View, authority>(env, self, read, update);
}
// Both overloads would export the same name without the signature suffix. After the double
// underscore, _3Z stands for a boolean array and _2 for the semicolon that ends a class name.
// Changing a parameter type in Java changes this suffix too.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3ZLkvt_1zq_1com_ZQRC_2(
    JNIEnv* env, jobject self, jbooleanArray read, jbooleanArray update, jobject rc) {
    // The group comes back as a borrowed object, so dropping the Java wrapper does not free it.
    // The outcome is in rc, next to the flags in the two arrays.
    return qmdjni::borrowed<View, authorityAndGroup>(env, self, read, update, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateSecurityGroup(JNIEnv* env, jobject self,
                                                                                 jobject rc) {
    return qmdjni::borrowed<View, &View::getUpdateSecurityGroup>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_giveBVUpdateNoTar(JNIEnv* env, jobject self,
                                                                            jobject updateSG) {
    // The receiver is the step whose rights change and updateSG the group. A null group is let
    // through to the member, which decides what it means, so a refusal shows up in the returned
    // outcome.
    return qmdjni::zqrc<View, &View::giveBVUpdateNoTar>(env, self, qmdjni::nullable(updateSG));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_giveReadUpdateLoggedOnUser(JNIEnv* env, jobject self,
                                                                                     jobject updateSG) {
    return qmdjni::zqrc<View, &View::giveReadUpdateLoggedOnUser>(env, self, qmdjni::nullable(updateSG));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVSecurityList(JNIEnv* env, jobject self) {
    // The entries come from a relation of the step and not from a computed list, hence relations
    // and not pointers. They live as long as the step's collection keeps them.
    return qmdjni::relations<View, &View::getBVSecurityList>(env, self);
}
// The step's list, which the member only empties.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVLoggedOnUserList(JNIEnv* env, jobject self,
                                                                                jobject rc) {
    // Emptying the list drops its entries without freeing them, so a further call does not by
    // itself retire the wrappers of an earlier Vector. That is the difference from the lists of
    // the checks, whose entries the next run frees.
    return qmdjni::pointers<View, &View::getBVLoggedOnUserList>(env, self, rc);
}

}  // extern "C"
