#include "ProbeNatives.h"

#include <iterator>
#include <source_location>

#include "ProbeTarget.h"
#include "QmdjniProbe.h"
#include "kinds.h"

namespace {

using qmdjni::Cut;
using P = ProbeTarget;

// The native being run, over the probe's table.
qmdjni::Native probe(JNIEnv* env, std::source_location at = std::source_location::current()) {
    return qmdjni::Native(env, probePeers(), at);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_QmdjniProbe_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<P>(probe(env), self);
}
JNIEXPORT void JNICALL Java_QmdjniProbe_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<P>(probe(env), self);
}
JNIEXPORT jint JNICALL Java_QmdjniProbe_calls(JNIEnv* env, jobject self) {
    return qmdjni::value<P, &P::calls>(probe(env), self);
}

JNIEXPORT jobject JNICALL Java_QmdjniProbe_setText(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<P, &P::setText>(probe(env), self, text);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setNumber(JNIEnv* env, jobject self, jint number) {
    return qmdjni::zqrc<P, &P::setNumber>(probe(env), self, number);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setFlag(JNIEnv* env, jobject self, jboolean flag) {
    return qmdjni::zqrc<P, &P::setFlag>(probe(env), self, flag);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setLong(JNIEnv* env, jobject self, jlong number) {
    return qmdjni::zqrc<P, &P::setLong>(probe(env), self, number);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setUnsigned(JNIEnv* env, jobject self, jlong number) {
    return qmdjni::zqrc<P, &P::setUnsigned>(probe(env), self, number);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_link(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::zqrc<P, &P::link>(probe(env), self, other);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_linkOrNull(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::zqrc<P, &P::linkOrNull>(probe(env), self, qmdjni::nullable(other));
}
JNIEXPORT jboolean JNICALL Java_QmdjniProbe_sameText(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::value<P, &P::sameText>(probe(env), self, other);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_takeAll(JNIEnv* env, jobject self, jobject probes) {
    return qmdjni::zqrc<P, &P::takeAll>(probe(env), self, probes);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_takeTexts(JNIEnv* env, jobject self, jobject texts) {
    return qmdjni::zqrc<P, &P::takeTexts>(probe(env), self, texts);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_takeStamps(JNIEnv* env, jobject self, jobject stamps) {
    return qmdjni::zqrc<P, &P::takeStamps>(probe(env), self, stamps);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setBytes(JNIEnv* env, jobject self, jbyteArray bytes, jint length) {
    return qmdjni::zqrc<P, &P::setBytes>(probe(env), self, qmdjni::bytes(bytes, length));
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_setDate(JNIEnv* env, jobject self, jint year, jint month, jint day,
                                                   jint hours, jint minutes, jint seconds) {
    return qmdjni::zqrc<P, &P::setDate>(probe(env), self, year, month, day, hours, minutes, seconds);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_makeItems(JNIEnv* env, jobject self, jint count, jint failAt) {
    return qmdjni::zqrc<P, &P::makeItems>(probe(env), self, count, failAt);
}

JNIEXPORT jobject JNICALL Java_QmdjniProbe_outcome(JNIEnv* env, jobject self, jint code) {
    return qmdjni::zqrc<P, &P::outcome>(probe(env), self, code);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_throwing(JNIEnv* env, jobject self, jint what) {
    return qmdjni::zqrc<P, &P::throwing>(probe(env), self, what);
}
JNIEXPORT jint JNICALL Java_QmdjniProbe_throwingValue(JNIEnv* env, jobject self, jint what, jobject rc) {
    return qmdjni::value<P, &P::throwingValue>(probe(env), self, what, rc);
}
JNIEXPORT void JNICALL Java_QmdjniProbe_report(JNIEnv* env, jobject self, jobject rc) {
    qmdjni::call<P, &P::report>(probe(env), self, rc);
}

JNIEXPORT jobject JNICALL Java_QmdjniProbe_outInt(JNIEnv* env, jobject self, jint code, jintArray out) {
    return qmdjni::zqrc<P, &P::outInt>(probe(env), self, code, out);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_outLong(JNIEnv* env, jobject self, jint code, jlongArray out) {
    return qmdjni::zqrc<P, &P::outLong>(probe(env), self, code, out);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_answer(JNIEnv* env, jobject self, jint code, jbooleanArray out) {
    return qmdjni::zqrc<P, &P::answer>(probe(env), self, code, out);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_outText(JNIEnv* env, jobject self, jint code, jobjectArray out) {
    return qmdjni::zqrc<P, &P::outText>(probe(env), self, code, out);
}

JNIEXPORT jstring JNICALL Java_QmdjniProbe_getText(JNIEnv* env, jobject self) {
    return qmdjni::text<P, &P::getText>(probe(env), self);
}
JNIEXPORT jstring JNICALL Java_QmdjniProbe_getTextCut(JNIEnv* env, jobject self) {
    return qmdjni::text<P, &P::getText, Cut::AtZero>(probe(env), self);
}
JNIEXPORT jlong JNICALL Java_QmdjniProbe_getSigned(JNIEnv* env, jobject self) {
    return qmdjni::value<P, &P::getSigned>(probe(env), self);
}
JNIEXPORT jlong JNICALL Java_QmdjniProbe_getUnsigned(JNIEnv* env, jobject self) {
    return qmdjni::value<P, &P::getUnsigned>(probe(env), self);
}
JNIEXPORT jboolean JNICALL Java_QmdjniProbe_isFlagSet(JNIEnv* env, jobject self) {
    return qmdjni::value<P, &P::isFlagSet>(probe(env), self);
}
JNIEXPORT jint JNICALL Java_QmdjniProbe_getNumber(JNIEnv* env, jobject self) {
    return qmdjni::value<P, &P::getNumber>(probe(env), self);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getLinked(JNIEnv* env, jobject self) {
    return qmdjni::borrowed<P, &P::getLinked>(probe(env), self);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getInstance(JNIEnv* env, jclass cls) {
    return qmdjni::borrowed<P, &P::getInstance>(probe(env), cls);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getStamp(JNIEnv* env, jobject self) {
    return qmdjni::copy<P, &P::getStamp>(probe(env), self);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getItems(JNIEnv* env, jobject self) {
    return qmdjni::relations<P, &P::getItems>(probe(env), self);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getTexts(JNIEnv* env, jobject self) {
    return qmdjni::texts<P, &P::getTexts>(probe(env), self);
}
JNIEXPORT jbyteArray JNICALL Java_QmdjniProbe_getBytes(JNIEnv* env, jobject self) {
    return qmdjni::byteArray<P, &P::getBytes>(probe(env), self);
}
JNIEXPORT jobject JNICALL Java_QmdjniProbe_getCalendar(JNIEnv* env, jobject self) {
    return qmdjni::calendar<P, &P::stamp>(probe(env), self);
}

JNIEXPORT void JNICALL Java_QmdjniProbe_finalizeRc(JNIEnv* env, jclass, jobject rc) {
    qmdjni::peerFinalize<ZQRC>(probe(env), rc);
}
JNIEXPORT void JNICALL Java_QmdjniProbe_finalizeStamp(JNIEnv* env, jclass, jobject stamp) {
    qmdjni::peerFinalize<TimeStamp>(probe(env), stamp);
}

// The faults: a deleted local reference used, a call after one that may
// have thrown without asking, more local references than the frame holds.
JNIEXPORT void JNICALL Java_QmdjniProbe_useDeletedLocalRef(JNIEnv* env, jclass) {
    jstring text = env->NewStringUTF("gone");
    env->DeleteLocalRef(text);
    env->GetStringLength(text);
}
JNIEXPORT void JNICALL Java_QmdjniProbe_skipExceptionCheck(JNIEnv* env, jclass probeClass) {
    env->CallStaticVoidMethod(probeClass, env->GetStaticMethodID(probeClass, "nothing", "()V"));
    env->FindClass("java/lang/Object");  // before asking whether the call threw
}
JNIEXPORT void JNICALL Java_QmdjniProbe_leakLocalRefs(JNIEnv* env, jclass) {
    for (int i = 0; i < 100; ++i) env->NewStringUTF("kept");
}

}  // extern "C"

namespace {

JNINativeMethod method(const char* name, const char* signature, void* function) {
    return {const_cast<char*>(name), const_cast<char*>(signature), function};
}

template <class F>
void* address(F* function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

bool registerProbeNatives(JNIEnv* env) {
    const JNINativeMethod methods[] = {
        method("peerInitialize", "()V", address(&Java_QmdjniProbe_peerInitialize)),
        method("peerFinalize", "()V", address(&Java_QmdjniProbe_peerFinalize)),
        method("calls", "()I", address(&Java_QmdjniProbe_calls)),
        method("setText", "(Ljava/lang/String;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setText)),
        method("setNumber", "(I)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setNumber)),
        method("setFlag", "(Z)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setFlag)),
        method("setLong", "(J)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setLong)),
        method("setUnsigned", "(J)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setUnsigned)),
        method("link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_link)),
        method("linkOrNull", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_linkOrNull)),
        method("sameText", "(LQmdjniProbe;)Z", address(&Java_QmdjniProbe_sameText)),
        method("takeAll", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_takeAll)),
        method("takeTexts", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_takeTexts)),
        method("takeStamps", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_takeStamps)),
        method("setBytes", "([BI)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setBytes)),
        method("setDate", "(IIIIII)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_setDate)),
        method("makeItems", "(II)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_makeItems)),
        method("outcome", "(I)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_outcome)),
        method("throwing", "(I)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_throwing)),
        method("throwingValue", "(ILkvt_zq_com/ZQRC;)I", address(&Java_QmdjniProbe_throwingValue)),
        method("report", "(Lkvt_zq_com/ZQRC;)V", address(&Java_QmdjniProbe_report)),
        method("outInt", "(I[I)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_outInt)),
        method("outLong", "(I[J)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_outLong)),
        method("answer", "(I[Z)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_answer)),
        method("outText", "(I[Ljava/lang/String;)Lkvt_zq_com/ZQRC;", address(&Java_QmdjniProbe_outText)),
        method("getText", "()Ljava/lang/String;", address(&Java_QmdjniProbe_getText)),
        method("getTextCut", "()Ljava/lang/String;", address(&Java_QmdjniProbe_getTextCut)),
        method("getSigned", "()J", address(&Java_QmdjniProbe_getSigned)),
        method("getUnsigned", "()J", address(&Java_QmdjniProbe_getUnsigned)),
        method("isFlagSet", "()Z", address(&Java_QmdjniProbe_isFlagSet)),
        method("getNumber", "()I", address(&Java_QmdjniProbe_getNumber)),
        method("getLinked", "()LQmdjniProbe;", address(&Java_QmdjniProbe_getLinked)),
        method("getInstance", "()LQmdjniProbe;", address(&Java_QmdjniProbe_getInstance)),
        method("getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;", address(&Java_QmdjniProbe_getStamp)),
        method("getItems", "()Ljava/util/Vector;", address(&Java_QmdjniProbe_getItems)),
        method("getTexts", "()Ljava/util/Vector;", address(&Java_QmdjniProbe_getTexts)),
        method("getBytes", "()[B", address(&Java_QmdjniProbe_getBytes)),
        method("getCalendar", "()Ljava/util/GregorianCalendar;", address(&Java_QmdjniProbe_getCalendar)),
        method("finalizeRc", "(Lkvt_zq_com/ZQRC;)V", address(&Java_QmdjniProbe_finalizeRc)),
        method("finalizeStamp", "(Lkvt_zq_qmd/QMDTimeStamp;)V", address(&Java_QmdjniProbe_finalizeStamp)),
        method("useDeletedLocalRef", "()V", address(&Java_QmdjniProbe_useDeletedLocalRef)),
        method("skipExceptionCheck", "()V", address(&Java_QmdjniProbe_skipExceptionCheck)),
        method("leakLocalRefs", "()V", address(&Java_QmdjniProbe_leakLocalRefs)),
    };
    jclass probeClass = env->FindClass("QmdjniProbe");
    if (!probeClass) return false;
    const jint rc = env->RegisterNatives(probeClass, methods, static_cast<jint>(std::size(methods)));
    env->DeleteLocalRef(probeClass);
    return rc == JNI_OK;
}
