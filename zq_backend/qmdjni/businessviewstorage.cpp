// The natives of kvt_zq_qmd.QMDBusinessView that load, store, move and
// validate a step, change its relations (in the control database at once;
// 3104 for a step never stored) and list the steps by cascades, tables,
// groups and find conditions (the receiver is the cursor). Wrapper
// arguments may be null, which the library answers; DIRIds and the process
// that a find query fills are required.
#include "AgentSite.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "OLAPCube.h"
#include "Process.h"
#include "SearchCriteria.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "ZQUser.h"
#include "appendedlist.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "steprow.h"

namespace {

using View = BusinessView;

// The name listFirstAllCascades stands for two overloads, so it cannot be a template argument as
// it is. The cast picks the form with one parameter by its exact signature; if that signature
// changes in the library, this line stops compiling instead of quietly binding the other overload.
constexpr auto allCascades = static_cast<ZQRC (View::*)(View*)>(&View::listFirstAllCascades);
// The filter switch is an int in the library but a jboolean in Java. JNI_TRUE is 1 and JNI_FALSE
// is 0, so the Java value means the same thing once it is widened to int.
constexpr auto allCascadesFiltered = static_cast<ZQRC (View::*)(View*, int)>(&View::listFirstAllCascades);
// Java hands over a wrapped StepRow, while the library's populate wants the buffer inside it, so
// this adapter unpacks one into the other. The pointer is dereferenced here, so row.buffer must
// already be set when the call arrives. The lambda captures nothing, which is what lets it be
// passed as a template argument below.
constexpr auto populate = [](View& v, qmdjni::StepRow& row) { v.populate(*row.buffer); };

}  // namespace

extern "C" {

// Writes the step back to its row (the row's own check that no one else
// changed it since it was read).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_update(JNIEnv* env, jobject self) {
    // Load the step before changing it, because the row check compares against the state at the
    // time of reading. For example, if two callers read the same step and the first one updates
    // it, the second one's update is refused until that caller has retrieved the step again.
    return qmdjni::zqrc<View, &View::update>(env, self);
}
// 3142 when no step bears the name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_retrieve(JNIEnv* env, jobject self, jstring name) {
    // The step found is loaded into the receiver itself, so nothing but the outcome is returned. A
    // caller tells success from a missing name by the code in the returned object, not by a null
    // result.
    return qmdjni::zqrc<View, &View::retrieve>(env, self, name);
}

// 3142 when there is no step of the id (the object keeps what it held).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_retrieveId(JNIEnv* env, jobject self, jobject id) {
    // Because a miss leaves the old content in place, a caller that ignores the code goes on
    // working with the step loaded earlier. The id is a required DIRId, which is why it is passed
    // plain and not through nullable.
    return qmdjni::zqrc<View, &View::retrieveId>(env, self, id);
}
// nullable marks a wrapper argument that may be null: the null reference goes on to the library as
// a null pointer, and the library's code for it comes back to Java. An argument without the mark
// is held to be present, so dropping the mark changes what Java callers see for null.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_move(JNIEnv* env, jobject self, jobject newWarehouseIR) {
    return qmdjni::zqrc<View, &View::move>(env, self, qmdjni::nullable(newWarehouseIR));
}
// This takes the same kind of argument as move, so exchanging the two member pointers would still
// compile. The Java name and the member name have to be kept in step by hand, here and in the
// other groups of natives with equal signatures.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_updateEditionTable(JNIEnv* env, jobject self,
                                                                               jobject newWarehouseIR) {
    return qmdjni::zqrc<View, &View::updateEditionTable>(env, self, qmdjni::nullable(newWarehouseIR));
}
// The receiver is the step that becomes the copy and src is the one copied from. Both are the same
// Java class, so a call with the two exchanged compiles and copies in the wrong direction.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_deepCopyNoTargetKeepMaps(JNIEnv* env, jobject self,
                                                                                     jobject src, jstring newBVName) {
    return qmdjni::zqrc<View, &View::deepCopyNoTargetKeepMaps>(env, self, qmdjni::nullable(src), newBVName);
}
// The four level checks share one shape: the receiver is the sole input and the verdict is the
// returned ZQRC. The direction is part of the member name, so DevToTest and TestToDev are separate
// checks and neither stands in for the other.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateDevToTest(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateDevToTest>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateTestToProduction(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateTestToProduction>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateProductionToTest(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateProductionToTest>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateTestToDev(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateTestToDev>(env, self);
}
// Unlike the four checks above, this one names no pair of levels. It is a call of its own, so a
// caller that needs its verdict as well has to ask for it besides the level check.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateParentProduction(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateParentProduction>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::validateRelationships>(env, self);
}
// The setters from here on change relations, which reach the control database at once, so no
// update call has to follow. The reverse holds too: discarding the object afterwards does not undo
// the change. A new step has to be stored first, or the answer is 3104.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setAgentSite(JNIEnv* env, jobject self, jobject newagst) {
    return qmdjni::zqrc<View, &View::setAgentSite>(env, self, qmdjni::nullable(newagst));
}
// Null is not the way to clear the source: it is passed on as a null pointer for the library to
// answer. Clearing has its own native, removeSourceIR, which needs no argument. The target IR and
// the target resource are paired with their removers in the same way.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setSourceIR(JNIEnv* env, jobject self, jobject srcIR) {
    return qmdjni::zqrc<View, &View::setSourceIR>(env, self, qmdjni::nullable(srcIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setTargetIR(JNIEnv* env, jobject self, jobject trIR) {
    return qmdjni::zqrc<View, &View::setTargetIR>(env, self, qmdjni::nullable(trIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setTargetResource(JNIEnv* env, jobject self,
                                                                              jobject trgtRes) {
    return qmdjni::zqrc<View, &View::setTargetResource>(env, self, qmdjni::nullable(trgtRes));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setUpdateSG(JNIEnv* env, jobject self, jobject sg) {
    return qmdjni::zqrc<View, &View::setUpdateSG>(env, self, qmdjni::nullable(sg));
}
// A step can have several hidden DRs, so insert and remove both name the one they mean, whereas
// removeAllHiddenDR takes no argument and drops the whole set. The cubes, notification users and
// notification security groups below are also added and removed one at a time.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertHiddenDR(JNIEnv* env, jobject self, jobject newDR) {
    return qmdjni::zqrc<View, &View::insertHiddenDR>(env, self, qmdjni::nullable(newDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeHiddenDR(JNIEnv* env, jobject self, jobject oldDR) {
    return qmdjni::zqrc<View, &View::removeHiddenDR>(env, self, qmdjni::nullable(oldDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertOLAPCube(JNIEnv* env, jobject self, jobject newCube) {
    return qmdjni::zqrc<View, &View::insertOLAPCube>(env, self, qmdjni::nullable(newCube));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeOLAPCube(JNIEnv* env, jobject self, jobject oldCube) {
    return qmdjni::zqrc<View, &View::removeOLAPCube>(env, self, qmdjni::nullable(oldCube));
}
// Users and security groups are separate notification relations with their own pairs of natives.
// Removing a group therefore goes through removeNotificationSecurityGroup and not through this
// pair, even if the same people are meant.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertNotificationUser(JNIEnv* env, jobject self,
                                                                                   jobject srcUser) {
    return qmdjni::zqrc<View, &View::insertNotificationUser>(env, self, qmdjni::nullable(srcUser));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeNotificationUser(JNIEnv* env, jobject self,
                                                                                   jobject oldUser) {
    return qmdjni::zqrc<View, &View::removeNotificationUser>(env, self, qmdjni::nullable(oldUser));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertNotificationSecurityGroup(JNIEnv* env, jobject self,
                                                                                            jobject srcSecurityGroup) {
    return qmdjni::zqrc<View, &View::insertNotificationSecurityGroup>(env, self, qmdjni::nullable(srcSecurityGroup));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeNotificationSecurityGroup(JNIEnv* env, jobject self,
                                                                                            jobject oldSecurityGroup) {
    return qmdjni::zqrc<View, &View::removeNotificationSecurityGroup>(env, self, qmdjni::nullable(oldSecurityGroup));
}
// The kind of cascade lies in the member called and not in an argument. A link inserted here as
// unconditional is taken away with removePostCascadeToBVUnconditional; the plain and the Fail
// removers address other kinds of link between the same two steps.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBVUnconditional(JNIEnv* env,
                                                                                               jobject self,
                                                                                               jobject pcBVP) {
    return qmdjni::zqrc<View, &View::insertPostCascadeToBVUnconditional>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removePostCascadeToBV(JNIEnv* env, jobject self,
                                                                                  jobject pcBVP) {
    return qmdjni::zqrc<View, &View::removePostCascadeToBV>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removePostCascadeToBVFail(JNIEnv* env, jobject self,
                                                                                      jobject pcBVP) {
    return qmdjni::zqrc<View, &View::removePostCascadeToBVFail>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removePostCascadeToBVUnconditional(JNIEnv* env,
                                                                                               jobject self,
                                                                                               jobject pcBVP) {
    return qmdjni::zqrc<View, &View::removePostCascadeToBVUnconditional>(env, self, qmdjni::nullable(pcBVP));
}
// The step at the other end is named by oldBV, as with the post-cascade removers, but the link is
// looked at from the other side. Both arguments are steps, so take care which one is the receiver
// and which one is passed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removePreCascadeToBV(JNIEnv* env, jobject self,
                                                                                 jobject oldBV) {
    return qmdjni::zqrc<View, &View::removePreCascadeToBV>(env, self, qmdjni::nullable(oldBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeUDPManagedDR(JNIEnv* env, jobject self,
                                                                               jobject oldDR) {
    return qmdjni::zqrc<View, &View::removeUDPManagedDR>(env, self, qmdjni::nullable(oldDR));
}
// The Cascade form is a library call of its own with the same argument as removeUDPManagedDR.
// Exchanging the two would compile without a warning, so check the member name whenever either of
// them is edited.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeUDPManagedDRCascade(JNIEnv* env, jobject self,
                                                                                      jobject oldDR) {
    return qmdjni::zqrc<View, &View::removeUDPManagedDRCascade>(env, self, qmdjni::nullable(oldDR));
}
// The library's removeAllHiddenDRs.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeAllHiddenDR(JNIEnv* env, jobject self) {
    // Java's name is singular and the library's is plural. The exported function name has to
    // follow the Java declaration, since the virtual machine finds a native by that name; the
    // member pointer has to follow the library.
    return qmdjni::zqrc<View, &View::removeAllHiddenDRs>(env, self);
}
// The three removers from here on take no argument, because the step has one source IR, one target
// IR and one target resource at most, and the receiver alone tells which relation is meant.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceIR(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::removeSourceIR>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeTargetIR(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::removeTargetIR>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeTargetResource(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::removeTargetResource>(env, self);
}
// Vectors of QMDAttributeLink and QMDMap (an empty one removes nothing of
// its kind); an element that is no live wrapper of its class refuses the
// call before anything is removed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(JNIEnv* env, jobject self,
                                                                                 jobject srcRes, jobject attrL,
                                                                                 jobject mapsrcL) {
    // The resource may be null and carries the mark for it, while the two Vectors are passed plain
    // and are turned into lists of library objects first. That conversion comes before the library
    // call, which is why a bad element leaves the relations untouched. The Vector order must stay
    // links, then maps, to fit the member's parameters.
    return qmdjni::zqrc<View, &View::removeSourceResource>(env, self, qmdjni::nullable(srcRes), attrL, mapsrcL);
}
// The listings load one step at a time into the receiver, so whatever it held is overwritten. Use
// a fresh object as the cursor, and keep a step that is still needed in another one. The DR is
// given as a wrapper here, whereas listFirstSourceDR further down takes its id.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByDR(JNIEnv* env, jobject self, jobject dr) {
    return qmdjni::zqrc<View, &View::listFirstByDR>(env, self, qmdjni::nullable(dr));
}
// The parent is passed apart from the receiver, because the receiver is filled with the steps
// found. The success, Fail and Unconditional forms are separate queries, so showing all the links
// of a parent takes one listing for each of them.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeGUI(JNIEnv* env, jobject self,
                                                                                      jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeGUI>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFailGUI(JNIEnv* env, jobject self,
                                                                                          jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFailGUI>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeUnconditionalGUI(JNIEnv* env,
                                                                                                   jobject self,
                                                                                                   jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeUnconditionalGUI>(env, self, qmdjni::nullable(parentBV));
}
// The From forms have the same parameter as the three lists above and are just as easy to mix up,
// yet they bind different library queries. Keep From in the Java name and in the member name
// together.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFromGUI(JNIEnv* env, jobject self,
                                                                                          jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFromGUI>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFromFailGUI(JNIEnv* env, jobject self,
                                                                                              jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFromFailGUI>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByPostCascadeFromUnconditionalGUI(
    JNIEnv* env, jobject self, jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstByPostCascadeFromUnconditionalGUI>(env, self, qmdjni::nullable(parentBV));
}
// These three take a step as the parent, and the three with the ending Process take a process
// instead. The two sets cannot replace each other, since the argument is turned into the class
// that the member expects.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVSuccess(JNIEnv* env, jobject self,
                                                                                           jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVSuccess>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVFail(JNIEnv* env, jobject self,
                                                                                        jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVFail>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVUnconditional(JNIEnv* env,
                                                                                                 jobject self,
                                                                                                 jobject parentBV) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVUnconditional>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVSuccessProcess(JNIEnv* env,
                                                                                                  jobject self,
                                                                                                  jobject iprocess) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVSuccessProcess>(env, self, qmdjni::nullable(iprocess));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVFailProcess(JNIEnv* env,
                                                                                               jobject self,
                                                                                               jobject iprocess) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVFailProcess>(env, self, qmdjni::nullable(iprocess));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNotificationBVUnconditionalProcess(
    JNIEnv* env, jobject self, jobject iprocess) {
    return qmdjni::zqrc<View, &View::listFirstNotificationBVUnconditionalProcess>(env, self,
                                                                                  qmdjni::nullable(iprocess));
}
// Types 12 and 13 left out (the publications filtered).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAllCascades__Lkvt_1zq_1qmd_QMDBusinessView_2(
    JNIEnv* env, jobject self, jobject parentBV) {
    // This overload needs the long JNI name, since the Java method is overloaded: after the double
    // underscore comes the argument signature, where _1 stands for an underscore, _2 for a
    // semicolon and Z for a boolean. The part Lkvt_1zq_1qmd_QMDBusinessView_2 is thus one
    // QMDBusinessView argument, and the next native adds Z for its switch.
    return qmdjni::zqrc<View, allCascades>(env, self, qmdjni::nullable(parentBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAllCascades__Lkvt_1zq_1qmd_QMDBusinessView_2Z(
    JNIEnv* env, jobject self, jobject parentBV, jboolean filterPublication) {
    // Here the caller decides about the publications through the flag, where the form above
    // settles it. The constant with two parameters must be used, as the plain member name would be
    // ambiguous.
    return qmdjni::zqrc<View, allCascadesFiltered>(env, self, qmdjni::nullable(parentBV), filterPublication);
}
// It takes no parent and no filter, so it must be called on the same object that ran
// listFirstAllCascades, which holds the open query. It goes on with either overload.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listNextAllCascades(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::listNextAllCascades>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByAgentSiteExclude(JNIEnv* env, jobject self,
                                                                                        jobject as) {
    return qmdjni::zqrc<View, &View::listFirstByAgentSiteExclude>(env, self, qmdjni::nullable(as));
}
// The cube is given by its id, not as a wrapper, so the caller needs no loaded cube. This holds
// for the security group, source DR, source IR and process lists below as well; their ids are
// required and carry no nullable mark.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByOLAPCube(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<View, &View::listFirstByOLAPCube>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstBySG(JNIEnv* env, jobject self, jobject sgID) {
    return qmdjni::zqrc<View, &View::listFirstBySG>(env, self, sgID);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstSourceDR(JNIEnv* env, jobject self, jobject drID) {
    return qmdjni::zqrc<View, &View::listFirstSourceDR>(env, self, drID);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstSourceIR(JNIEnv* env, jobject self, jobject irID) {
    return qmdjni::zqrc<View, &View::listFirstSourceIR>(env, self, irID);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstCascadeExcludeByProcess(JNIEnv* env, jobject self,
                                                                                             jobject processId) {
    return qmdjni::zqrc<View, &View::listFirstCascadeExcludeByProcess>(env, self, processId);
}
// This list and the two SQL ones after it take no argument, so the receiver is both the one input
// and the place where the steps found arrive.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstNoAggreFunc(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::listFirstNoAggreFunc>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstSQLInsert(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::listFirstSQLInsert>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstSQLUpdate(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::listFirstSQLUpdate>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFindProcess(
    JNIEnv* env, jobject self, jobject findList, jboolean AndSeparator, jboolean caseSensitive, jobject iprocess,
    jobject retProcess) {
    // Two processes with different roles are passed: iprocess limits the search and may be null,
    // while retProcess is an output that the query fills and so must be there. The two flags are
    // passed between the conditions and the processes in the order of the library's parameters.
    return qmdjni::zqrc<View, &View::listFirstByFindProcess>(env, self, findList, AndSeparator, caseSensitive,
                                                             qmdjni::nullable(iprocess), retProcess);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFindSubject(JNIEnv* env, jobject self,
                                                                                   jobject findList,
                                                                                   jboolean AndSeparator,
                                                                                   jboolean caseSensitive, jobject isub,
                                                                                   jobject retProcess) {
    // This differs from the process form in the scope alone: a subject takes the place of
    // iprocess. The output is still a process, so retProcess is required here too.
    return qmdjni::zqrc<View, &View::listFirstByFindSubject>(env, self, findList, AndSeparator, caseSensitive,
                                                             qmdjni::nullable(isub), retProcess);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listNextByFindInfo(JNIEnv* env, jobject self,
                                                                               jobject retProcess) {
    // The conditions are not passed again, so the find query has to be open on this receiver from
    // one of the two find calls above. retProcess is filled anew for the step loaded; read or copy
    // what is needed from it before the next call if the same object is passed again.
    return qmdjni::zqrc<View, &View::listNextByFindInfo>(env, self, retProcess);
}
// 1 to 6 for a step that listFirstAllCascades or listNextAllCascades loaded.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCascadeCondition(JNIEnv* env, jobject self) {
    // The number belongs to the step now in the receiver. Read it before listNextAllCascades,
    // which loads another step into the same object, and do not rely on it for a step loaded by
    // another call.
    return qmdjni::value<View, &View::getCascadeCondition>(env, self);
}
// The process that holds the step, borrowed; null for none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getProcess(JNIEnv* env, jobject self, jobject rc) {
    // The return value is taken up by the process, so the outcome goes through rc and not through
    // a returned ZQRC. Being borrowed, the process is not the caller's to release and should not
    // be kept beyond the step.
    return qmdjni::borrowed<View, &View::getProcess>(env, self, rc);
}
// A row that the step select fetched into the buffer, loaded into the step.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_populate(JNIEnv* env, jobject self, jobject buffer) {
    // There is no return code here, so Java learns nothing from the call itself about how the load
    // went. The fetch has to come first and its result has to be checked by the caller before the
    // row is passed in.
    qmdjni::call<View, populate>(env, self, buffer);
}

// The process whose success (failure) starts the step, borrowed; one with
// "peer" 0 for none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getProcessNotificationSuccess(JNIEnv* env, jobject self,
                                                                                        jobject rc) {
    // The inner call gives null when there is no such process, and orPeerZero then turns that null
    // into a Process wrapper whose peer is 0. Callers must therefore test the peer, not the
    // reference, which is the opposite of getProcess above.
    return qmdjni::orPeerZero<Process>(env, qmdjni::borrowed<View, &View::getProcessNotificationSuccess>(env, self, rc));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getProcessNotificationFailure(JNIEnv* env, jobject self,
                                                                                        jobject rc) {
    return qmdjni::orPeerZero<Process>(env, qmdjni::borrowed<View, &View::getProcessNotificationFailure>(env, self, rc));
}
// The relationship rows of the process's steps: the i-th new element of the
// three Vectors is the source id, the target id and the relation's number of
// one row; what the Vectors held stays ahead. A null Vector is the library's
// to answer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_findRelationships(JNIEnv* env, jclass self,
                                                                            jobject ProcessID, jint dataFlag,
                                                                            jobject sourceIDList,
                                                                            jobject targetIDList,
                                                                            jobject relationNameFlag) {
    // The native is static, so there is no receiver to act as a cursor and the rows come back
    // through the Vectors. With 2 elements in each Vector beforehand and 3 rows found, the new
    // ones are at 2, 3 and 4, and index 3 is the second row in all three. The indexes line up only
    // if the Vectors start with equal sizes.
    return qmdjni::zqrc<View, &View::findRelationships>(env, self, ProcessID, dataFlag,
                                                        qmdjni::appending(sourceIDList),
                                                        qmdjni::appending(targetIDList),
                                                        qmdjni::appending(relationNameFlag));
}

}  // extern "C"
