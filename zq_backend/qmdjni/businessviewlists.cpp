// The natives of kvt_zq_qmd.QMDBusinessView that list steps. The receiver's
// step is the cursor: a listFirst native runs its query and loads the first
// step found into it (3142: none, the query closed), listNext the next one
// (3142 at the end, 3712 with no open query). A DIRId is required; any other
// null object argument is passed on as a null pointer.
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "SearchCriteria.h"
#include "Subject.h"
#include "TrigFunc.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

namespace {

using View = BusinessView;

}  // namespace

extern "C" {

// Since the found step is loaded into the receiver, what the receiver held before is replaced. Use
// a fresh object as the cursor and not a step with edits that are still needed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listNext(JNIEnv* env, jobject self) {
    // No filter is passed here: the open query carries it, so this one native continues whichever
    // listFirst native was called last on the receiver. Read a step's properties before calling
    // it, as the next row overwrites them. After a listFirst that gave 3142 the query is closed,
    // so a listNext then gives 3712 and not a second 3142.
    return qmdjni::zqrc<View, &View::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstIRNoAuth(JNIEnv* env, jobject self,
                                                                              jobject inputIR) {
    // The argument filters the query and the receiver takes the result, so the two play different
    // parts although both arrive as jobject. Without nullable a null inputIR would be handled like
    // a missing DIRId instead of reaching the member.
    return qmdjni::zqrc<View, &View::listFirstIRNoAuth>(env, self, qmdjni::nullable(inputIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstIRRead(JNIEnv* env, jobject self,
                                                                            jobject inputIR) {
    // The variants without authority, for read and for update are separate members and not one
    // member with a flag. Nothing in the argument tells them apart, so the native's name and the
    // member it names must be kept in step by hand.
    return qmdjni::zqrc<View, &View::listFirstIRRead>(env, self, qmdjni::nullable(inputIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstIRUpdate(JNIEnv* env, jobject self,
                                                                              jobject inputIR) {
    return qmdjni::zqrc<View, &View::listFirstIRUpdate>(env, self, qmdjni::nullable(inputIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTargetIR(JNIEnv* env, jobject self,
                                                                              jobject targetir) {
    // The parameter has the same Java type as inputIR in the natives above, but here it is matched
    // as the target. Handing the object to the wrong one of the two families gives a different
    // list and no error from the compiler.
    return qmdjni::zqrc<View, &View::listFirstTargetIR>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTargetIRNoAuth(JNIEnv* env, jobject self,
                                                                                    jobject targetir) {
    return qmdjni::zqrc<View, &View::listFirstTargetIRNoAuth>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTargetIRRead(JNIEnv* env, jobject self,
                                                                                  jobject targetir) {
    return qmdjni::zqrc<View, &View::listFirstTargetIRRead>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTargetIRUpdate(JNIEnv* env, jobject self,
                                                                                    jobject targetir) {
    return qmdjni::zqrc<View, &View::listFirstTargetIRUpdate>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTop(JNIEnv* env, jobject self, jobject targetir) {
    // The same kind of argument as in the listFirstTargetIR natives goes to a different member
    // here, so the choice between top and bottom steps lies in which native is called and not in
    // the argument.
    return qmdjni::zqrc<View, &View::listFirstTop>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBottom(JNIEnv* env, jobject self,
                                                                            jobject targetir) {
    return qmdjni::zqrc<View, &View::listFirstBottom>(env, self, qmdjni::nullable(targetir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRNoAuth(JNIEnv* env, jobject self,
                                                                              jobject inputDR) {
    // The DR natives come as a plain form, a Source form and a Target form for each of the three
    // kinds of access, nine in all. A new kind of access needs three natives to keep that pattern
    // whole.
    return qmdjni::zqrc<View, &View::listFirstDRNoAuth>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRNoAuthSource(JNIEnv* env, jobject self,
                                                                                    jobject inputDR) {
    // The Source and Target forms take the same argument, so naming the wrong member here would
    // still compile and would list steps from the other side of the table. Check the suffix on
    // both lines when copying one of these.
    return qmdjni::zqrc<View, &View::listFirstDRNoAuthSource>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRNoAuthTarget(JNIEnv* env, jobject self,
                                                                                    jobject inputDR) {
    return qmdjni::zqrc<View, &View::listFirstDRNoAuthTarget>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRRead(JNIEnv* env, jobject self,
                                                                            jobject inputDR) {
    // Which side of the step the table is on is left open in this form; the two natives after it
    // settle it through their member and not through another parameter.
    return qmdjni::zqrc<View, &View::listFirstDRRead>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRReadSource(JNIEnv* env, jobject self,
                                                                                  jobject inputDR) {
    return qmdjni::zqrc<View, &View::listFirstDRReadSource>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRReadTarget(JNIEnv* env, jobject self,
                                                                                  jobject inputDR) {
    return qmdjni::zqrc<View, &View::listFirstDRReadTarget>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRUpdate(JNIEnv* env, jobject self,
                                                                              jobject inputDR) {
    // The outcome of the first fetch is returned together with the opened query's first row: on
    // success the receiver already holds a step, and calling listNext before reading it would skip
    // that step.
    return qmdjni::zqrc<View, &View::listFirstDRUpdate>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRUpdateSource(JNIEnv* env, jobject self,
                                                                                    jobject inputDR) {
    return qmdjni::zqrc<View, &View::listFirstDRUpdateSource>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRUpdateTarget(JNIEnv* env, jobject self,
                                                                                    jobject inputDR) {
    return qmdjni::zqrc<View, &View::listFirstDRUpdateTarget>(env, self, qmdjni::nullable(inputDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByTargetDR(JNIEnv* env, jobject self,
                                                                                jobject targetDR) {
    // This takes the same kind of table as the listFirstDR natives but carries no access kind in
    // its name. The member alone decides what is filtered, so it cannot be swapped for one of the
    // Target forms without checking that member.
    return qmdjni::zqrc<View, &View::listFirstByTargetDR>(env, self, qmdjni::nullable(targetDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByUDPManagedDR(JNIEnv* env, jobject self,
                                                                                    jobject UDPManagedDR) {
    // The argument is again a table, but matched through another relation than source or target. A
    // step found here need not turn up in listFirstByTargetDR for the same table.
    return qmdjni::zqrc<View, &View::listFirstByUDPManagedDR>(env, self, qmdjni::nullable(UDPManagedDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByHiddenDR(JNIEnv* env, jobject self,
                                                                                jobject hiddenDR) {
    return qmdjni::zqrc<View, &View::listFirstByHiddenDR>(env, self, qmdjni::nullable(hiddenDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrNoAuthSource(JNIEnv* env, jobject self,
                                                                                      jobject inputA) {
    // The filter is an attribute object, passed through nullable. The natives further down that
    // take an AttrId want the identifier instead, and since both are jobject here, a mix-up is not
    // caught while compiling this file.
    return qmdjni::zqrc<View, &View::listFirstAttrNoAuthSource>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrNoAuthTarget(JNIEnv* env, jobject self,
                                                                                      jobject inputA) {
    return qmdjni::zqrc<View, &View::listFirstAttrNoAuthTarget>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrReadSource(JNIEnv* env, jobject self,
                                                                                    jobject inputA) {
    // As with the tables, Source or Target and the access kind are chosen through the member, but
    // attributes have no form that leaves the side open. There are six natives here and not nine.
    return qmdjni::zqrc<View, &View::listFirstAttrReadSource>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrReadTarget(JNIEnv* env, jobject self,
                                                                                    jobject inputA) {
    return qmdjni::zqrc<View, &View::listFirstAttrReadTarget>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrUpdateSource(JNIEnv* env, jobject self,
                                                                                      jobject inputA) {
    return qmdjni::zqrc<View, &View::listFirstAttrUpdateSource>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAttrUpdateTarget(JNIEnv* env, jobject self,
                                                                                      jobject inputA) {
    return qmdjni::zqrc<View, &View::listFirstAttrUpdateTarget>(env, self, qmdjni::nullable(inputA));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByParent(JNIEnv* env, jobject self,
                                                                              jobject childBV) {
    // Mind the direction: the argument is the child, and the steps listed are found from it, while
    // listFirstChildBV starts from the parent. Both take a step, so passing the wrong one compiles
    // and simply runs another search.
    return qmdjni::zqrc<View, &View::listFirstByParent>(env, self, qmdjni::nullable(childBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstChildBV(JNIEnv* env, jobject self,
                                                                             jobject parentBV) {
    // The receiver is the cursor and not the parent. Passing one Java object as both would let the
    // first row found overwrite the parent, so use two objects.
    return qmdjni::zqrc<View, &View::listFirstChildBV>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascade(JNIEnv* env, jobject self,
                                                                                   jobject parentBV) {
    // The four cascade natives from here on take the same parentBV and differ in direction (From
    // or not) and in the branch (Fail or not). Both words have to agree between the native and the
    // member it names.
    return qmdjni::zqrc<View, &View::listFirstByPostCascade>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFail(JNIEnv* env, jobject self,
                                                                                       jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFail>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFrom(JNIEnv* env, jobject self,
                                                                                       jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFrom>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFromFail(JNIEnv* env, jobject self,
                                                                                           jobject parentBV) {
    // This one combines both suffixes, and their order matters: it is FromFail here, while the
    // relation getters of the same class put Fail after List.
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFromFail>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByTriggeredList(JNIEnv* env, jobject self,
                                                                                     jobject asscTrig) {
    // The argument is a trigger function object and not a step, although the natives just above
    // take steps. The steps that come back are loaded into the receiver as usual.
    return qmdjni::zqrc<View, &View::listFirstByTriggeredList>(env, self, qmdjni::nullable(asscTrig));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByTriggeredListFail(JNIEnv* env, jobject self,
                                                                                         jobject asscTrig) {
    return qmdjni::zqrc<View, &View::listFirstByTriggeredListFail>(env, self, qmdjni::nullable(asscTrig));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTopBySubject(JNIEnv* env, jobject self,
                                                                                  jobject subjectInput) {
    // The subject is passed as an object and may be null. listFirstBySubject, with a similar name,
    // takes the subject's identifier and does not accept a null.
    return qmdjni::zqrc<View, &View::listFirstTopBySubject>(env, self, qmdjni::nullable(subjectInput));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByForeignKey(JNIEnv* env, jobject self,
                                                                                  jobject AttrId) {
    // The identifier is passed bare because it is required. Adding nullable here would change the
    // rule for null that the natives taking a DIRId share.
    return qmdjni::zqrc<View, &View::listFirstByForeignKey>(env, self, AttrId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByJoinAttr1(JNIEnv* env, jobject self,
                                                                                 jobject AttrId) {
    // This native and the next take the same AttrId and differ in which of the two join attributes
    // is matched. To find steps that use an attribute on either side, both lists have to be run,
    // one after the other if the same cursor is used.
    return qmdjni::zqrc<View, &View::listFirstByJoinAttr1>(env, self, AttrId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByJoinAttr2(JNIEnv* env, jobject self,
                                                                                 jobject AttrId) {
    return qmdjni::zqrc<View, &View::listFirstByJoinAttr2>(env, self, AttrId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPrimaryKey(JNIEnv* env, jobject self,
                                                                                  jobject PrimaryKeyId) {
    return qmdjni::zqrc<View, &View::listFirstByPrimaryKey>(env, self, PrimaryKeyId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByProcess(JNIEnv* env, jobject self,
                                                                               jobject processId) {
    // An identifier says nothing about the kind of object it belongs to. An id taken from another
    // kind of object has the right Java class here too, so the caller must make sure it is a
    // process id.
    return qmdjni::zqrc<View, &View::listFirstByProcess>(env, self, processId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBySubject(JNIEnv* env, jobject self,
                                                                               jobject collId) {
    // The plain, Read and Update forms share the required collId, and the access kind again sits
    // in the member's name. Here the form without a suffix takes the place that NoAuth has in the
    // other families.
    return qmdjni::zqrc<View, &View::listFirstBySubject>(env, self, collId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBySubjectRead(JNIEnv* env, jobject self,
                                                                                   jobject collId) {
    return qmdjni::zqrc<View, &View::listFirstBySubjectRead>(env, self, collId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBySubjectUpdate(JNIEnv* env, jobject self,
                                                                                     jobject collId) {
    return qmdjni::zqrc<View, &View::listFirstBySubjectUpdate>(env, self, collId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByUDP(JNIEnv* env, jobject self, jobject UDPId) {
    return qmdjni::zqrc<View, &View::listFirstByUDP>(env, self, UDPId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAvailableChildBV(JNIEnv* env, jobject self,
                                                                                      jobject parentBV,
                                                                                      jobject targetIR) {
    // Each argument gets its own nullable, so either may be missing without affecting the other: a
    // parent with a null targetIR reaches the member as a pointer followed by a null pointer. The
    // order must stay parent first, then target.
    return qmdjni::zqrc<View, &View::listFirstAvailableChildBV>(env, self, qmdjni::nullable(parentBV),
                                                                qmdjni::nullable(targetIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAvailableChildBVPhysical(JNIEnv* env, jobject self,
                                                                                              jobject parentBV,
                                                                                              jobject targetIR) {
    // The parameters are the same as in the native above, so the Physical suffix is the whole
    // difference. A change to the parameters of one should be checked against the other.
    return qmdjni::zqrc<View, &View::listFirstAvailableChildBVPhysical>(env, self, qmdjni::nullable(parentBV),
                                                                        qmdjni::nullable(targetIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByMapLiteral(JNIEnv* env, jobject self,
                                                                                  jobject sourceDR, jstring attrName) {
    // attrName needs no nullable: a jstring has a type of its own in C++, so it can be told from
    // the bare jobject of a DIRId. A null name is passed on as a null pointer, as the table is.
    return qmdjni::zqrc<View, &View::listFirstByMapLiteral>(env, self, qmdjni::nullable(sourceDR), attrName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBySourceDR(JNIEnv* env, jobject self,
                                                                                jobject sourceDR, jstring attrName) {
    return qmdjni::zqrc<View, &View::listFirstBySourceDR>(env, self, qmdjni::nullable(sourceDR), attrName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstManualSelect(JNIEnv* env, jobject self,
                                                                                  jobject sourceDR, jstring attrName) {
    // Three natives in a row take a table and a name with identical parameters, so the compiler
    // cannot tell a wrong member from the right one; the member's name must match the native's.
    return qmdjni::zqrc<View, &View::listFirstManualSelect>(env, self, qmdjni::nullable(sourceDR), attrName);
}
// A Vector of QMDSearchCriteria (null: no list), the flags as 1 and 0; an
// element that is no live wrapper of its class refuses the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFind(JNIEnv* env, jobject self, jobject findList,
                                                                            jboolean AndSeparator,
                                                                            jboolean caseSensitive) {
    // findList is passed bare like a DIRId, yet here a null is accepted. Of three criteria with a
    // dead second one, the other two are not searched for on their own, because the whole call is
    // refused. The two flags have the same type, so swapping them compiles and changes the search.
    return qmdjni::zqrc<View, &View::listFirstByFind>(env, self, findList, AndSeparator, caseSensitive);
}

}  // extern "C"
