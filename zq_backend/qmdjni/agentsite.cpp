// The natives of kvt_zq_qmd.QMDAgentSite and QMDAggreFunc: the agent sites
// that run steps, with their lists and relations, and the program instances
// that populate steps.
#include "AgentSite.h"
#include "AggreFunc.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDAgentSite.h"
#include "kvt_zq_qmd_QMDAggreFunc.h"

namespace {

// The password goes through a SecretText: every copy of it that the
// binding makes is wiped, and none reaches a trace line.
constexpr auto setPassword = [](AgentSite& site, const qmdjni::SecretText& password) {
    // The lambda exists for its parameter type: the binding converts the Java string to what the
    // callable takes, here a SecretText. The text is handed on within the call and no reference to
    // it is kept here.
    return site.setSitePassword(password.text());
};

}  // namespace

extern "C" {

// The JVM finds a native by its exported name, in which an underscore of the Java name is written
// _1: the package kvt_zq_qmd becomes kvt_1zq_1qmd. Renaming the Java class, its package or a
// method therefore means renaming the function here, or the call ends in an UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<AgentSite>(env, self);
}
// The peer functions and the other natives of this Java class must name the same C++ class,
// because the template argument alone says what type the peer has.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<AgentSite>(env, self);
}

// Life cycle.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_create(JNIEnv* env, jobject self, jboolean isNew) {
    // The class and the member are template arguments, fixed at compile time; the Java arguments
    // follow env and self in the order in which the member takes them.
    return qmdjni::zqrc<AgentSite, &AgentSite::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::update>(env, self);
}
// Looks the site up by name, where retrieveId takes the id object instead.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<AgentSite, &AgentSite::retrieve>(env, self, name);
}
// Neither this native nor retrieveLocal takes a key: which site is meant is decided in AgentSite.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_retrieveDefault(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::retrieveDefault>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_retrieveLocal(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::retrieveLocal>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<AgentSite, &AgentSite::retrieveId>(env, self, id);
}
// A static native: it gets the class instead of an object, so the id argument alone says which
// site is destroyed, and no Java peer is involved.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean destroyRel) {
    return qmdjni::zqrc<AgentSite, &AgentSite::destroyId>(env, cls, id, destroyRel);
}
// Answers with a return-code object, not a boolean as isValid does, so a Java caller has to
// examine the code to learn the result.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::isInUse>(env, self);
}
// A bare boolean leaves no room for an error code, unlike the natives around it that go through
// zqrc.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<AgentSite, &AgentSite::isValid>(env, self);
}
// True only for a site without a host name: the machine's own name is a remote site.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_isLocal(JNIEnv* env, jobject self) {
    return qmdjni::value<AgentSite, &AgentSite::isLocal>(env, self);
}

// Properties.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteHostName(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getSiteHostName>(env, self);
}
// The setters hand back the member's return code. A caller that ignores the object does not notice
// when a value was refused.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setSiteHostName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setSiteHostName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteUserId(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getSiteUserId>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setSiteUserId(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setSiteUserId>(env, self, value);
}
// The GUI's dialog shows the passwords: they cross in the clear, untraced.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSitePassword(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getSitePassword>(env, self);
}
// Reads a second password member, separate from the one that getSitePassword returns.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getOldSitePassword(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getOldSitePassword>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setSitePassword(JNIEnv* env, jobject self,
                                                                       jstring password) {
    // Passes the setPassword lambda, not the member itself. Naming &AgentSite::setSitePassword
    // here would go round the SecretText conversion.
    return qmdjni::zqrc<AgentSite, setPassword>(env, self, password);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getContact>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setContact(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setContact>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getModuleName(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::getModuleName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setModuleName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setModuleName>(env, self, value);
}
// The operating system crosses as its integer code; OSTypeToString turns such a code into a name.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteOS(JNIEnv* env, jobject self) {
    return qmdjni::value<AgentSite, &AgentSite::getSiteOS>(env, self);
}
// Java can pass any int, while the member works with the ostype codes, so callers should use
// values obtained from getSiteOS or OSTypeFromString.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setSiteOS(JNIEnv* env, jobject self, jint os) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setSiteOS>(env, self, os);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getZQdefault(JNIEnv* env, jobject self) {
    return qmdjni::value<AgentSite, &AgentSite::getZQdefault>(env, self);
}
// The boolean is passed on as it is; whether another site already is the default is not looked at
// here.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_setZQdefault(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<AgentSite, &AgentSite::setZQdefault>(env, self, value);
}

// Operating-system codes and names.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_OSTypeFromString(JNIEnv* env, jclass cls, jstring name) {
    // Static, like OSTypeToString: the name and the code are converted without a site object.
    return qmdjni::value<AgentSite, &AgentSite::OSTypeFromString>(env, cls, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_OSTypeToString(JNIEnv* env, jclass cls, jint os) {
    return qmdjni::text<AgentSite, &AgentSite::OSTypeToString>(env, cls, os);
}
// Unlike the two conversions, this walk runs on an object, so listFirstOSType and the
// listNextOSType calls that follow belong on the same Java site.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstOSType(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::listFirstOSType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listNextOSType(JNIEnv* env, jobject self) {
    return qmdjni::text<AgentSite, &AgentSite::listNextOSType>(env, self);
}

// Relations: borrowed wrappers of the site's collections.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteBVList(JNIEnv* env, jobject self) {
    // As the wrapper is borrowed, the collection belongs to the site object: Java code must keep
    // the site alive for as long as it uses the list.
    return qmdjni::relations<AgentSite, &AgentSite::getSiteBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteIRList(JNIEnv* env, jobject self) {
    return qmdjni::relations<AgentSite, &AgentSite::getSiteIRList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getSiteUDPList(JNIEnv* env, jobject self) {
    return qmdjni::relations<AgentSite, &AgentSite::getSiteUDPList>(env, self);
}
// The returned object is the list itself, so the return code needs another way out: the caller
// supplies the rc object as an argument. The same holds for getZQDefinedAgentModuleNames.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedHostnames(JNIEnv* env, jclass cls, jobject rc) {
    return qmdjni::texts<AgentSite, &AgentSite::getZQDefinedHostnames>(env, cls, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedAgentModuleNames(JNIEnv* env, jclass cls,
                                                                                     jobject rc) {
    return qmdjni::texts<AgentSite, &AgentSite::getZQDefinedAgentModuleNames>(env, cls, rc);
}

// Lists of sites, loaded into the receiver.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirst(JNIEnv* env, jobject self) {
    // The receiver is both cursor and result: a successful step replaces what it held. Java code
    // that wants to keep a site has to copy its values before calling listNext.
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstByUDP(JNIEnv* env, jobject self, jobject udp) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstByUDP>(env, self, udp);
}
// The filters of this family are combined in the method name, and the arguments follow that order:
// source, then target, then program.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstBySrc(JNIEnv* env, jobject self, jobject source) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstBySrc>(env, self, source);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstBySrcTar(JNIEnv* env, jobject self, jobject source,
                                                                         jobject target) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstBySrcTar>(env, self, source, target);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstBySrcUDP(JNIEnv* env, jobject self, jobject source,
                                                                         jobject udp) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstBySrcUDP>(env, self, source, udp);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstByTarUDP(JNIEnv* env, jobject self, jobject target,
                                                                         jobject udp) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstByTarUDP>(env, self, target, udp);
}
// All three filters are plain jobject values at this level, so the compiler does not notice
// swapped arguments. Their order must match both the Java declaration and the C++ member.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstBySrcTarUDP(JNIEnv* env, jobject self,
                                                                            jobject source, jobject target,
                                                                            jobject udp) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstBySrcTarUDP>(env, self, source, target, udp);
}
// A null step runs the member without one.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstAvailableAgent(JNIEnv* env, jobject self,
                                                                               jobject step) {
    // This is the one list native here that wraps its argument in nullable; the filters of the
    // other listFirst natives are passed on directly.
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstAvailableAgent>(env, self, qmdjni::nullable(step));
}
// This walk has its own successor, listNextUnEncrypted, and should not be mixed with listNext.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstUnEncrypted>(env, self);
}
// A separate selection from listFirstUnEncrypted, started on the receiver in the same way.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listFirstEncryptedNonBinary(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listFirstEncryptedNonBinary>(env, self);
}
// Continues the walk that the receiver began, so a listFirst call has to come before it. The end
// of the list is reported through the return code, as there is no other result.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAgentSite_listNextUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AgentSite, &AgentSite::listNextUnEncrypted>(env, self);
}

// QMDAggreFunc.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_peerInitialize(JNIEnv* env, jobject self) {
    // A second Java class is served from here on, with AggreFunc as its peer type. Copying a
    // native from the site half needs both template arguments changed, the class and the member.
    qmdjni::peerInitialize<AggreFunc>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<AggreFunc>(env, self);
}
// Static like the destroyId of a site: it acts on the id and needs no loaded program instance.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean destroyRel) {
    return qmdjni::zqrc<AggreFunc, &AggreFunc::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<AggreFunc, &AggreFunc::retrieveId>(env, self, id);
}
// Starts the walk over the instances made from one program definition, with the receiver taking
// the current instance; listNext moves on from there.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_listFirstByProgFunc(JNIEnv* env, jobject self,
                                                                           jobject program) {
    return qmdjni::zqrc<AggreFunc, &AggreFunc::listFirstByProgFunc>(env, self, program);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAggreFunc_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AggreFunc, &AggreFunc::listNext>(env, self);
}

}  // extern "C"
