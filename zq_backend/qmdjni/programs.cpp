// The natives of kvt_zq_qmd.QMDProgFunc, QMDProgType and QMDProgParm: program
// definitions with their relations and parameter lists, program types, and
// program parameters with their lists, data types and notification flags;
// and QMDProgramType's reader of the cell behind it. A parameter's value may
// be a password: it is set through a SecretText and traced nowhere.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "TimeStamp.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "UDPInstance.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDProgFunc.h"
#include "kvt_zq_qmd_QMDProgParm.h"
#include "kvt_zq_qmd_QMDProgType.h"
#include "kvt_zq_qmd_QMDProgramType.h"
#include "wipedtext.h"

namespace qmdjni {

// The number behind a QMDProgramType wrapper.
struct ProgramTypeCell {
    // Wrappers of equal numbers share one cell, so the number must not change after internedCell
    // has set it: writing it through one wrapper would change what the others read and leave the
    // cell under the wrong map key.
    std::int32_t number;
};

}  // namespace qmdjni

namespace {

using qmdjni::ProgramTypeCell;

// The cell of a number: one per distinct number for the life of the process,
// since QMDProgramType has no peerFinalize that could free one per call.
// Never freed, so its handle stays live as long as a wrapper may hold it.
ProgramTypeCell* internedCell(std::int32_t number) {
    // C++ initialises a function-local static exactly once, even when several Java threads arrive
    // together, so the mutex and the map below need no set-up call. The mutex then guards the
    // map's contents.
    static std::mutex mutex;
    // The map is held by a pointer that is not deleted, so no static destructor takes it down at
    // process exit while another thread may still be looking up a number.
    static auto* cells = new std::map<std::int32_t, ProgramTypeCell*>;
    std::lock_guard lock(mutex);
    // operator[] adds a null entry for a number not seen before, and the reference lets the next
    // line fill that entry in place. For the numbers 3, 5, 3 the map ends with two cells, and the
    // first and third calls return the same pointer.
    ProgramTypeCell*& cell = (*cells)[number];
    // If the allocation throws, the entry stays null, so a later call with the same number tries
    // again instead of returning a broken cell.
    if (!cell) cell = new ProgramTypeCell{number};
    return cell;
}

// The library's number also when rc reports a failure.
constexpr auto programTypeCell = [](ProgFunc& definition, ZQRC& rc) { return internedCell(definition.getProgType(rc)); };

// The parameters that the library appends to the list for its caller: the
// Vector stays as it was, so nothing else would own them. They go when the
// call ends, also when the library throws.
class DropAppended {
public:
    // The count has to be taken before the library call, because it marks where the caller's
    // parameters end. With 2 parameters from the Vector and 3 appended by the library, given_ is 2
    // and the destructor deletes the entries at 2, 3 and 4. A null list counts as 0.
    explicit DropAppended(ZQLIST<ProgParm*>* list) : list_(list), given_(list ? list->entries() : 0) {}
    // A copied guard would delete the same appended parameters a second time, so copying and
    // assignment are ruled out.
    DropAppended(const DropAppended&) = delete;
    DropAppended& operator=(const DropAppended&) = delete;
    ~DropAppended() {
        // The list is tested in the loop condition, so a null one ends the loop before entries()
        // is reached. The entries are deleted but not taken out of the list, so nothing may follow
        // their pointers afterwards. The loop relies on the library appending at the end: a
        // parameter inserted further forward would push one of the caller's own past given_ and
        // get it deleted.
        for (std::size_t i = given_; list_ && i < list_->entries(); ++i) delete list_->at(i);
    }

private:
    // Borrowed from the caller: the list itself is not freed here and must outlive the guard.
    ZQLIST<ProgParm*>* list_;
    // How many leading entries belong to the caller; entries from this index on are the guard's to
    // delete.
    std::size_t given_;
};
// Stands in for the library method as the template argument of the populateProgParmList native.
// The guard is a local, so its destructor runs after the library has returned its code and no
// longer works on the appended parameters.
constexpr auto populateDropped = [](ZQLIST<ProgParm*>* list, UDPBaseFunc* refObject) {
    DropAppended appended(list);
    return ProgParm::populateProgParmList(list, refObject);
};

// A value may be a password: every copy of the GUI's text is wiped, and so
// is the binding's copy of a value it hands to the GUI.
constexpr auto setParmData = [](ProgParm& parm, const qmdjni::SecretText& data) { return parm.setParmData(data.text()); };
// The result is wrapped straight away, so the text travels to the Java string conversion inside an
// object that wipes it, with no plain named copy left in this function.
constexpr auto parmData = [](ProgParm& parm) { return qmdjni::WipedText{parm.getParmData()}; };
// Serves the getTokenizedParmData native, whose arguments arrive in this order. The instance and
// the step are pointers and may be null, while the time stamp and the return code are references
// and need an object behind them; rc is how the library's failure gets back to the caller.
constexpr auto tokenizedParmData = [](ProgParm& parm, UDPInstance* instance, BusinessView* step, TimeStamp& tokenTS,
                                      long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    // The text is wrapped as in parmData, because filling in tokens may still yield a secret
    // value. The parent's id came in by value, so moving it on empties this function's own copy
    // and leaves the caller's id alone.
    return qmdjni::WipedText{
        parm.getTokenizedParmData(instance, step, tokenTS, bvEdtn, std::move(parentBVId), parentbvEdtn, rc)};
};

}  // namespace

extern "C" {

// QMDProgFunc.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_peerInitialize(JNIEnv* env, jobject self) {
    // The Java virtual machine finds a native by its exported symbol, in which "_1" stands for an
    // underscore in the Java name: kvt_1zq_1qmd is the package kvt_zq_qmd. Renaming a function
    // here, or its Java method, still compiles but makes the Java call fail with an
    // UnsatisfiedLinkError.
    qmdjni::peerInitialize<ProgFunc>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_peerFinalize(JNIEnv* env, jobject self) {
    // Pairs with peerInitialize for the same native type. The template argument must match the one
    // used there, since it decides which destructor runs on the peer.
    qmdjni::peerFinalize<ProgFunc>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_create(JNIEnv* env, jobject self, jboolean isNew) {
    // The library method is a template argument, so its signature is checked against the Java
    // arguments at compile time. The same pattern carries the natives below: the arguments after
    // self go to the method in the order written.
    return qmdjni::zqrc<ProgFunc, &ProgFunc::create>(env, self, isNew);
}
// A class-level native: it receives the Java class instead of an object, so a definition can be
// destroyed by its id without being retrieved first.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean destroyRel) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::isInUse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::validateRelationships>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::retrieve>(env, self, name);
}
// Looks up by the program name, the text that setProgramName sets, whereas retrieve above goes by
// the definition's own name. Both take a plain string, so mixing them up would compile.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_retrieveByProgramName(JNIEnv* env, jobject self,
                                                                             jstring name) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::retrieveByProgramName>(env, self, name);
}
// Starts a listing that listNext continues on the same Java object. The other listFirst natives of
// this class differ in the filter they apply.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirst>(env, self);
}
// Takes no argument, so the Java caller has no say here in what is left out.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstExclude(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstExclude>(env, self);
}
// The id is passed without nullable, unlike the related objects of the insert and remove natives
// below: the filter calls for an id object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByAgent(JNIEnv* env, jobject self, jobject agentId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByAgent>(env, self, agentId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByGrp(JNIEnv* env, jobject self, jobject groupId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByGrp>(env, self, groupId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByIR(JNIEnv* env, jobject self, jobject irId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByIR>(env, self, irId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstBySIR(JNIEnv* env, jobject self, jobject sourceId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstBySIR>(env, self, sourceId);
}
// The ids share one Java type here, so the compiler cannot catch a swap; their order has to follow
// the library method, here group and then source.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByGrpSIR(JNIEnv* env, jobject self, jobject groupId,
                                                                         jobject sourceId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByGrpSIR>(env, self, groupId, sourceId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByGrpTIR(JNIEnv* env, jobject self, jobject groupId,
                                                                         jobject targetId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByGrpTIR>(env, self, groupId, targetId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstBySIRTIR(JNIEnv* env, jobject self, jobject sourceId,
                                                                         jobject targetId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstBySIRTIR>(env, self, sourceId, targetId);
}
// With three ids the order is group, target, source, as in the method's name. That is the reverse
// of the source and target order in listFirstBySIRTIR, so arguments cannot be carried over from
// there unchanged.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByGrpTIRSIR(JNIEnv* env, jobject self,
                                                                            jobject groupId, jobject targetId,
                                                                            jobject sourceId) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listFirstByGrpTIRSIR>(env, self, groupId, targetId, sourceId);
}
// No filter is passed, so the selection and the position come from the listFirst call made earlier
// on the same object. Starting another listing on that object in between replaces what this
// continues.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::listNext>(env, self);
}
// nullable lets a Java null through as "no site", which leaves the answer to the library and its
// return code. The other natives that take a related object wrap it the same way.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_insertAgentSite(JNIEnv* env, jobject self, jobject site) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::insertAgentSite>(env, self, qmdjni::nullable(site));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_removeAgentSite(JNIEnv* env, jobject self, jobject site) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::removeAgentSite>(env, self, qmdjni::nullable(site));
}
// The object passed here is an information resource, not an id as in listFirstBySIR, although both
// parameters concern a source.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_insertStoreProcIR(JNIEnv* env, jobject self, jobject source) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::insertStoreProcIR>(env, self, qmdjni::nullable(source));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_removeStoreProcIR(JNIEnv* env, jobject self, jobject source) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::removeStoreProcIR>(env, self, qmdjni::nullable(source));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setContact(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setContact>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setFuncName(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setFuncName>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setProgramName(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setProgramName>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setVBForm(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setVBForm>(env, self, text);
}
// Takes the type as an object, while getProgType below reads it as a number; getProgTypeObj is the
// reader that matches this setter.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setProgTypeObj(JNIEnv* env, jobject self, jobject type) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setProgTypeObj>(env, self, qmdjni::nullable(type));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setUDPGrouping(JNIEnv* env, jobject self, jobject group) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setUDPGrouping>(env, self, qmdjni::nullable(group));
}
// The wrapper returned does not own its object, so finalising it frees nothing and it is of use
// only while the library keeps the type alive. The library's code comes back through rc, so a null
// result is to be read together with it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getProgTypeObj(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<ProgFunc, &ProgFunc::getProgTypeObj>(env, self, rc);
}
// Borrowed on the same terms as getProgTypeObj: the grouping stays the library's and the code
// arrives in rc.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getUDPGrouping(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<ProgFunc, &ProgFunc::getUDPGrouping>(env, self, rc);
}
// The interned cell of the number, "flags" 1 as the GUI expects; nothing frees it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(JNIEnv* env, jobject self, jobject rc) {
    // Goes through programTypeCell because the library yields a bare number, and a wrapper needs
    // an address to hold. The cell comes from internedCell, so the wrapper may outlive the
    // definition it was read from.
    jobject type = qmdjni::borrowed<ProgFunc, programTypeCell>(env, self, rc);
    // Setting a field on a null object is not allowed in JNI, hence the test: when no wrapper came
    // back, the null is returned as it is. The field is written after borrowed has made the
    // wrapper, so 1 is the value the GUI sees.
    if (type) env->SetIntField(type, qmdjni::idsOf<ProgramTypeCell>(env).flags, 1);
    return type;
}
// Reports through rc, unlike getDelimiter of QMDProgType, which takes no return code.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getDelimiter(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<ProgFunc, &ProgFunc::getDelimiter>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getAgentSiteList(JNIEnv* env, jobject self) {
    return qmdjni::relations<ProgFunc, &ProgFunc::getAgentSiteList>(env, self);
}
// The "_1" before List is an underscore in the Java name getAggreFunc_List; the library method is
// spelled without it. getTrigFunc_List below differs from its library method in the same way.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getAggreFunc_1List(JNIEnv* env, jobject self) {
    return qmdjni::relations<ProgFunc, &ProgFunc::getAggreFuncList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getTrigFunc_1List(JNIEnv* env, jobject self) {
    return qmdjni::relations<ProgFunc, &ProgFunc::getTrigFuncList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_getStoreProcIRList(JNIEnv* env, jobject self) {
    return qmdjni::relations<ProgFunc, &ProgFunc::getStoreProcIRList>(env, self);
}
// The Vector's parameters in its order; an empty one leaves none stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(JNIEnv* env, jobject self, jobject parms) {
    return qmdjni::zqrc<ProgFunc, &ProgFunc::setProgParmList>(env, self, parms);
}

// QMDProgramType: the number of its cell, 0 for a "peer" that holds none.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProgramType_getValue(JNIEnv* env, jobject self) {
    // The template argument is a pointer to a data member, not to a function: the number is read
    // straight from the cell that getProgType put behind the wrapper, with no library call and no
    // return code.
    return qmdjni::value<ProgramTypeCell, &ProgramTypeCell::number>(env, self);
}

// QMDProgType.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgType_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ProgType>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgType_peerFinalize(JNIEnv* env, jobject self) {
    // Releases a program type made by peerInitialize above. Wrappers from getProgTypeObj share
    // this Java class but only borrow their object.
    qmdjni::peerFinalize<ProgType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<ProgType, &ProgType::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgType, &ProgType::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<ProgType, &ProgType::retrieveId>(env, self, id);
}
// Finds a type by its text; retrieveProgramNum below finds it by its number. Both load the result
// into the object they are called on.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_retrieveProgramType(JNIEnv* env, jobject self, jstring type) {
    return qmdjni::zqrc<ProgType, &ProgType::retrieveProgramType>(env, self, type);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_retrieveProgramNum(JNIEnv* env, jobject self, jlong number) {
    return qmdjni::zqrc<ProgType, &ProgType::retrieveProgramNum>(env, self, number);
}
// The position is kept with the object, so listNext has to be called on the same wrapper, as for
// QMDProgFunc.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgType, &ProgType::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgType, &ProgType::listNext>(env, self);
}
// Returns the type's text. Despite the similar name, getProgType of QMDProgFunc returns a wrapped
// number, and the number of this class is read with getProgNum.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgType_getProgramType(JNIEnv* env, jobject self) {
    return qmdjni::text<ProgType, &ProgType::getProgramType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_setProgramType(JNIEnv* env, jobject self, jstring type) {
    return qmdjni::zqrc<ProgType, &ProgType::setProgramType>(env, self, type);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgType_getDelimiter(JNIEnv* env, jobject self) {
    return qmdjni::text<ProgType, &ProgType::getDelimiter>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_setDelimiter(JNIEnv* env, jobject self, jstring delimiter) {
    return qmdjni::zqrc<ProgType, &ProgType::setDelimiter>(env, self, delimiter);
}
// The number is a 64-bit jlong here, while the cell behind a QMDProgramType holds 32 bits, so a
// value has to fit the smaller one to be the same in both.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDProgType_getProgNum(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgType, &ProgType::getProgNum>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgType_setProgNum(JNIEnv* env, jobject self, jlong number) {
    return qmdjni::zqrc<ProgType, &ProgType::setProgNum>(env, self, number);
}
// Answers yes or no without a return code, so the caller learns that the type is not valid but not
// why.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProgType_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgType, &ProgType::isValid>(env, self);
}

// QMDProgParm.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ProgParm>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_peerFinalize(JNIEnv* env, jobject self) {
    // Frees a parameter that the GUI constructed. Parameters appended by populateProgParmList get
    // no wrapper and are freed by DropAppended instead.
    qmdjni::peerFinalize<ProgParm>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<ProgParm, &ProgParm::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgParm, &ProgParm::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<ProgParm, &ProgParm::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgParm, &ProgParm::validateRelationships>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_retrieveZQ(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<ProgParm, &ProgParm::retrieveZQ>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_retrieveZQParmData(JNIEnv* env, jobject self, jstring data) {
    return qmdjni::zqrc<ProgParm, &ProgParm::retrieveZQParmData>(env, self, data);
}
// Lists the parameters of one owner. The owner may be null, which reaches the library as none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listFirstByRef(JNIEnv* env, jobject self, jobject owner) {
    return qmdjni::zqrc<ProgParm, &ProgParm::listFirstByRef>(env, self, qmdjni::nullable(owner));
}
// Neither this nor listFirstZQKeysParent takes an owner, unlike listFirstByRef; listNext carries
// on from whichever of the three ran last on this object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listFirstZQKeys(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgParm, &ProgParm::listFirstZQKeys>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listFirstZQKeysParent(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgParm, &ProgParm::listFirstZQKeysParent>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ProgParm, &ProgParm::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_removeProgParm(JNIEnv* env, jobject self, jobject owner) {
    return qmdjni::zqrc<ProgParm, &ProgParm::removeProgParm>(env, self, qmdjni::nullable(owner));
}
// The list is passed as it is, while the owner may be null. Nothing guards appended entries here,
// in contrast to populateProgParmList: this call takes its parameters from the Vector.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_createProgParms(JNIEnv* env, jobject self, jobject parms,
                                                                       jobject owner) {
    return qmdjni::zqrc<ProgParm, &ProgParm::createProgParms>(env, self, parms, qmdjni::nullable(owner));
}
// The Vector's parameters start the list; those the library appends are freed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(JNIEnv* env, jobject self, jobject parms,
                                                                            jobject owner) {
    // populateDropped takes no ProgParm and calls a static library method, so the parameter behind
    // self plays no part in the result. Passing the library method directly would compile just as
    // well, but the parameters it appends would then leak.
    return qmdjni::zqrc<ProgParm, populateDropped>(env, self, parms, qmdjni::nullable(owner));
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getParmData(JNIEnv* env, jobject self) {
    // Must go through parmData and not &ProgParm::getParmData, or the binding's copy of the value
    // would be released without being wiped.
    return qmdjni::text<ProgParm, parmData>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_setParmData(JNIEnv* env, jobject self, jstring data) {
    // The SecretText parameter of setParmData is what keeps the converted text wiped and out of
    // the trace. Naming the library method here instead would lose both.
    return qmdjni::zqrc<ProgParm, setParmData>(env, self, data);
}
// The type travels as a plain number; parmTypeToString and parmTypeFromString below translate
// between that number and its text.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getParmDataType(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::getParmDataType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_setParmDataType(JNIEnv* env, jobject self, jint type) {
    return qmdjni::zqrc<ProgParm, &ProgParm::setParmDataType>(env, self, type);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getOrderNo(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::getOrderNo>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_setOrderNo(JNIEnv* env, jobject self, jlong orderNo) {
    return qmdjni::zqrc<ProgParm, &ProgParm::setOrderNo>(env, self, orderNo);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getZQProgKey(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::getZQProgKey>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_setZQProgKey(JNIEnv* env, jobject self, jboolean progKey) {
    return qmdjni::zqrc<ProgParm, &ProgParm::setZQProgKey>(env, self, progKey);
}
// Class-level like its counterpart parmTypeFromString, since translating a type needs no parameter
// object.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgParm_parmTypeToString(JNIEnv* env, jclass cls, jint type) {
    return qmdjni::text<ProgParm, &ProgParm::parmTypeToString>(env, cls, type);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProgParm_parmTypeFromString(JNIEnv* env, jclass cls, jstring text) {
    return qmdjni::value<ProgParm, &ProgParm::parmTypeFromString>(env, cls, text);
}
// Lists type names, not parameters. This and listNextParmType return the text itself and take no
// rc, so the caller has no return code to test for the end of the list.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listFirstParmType(JNIEnv* env, jobject self) {
    return qmdjni::text<ProgParm, &ProgParm::listFirstParmType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgParm_listNextParmType(JNIEnv* env, jobject self) {
    return qmdjni::text<ProgParm, &ProgParm::listNextParmType>(env, self);
}
// Success, failure and completion each have a make, a reset and an is native. The make and reset
// ones return nothing to Java, so the matching is native is the way to see their effect.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_makeSuccessCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::makeSuccessCondition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_makeFailureCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::makeFailureCondition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_makeCompletionCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::makeCompletionCondition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_resetSuccessCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::resetSuccessCondition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_resetFailureCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::resetFailureCondition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProgParm_resetCompletionCondition(JNIEnv* env, jobject self) {
    qmdjni::call<ProgParm, &ProgParm::resetCompletionCondition>(env, self);
}
// Reads the state that makeSuccessCondition and resetSuccessCondition change; the two natives
// below do the same for failure and completion.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProgParm_isSuccessCondition(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::isSuccessCondition>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProgParm_isFailureCondition(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::isFailureCondition>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProgParm_isCompletionCondition(JNIEnv* env, jobject self) {
    return qmdjni::value<ProgParm, &ProgParm::isCompletionCondition>(env, self);
}
// A null instance or step passes none (the library's 3106 or 3104); the
// editions are their low 32 bits, the parent's id a copy.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getTokenizedParmData(JNIEnv* env, jobject self,
                                                                            jobject instance, jobject step,
                                                                            jobject tokenTS, jlong bvEdtn,
                                                                            jobject parentBVId, jlong parentbvEdtn,
                                                                            jobject rc) {
    // The order must match tokenizedParmData, where the two long editions stand on either side of
    // the parent's id. Swapping them would still compile, as both are jlong. The time stamp and
    // the parent's id are not wrapped in nullable, because the lambda needs an object for each.
    return qmdjni::text<ProgParm, tokenizedParmData>(env, self, qmdjni::nullable(instance), qmdjni::nullable(step),
                                                     tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc);
}
// Class-level and returning several texts at once, so the library's code goes into rc instead of
// being the result.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProgParm_getNotificationEmailServers(JNIEnv* env, jclass cls,
                                                                                   jobject rc) {
    return qmdjni::texts<ProgParm, &ProgParm::getNotificationEmailServers>(env, cls, rc);
}

}  // extern "C"
