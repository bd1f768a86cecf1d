// The natives of kvt_zq_qmd.QMDBusinessView over the objects related to a
// step and the edits of its relations. Every wrapper handed out is borrowed:
// a relation's objects belong to the step's collection, a computed list's to
// the step until the next call of its native (getAvailableCascade frees its
// steps then); either way the library's frees retire the handles.
#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "OLAPCube.h"
#include "ProgFunc.h"
#include "TrigFunc.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "pointerlists.h"

namespace {

using View = BusinessView;

// The collection of the step's output tables, which the library's
// getOutputDataResource reads the first entry of.
constexpr auto outputTables = [](View& v) { return v.getCollection("BV_TO_Output_DR", 0); };
// A step keeps no child or parent links.
constexpr auto noLinks = [](View&) { return static_cast<RelationCollectionBase*>(nullptr); };
// The View* parameter gives the lambda the shape of a real edit member, so the child argument can
// be handed over in the same way as for the other edits. A default-built ZQRC is what carries the
// code 0.
constexpr auto noChange = [](View&, View*) { return ZQRC(); };

}  // namespace

extern "C" {

// Related objects.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAgentSite(JNIEnv* env, jobject self, jobject rc) {
    // The object is wrapped without taking ownership, so letting go of the wrapper in Java leaves
    // the step's relation intact. The outcome goes into rc because the return value is the object
    // itself.
    return qmdjni::borrowed<View, &View::getAgentSite>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getSourceIR(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<View, &View::getSourceIR>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTargetIR(JNIEnv* env, jobject self, jobject rc) {
    // Source and target have the same signature, so a mistaken member name here would compile and
    // hand out the object from the other end of the step.
    return qmdjni::borrowed<View, &View::getTargetIR>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTargetResource(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<View, &View::getTargetResource>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAggreFunc(JNIEnv* env, jobject self, jobject rc) {
    // The object handed out here is the one the step holds, so edits through the wrapper act on it
    // directly. After destroyAggreFunc do not go on using a wrapper fetched earlier.
    return qmdjni::borrowed<View, &View::getAggreFunc>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTrigFunc(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<View, &View::getTrigFunc>(env, self, rc);
}

// The step's relations.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinkList(JNIEnv* env, jobject self) {
    // The member's return type is enough for the template to know the class of the entries, so no
    // third argument is given. That is different for the lambdas further down, which name the
    // class themselves.
    return qmdjni::relations<View, &View::getAttributeLinkList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVAliasList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getBVAliasList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVScheduleList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getBVScheduleList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getInputDataResourceList(JNIEnv* env, jobject self) {
    // The input tables come through the library's own list member, while the output tables have no
    // such member in use here and take the detour through outputTables.
    return qmdjni::relations<View, &View::getInputDataResourceList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getOutputDataResource(JNIEnv* env, jobject self) {
    // This goes by the collection and not by the library's member of the same name, which yields
    // one table. With two output tables in the relation, both are covered here, while that member
    // would give the first. DataResource is named because the lambda is no typed list member.
    return qmdjni::relations<View, outputTables, DataResource>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getMapList(JNIEnv* env, jobject self) {
    // The order is the one the relation has. For a sorted list use getSortedMapList, which
    // computes a list of its own and therefore goes through pointers.
    return qmdjni::relations<View, &View::getMapList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getOLAPCubeList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getOLAPCubeList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPreCascadeToBVList(JNIEnv* env, jobject self) {
    // To and From are the two ends of the same kind of link and are kept as separate relations of
    // the step. The getters have identical signatures, so the direction rests on the member's name
    // alone.
    return qmdjni::relations<View, &View::getPreCascadeToBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPreCascadeFromBVList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getPreCascadeFromBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeToBVList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getPostCascadeToBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeFromBVList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getPostCascadeFromBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeToBVListFail(JNIEnv* env, jobject self) {
    // The Fail relations are separate from the plain ones, so a caller that wants the complete set
    // of follow-up steps has to read both lists.
    return qmdjni::relations<View, &View::getPostCascadeToBVListFail>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeFromBVListFail(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getPostCascadeFromBVListFail>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTriggeredFromList(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getTriggeredFromList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTriggeredFromListFail(JNIEnv* env, jobject self) {
    return qmdjni::relations<View, &View::getTriggeredFromListFail>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getUDPManagedOutputDRList(JNIEnv* env, jobject self) {
    // The tables here are held in a different relation from the output tables, so
    // getOutputDataResource does not stand in for this list, nor this list for it.
    return qmdjni::relations<View, &View::getUDPManagedOutputDRList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getUDPManagedOutputDRListCascade(JNIEnv* env,
                                                                                           jobject self) {
    return qmdjni::relations<View, &View::getUDPManagedOutputDRListCascade>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getChildBVList(JNIEnv* env, jobject self) {
    // The lambda returns a null collection of the base type. The cast in it is needed, since a
    // bare nullptr would give the lambda the return type nullptr_t, and View is named here because
    // the base type does not tell the class of the entries.
    return qmdjni::relations<View, noLinks, View>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getParentBVList(JNIEnv* env, jobject self) {
    // It shares noLinks with getChildBVList, so the two natives answer alike for whatever step
    // they are called on. If steps ever keep such links, the two need different sources.
    return qmdjni::relations<View, noLinks, View>(env, self);
}

// The lists the step computes and keeps until the next call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAvailableAgentSites(JNIEnv* env, jobject self,
                                                                                 jobject rc) {
    // The list is worked out when the native is called, so a Vector fetched earlier does not
    // follow later changes. The outcome is in rc, because the return value is the list.
    return qmdjni::pointers<View, &View::getAvailableAgentSites>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAvailableCascade(JNIEnv* env, jobject self,
                                                                              jobject rc) {
    // This is the list whose entries do not outlast the next call. Of two Vectors fetched one
    // after the other, the wrappers of the first have lost their steps, so copy the names or ids
    // needed before asking again.
    return qmdjni::pointers<View, &View::getAvailableCascade>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBVScheduleListOrdered(JNIEnv* env, jobject self,
                                                                                   jobject rc) {
    // The schedules are given in a computed order, in contrast to getBVScheduleList, which reads
    // the relation. The wrappers are borrowed, so dropping the Vector does not delete a schedule.
    return qmdjni::pointers<View, &View::getBVScheduleListOrdered>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getSortedMapList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::pointers<View, &View::getSortedMapList>(env, self, rc);
}

// Relation edits; a null object reaches the member as a null pointer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createAttributeLink(JNIEnv* env, jobject self,
                                                                              jobject newAttrLink) {
    // The outcome is returned as an object, so a refused edit does not show up as a Java null or
    // an exception of its own; the caller has to look at the code in it.
    return qmdjni::zqrc<View, &View::createAttributeLink>(env, self, qmdjni::nullable(newAttrLink));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyAttributeLink(JNIEnv* env, jobject self,
                                                                               jobject oldAttrLink) {
    // Where the library frees the object during this call, its handle is retired, and the wrapper
    // passed in then answers neutrally. Read what is still needed from it beforehand.
    return qmdjni::zqrc<View, &View::destroyAttributeLink>(env, self, qmdjni::nullable(oldAttrLink));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createBVAggreFunc(JNIEnv* env, jobject self,
                                                                            jobject newAggref, jobject asscObject) {
    // Both objects may be null independently, and they are forwarded in the member's order, the
    // function first and the associated object second. As both are jobject, an exchange of the two
    // is not noticed when this file is compiled.
    return qmdjni::zqrc<View, &View::createBVAggreFunc>(env, self, qmdjni::nullable(newAggref),
                                                        qmdjni::nullable(asscObject));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyAggreFunc(JNIEnv* env, jobject self, jobject agref) {
    return qmdjni::zqrc<View, &View::destroyAggreFunc>(env, self, qmdjni::nullable(agref));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createBVAlias(JNIEnv* env, jobject self, jobject alias) {
    return qmdjni::zqrc<View, &View::createBVAlias>(env, self, qmdjni::nullable(alias));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyBVAlias(JNIEnv* env, jobject self, jobject alias) {
    return qmdjni::zqrc<View, &View::destroyBVAlias>(env, self, qmdjni::nullable(alias));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createBVSchedule(JNIEnv* env, jobject self,
                                                                           jobject newSchedule) {
    // A Vector from getBVScheduleListOrdered was computed at its own call, so fetch it anew after
    // adding a schedule.
    return qmdjni::zqrc<View, &View::createBVSchedule>(env, self, qmdjni::nullable(newSchedule));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_deleteBVSchedule(JNIEnv* env, jobject self,
                                                                           jobject oldSchedule) {
    return qmdjni::zqrc<View, &View::deleteBVSchedule>(env, self, qmdjni::nullable(oldSchedule));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createMap(JNIEnv* env, jobject self, jobject newMap) {
    return qmdjni::zqrc<View, &View::createMap>(env, self, qmdjni::nullable(newMap));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyMap(JNIEnv* env, jobject self, jobject oldMap) {
    return qmdjni::zqrc<View, &View::destroyMap>(env, self, qmdjni::nullable(oldMap));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createMapsTar(JNIEnv* env, jobject self, jobject targetDR) {
    // Unlike createMap, the argument is the target table and not a map; the maps are made inside
    // the member.
    return qmdjni::zqrc<View, &View::createMapsTar>(env, self, qmdjni::nullable(targetDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createTrigFunc(JNIEnv* env, jobject self, jobject trigger,
                                                                         jobject asscObject) {
    // The pattern is that of createBVAggreFunc: the function object comes first and the associated
    // object second, with either allowed to be null.
    return qmdjni::zqrc<View, &View::createTrigFunc>(env, self, qmdjni::nullable(trigger),
                                                     qmdjni::nullable(asscObject));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyTrigFunc(JNIEnv* env, jobject self, jobject oldtrig) {
    return qmdjni::zqrc<View, &View::destroyTrigFunc>(env, self, qmdjni::nullable(oldtrig));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertPreCascadeToBV(JNIEnv* env, jobject self,
                                                                               jobject pcBVP) {
    // The receiver and the argument are both steps, and the link runs from the first to the
    // second. Exchanging them in Java is no type error but links the steps the other way round.
    return qmdjni::zqrc<View, &View::insertPreCascadeToBV>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBV(JNIEnv* env, jobject self,
                                                                                jobject pcBVP) {
    return qmdjni::zqrc<View, &View::insertPostCascadeToBV>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBVFail(JNIEnv* env, jobject self,
                                                                                    jobject pcBVP) {
    // This edits the relation of the failure branch. Naming insertPostCascadeToBV here by mistake
    // would compile, as both take one step, and would put the link into the other relation.
    return qmdjni::zqrc<View, &View::insertPostCascadeToBVFail>(env, self, qmdjni::nullable(pcBVP));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertSourceResource(JNIEnv* env, jobject self,
                                                                               jobject srcRes) {
    return qmdjni::zqrc<View, &View::insertSourceResource>(env, self, qmdjni::nullable(srcRes));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertUDPManagedDR(JNIEnv* env, jobject self, jobject newDR) {
    // The Cascade form below has the same parameter but a member and a list of its own, so a table
    // added here is to be looked for in getUDPManagedOutputDRList and not in the Cascade list.
    return qmdjni::zqrc<View, &View::insertUDPManagedDR>(env, self, qmdjni::nullable(newDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertUDPManagedDRCascade(JNIEnv* env, jobject self,
                                                                                    jobject newDR) {
    return qmdjni::zqrc<View, &View::insertUDPManagedDRCascade>(env, self, qmdjni::nullable(newDR));
}
// Three lists made for the call (a null Vector: no list); an element that is
// no live wrapper of its class (QMDAttribute, QMDMap, QMDDIRId) refuses the
// call before the library runs. The ids are copies, the objects their wrappers'.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createTargetAttrsMaps(JNIEnv* env, jobject self,
                                                                                jobject targetDR, jobject tarAList,
                                                                                jobject mapList, jobject srcAList) {
    // The three lists have one C++ type, so their order is checked at run time through the class
    // of the elements. Exchanging tarAList and srcAList is refused once an element is found, as
    // QMDAttribute is not QMDDIRId, but two empty Vectors would pass unnoticed. The attributes and
    // maps still belong to their wrappers, so keep those reachable in Java for as long as the
    // objects are in use.
    return qmdjni::zqrc<View, &View::createTargetAttrsMaps>(env, self, qmdjni::nullable(targetDR), tarAList, mapList,
                                                            srcAList);
}
// Code 0 and nothing changed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_insertChildBV(JNIEnv* env, jobject self, jobject child) {
    // The code 0 does not mean that a link exists: getChildBVList reads noLinks and so answers the
    // same before and after this call. A null child gets the same code.
    return qmdjni::zqrc<View, noChange>(env, self, qmdjni::nullable(child));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_removeChildBV(JNIEnv* env, jobject self, jobject child) {
    // It shares noChange with insertChildBV, so removing a child that was not inserted gives code
    // 0 too. A caller cannot use the code to find out whether the child was there.
    return qmdjni::zqrc<View, noChange>(env, self, qmdjni::nullable(child));
}

}  // extern "C"
