// The sweep (NativeSweep.h) over the probe, whose every native must pass it,
// and over SweepFaults, whose natives each break one of its rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

#include "NativeSweep.h"
#include "ProbeTest.h"
#include "SweepFaults.h"

extern "C" {

// Deliberately wrong natives: each makes its result by hand.
JNIEXPORT jobject JNICALL Java_SweepFaults_rcWithoutRecord(JNIEnv* env, jobject) {
    jclass rc = env->FindClass("kvt_zq_com/ZQRC");
    jobject wrapper = env->AllocObject(rc);
    env->SetIntField(wrapper, env->GetFieldID(rc, "flags", "I"), 1);
    return wrapper;
}

JNIEXPORT jobject JNICALL Java_SweepFaults_borrowedRc(JNIEnv* env, jobject) {
    static ZQRC record;
    jclass rc = env->FindClass("kvt_zq_com/ZQRC");
    jobject wrapper = env->AllocObject(rc);
    env->SetIntField(wrapper, env->GetFieldID(rc, "peer", "I"), probePeers().put(&record));
    return wrapper;
}

JNIEXPORT jobject JNICALL Java_SweepFaults_owningObject(JNIEnv* env, jobject) {
    jclass probe = env->FindClass("QmdjniProbe");
    jobject wrapper = env->AllocObject(probe);
    env->SetIntField(wrapper, env->GetFieldID(probe, "peer", "I"), probePeers().put(ProbeTarget::getInstance()));
    env->SetIntField(wrapper, env->GetFieldID(probe, "flags", "I"), 1);
    return wrapper;
}

JNIEXPORT void JNICALL Java_SweepFaults_throwsJava(JNIEnv* env, jobject) {
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "left pending");
}

JNIEXPORT jobject JNICALL Java_SweepFaults_none(JNIEnv*, jobject) { return nullptr; }

}  // extern "C"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using QmdjniConventionsSweep = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsSweep, EveryNativeOfTheProbePasses) {
    const qmdjnitest::SweepOptions options{.copies = {"getStamp"},
                                           .skipped = {"useDeletedLocalRef", "skipExceptionCheck", "leakLocalRefs"}};
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"QmdjniProbe"}, options), IsEmpty());
}

TEST_F(QmdjniConventionsSweep, TheSweepFindsEveryBrokenRule) {
    jclass faults = findClass("SweepFaults");
    ASSERT_NE(faults, nullptr);
    const JNINativeMethod methods[] = {
        {const_cast<char*>("rcWithoutRecord"), const_cast<char*>("()Lkvt_zq_com/ZQRC;"),
         reinterpret_cast<void*>(&Java_SweepFaults_rcWithoutRecord)},
        {const_cast<char*>("borrowedRc"), const_cast<char*>("()Lkvt_zq_com/ZQRC;"),
         reinterpret_cast<void*>(&Java_SweepFaults_borrowedRc)},
        {const_cast<char*>("owningObject"), const_cast<char*>("()LQmdjniProbe;"),
         reinterpret_cast<void*>(&Java_SweepFaults_owningObject)},
        {const_cast<char*>("throwsJava"), const_cast<char*>("()V"), reinterpret_cast<void*>(&Java_SweepFaults_throwsJava)},
        {const_cast<char*>("none"), const_cast<char*>("()LQmdjniProbe;"), reinterpret_cast<void*>(&Java_SweepFaults_none)},
    };
    ASSERT_EQ(jenv->RegisterNatives(faults, methods, static_cast<jint>(std::size(methods))), JNI_OK);
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"SweepFaults"}),
                UnorderedElementsAre(HasSubstr("SweepFaults.rcWithoutRecord: a result that is not an owning wrapper"),
                                     HasSubstr("SweepFaults.borrowedRc: a result that is not an owning wrapper"),
                                     HasSubstr("SweepFaults.owningObject: a result that is not a borrowed wrapper"),
                                     HasSubstr("SweepFaults.throwsJava: threw java.lang.IllegalStateException")));
}

TEST_F(QmdjniConventionsSweep, AClassThatCannotBeFoundIsAFault) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDNoSuchClass"}),
                UnorderedElementsAre(HasSubstr("ClassNotFoundException")));
}

}  // namespace
