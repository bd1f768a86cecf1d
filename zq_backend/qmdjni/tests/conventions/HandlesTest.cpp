// Invalid handles: 0, forged, stale and of another class, in the receiver
// and in every wrapper argument, never reach memory: no member runs, and
// each kind gives its neutral result (a ZQRC result the 3106 "invalid
// native handle", the rc argument the same).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProbeTest.h"
#include "QmdjniProbe.h"
#include "failures.h"
#include "qmdfailure.h"

namespace {

// The cases run against both a bad receiver and bad arguments. Each bad handle sits in a wrapper
// that otherwise looks like an owner, so the handle lookup is the one thing that can stop the
// call.
class QmdjniConventionsHandles : public qmdjnitest::ProbeTest {
protected:
    // The text in "what" is streamed into each expectation, since one loop runs all the handles
    // and a failure must say which one it was.
    struct BadHandle {
        std::string what;
        jint handle;
    };
    // Every handle that finds no ProbeTarget.
    std::vector<BadHandle> badHandles() {
        // Braced initializers are evaluated left to right, so the stale handle is given up before
        // otherClassHandle() puts a new probe and its stamp copy in the table; it must still find
        // nothing after that. The shift binds tighter than the or, so 1 << 7 | 100 is 228.
        return {{"zero", 0},
                {"forged", 0x7fffffff},
                {"forged in range", 1 << 7 | 100},
                {"negative", -5},
                {"stale", staleHandle()},
                {"of another class", otherClassHandle()}};
    }
    // A wrapper, owning by its flags, whose handle is the bad one.
    jobject probeWith(jint handle) {
        // allocWrapper alone runs no peerInitialize, so no ProbeTarget is made for this wrapper,
        // unlike with newProbe.
        jobject probe = allocWrapper("QmdjniProbe");
        setPeerAndFlags(probe, handle, 1);
        return probe;
    }
    // The 3106 that a refused call of the probe's native gives.
    void expectInvalidHandle(const ZQRC* record, const char* method, const std::string& what) {
        // ASSERT_NE returns from this helper only. The calling test goes on with its next check,
        // which is why each message carries the name of the handle.
        ASSERT_NE(record, nullptr) << what;
        EXPECT_EQ(record->GetCode(), qmd::kNullObject) << what;
        EXPECT_EQ(record->GetDomain(), ZQRC::WhsQMD) << what;
        EXPECT_EQ(record->GetComment(), ZQSTRING(qmdjni::kInvalidHandleComment)) << what;
        // The record names the native twice: joined, as in "QmdjniProbe.link", and split into
        // class (token 0) and method (token 1).
        EXPECT_EQ(record->GetMethodName(), ZQSTRING(std::string("QmdjniProbe.") + method)) << what;
        EXPECT_EQ(record->token(0), ZQSTRING("QmdjniProbe")) << what;
        EXPECT_EQ(record->token(1), ZQSTRING(method)) << what;
    }
    // Makes a probe of its own and runs a native on it, so a test that compares call counts must
    // call this before it reads the first count.
    jobject liveRc() { return callObject(newProbe(), "outcome", "(I)Lkvt_zq_com/ZQRC;", 0); }
};

TEST_F(QmdjniConventionsHandles, AReceiverThatFindsNoObjectGivesEachKindsNeutralResult) {
    for (const BadHandle& bad : badHandles()) {
        jobject probe = probeWith(bad.handle);
        // Two records are needed: the first is written by "report", and only an untouched second
        // one shows that "throwingValue" writes its own refusal.
        jobject given = liveRc();
        jobject other = liveRc();
        // Read after the helpers above, whose natives may run members. The count is static because
        // a bad receiver has no target of its own to ask.
        const long calls = ProbeTarget::allCalls();
        // A ZQRC result is the one object kind here that still answers with a full object: an
        // owned record that holds the refusal.
        jobject rc = callObject(probe, "setText", "(Ljava/lang/String;)Lkvt_zq_com/ZQRC;", javaString(u"x"));
        EXPECT_EQ(flagsOf(rc), 1) << bad.what;
        expectInvalidHandle(recordOf(rc), "setText", bad.what);
        EXPECT_EQ(unitsOf(static_cast<jstring>(callObject(probe, "getText", "()Ljava/lang/String;"))), u"") << bad.what;
        EXPECT_EQ(callInt(probe, "getNumber", "()I"), 0) << bad.what;
        EXPECT_EQ(callLong(probe, "getSigned", "()J"), 0) << bad.what;
        EXPECT_EQ(callBoolean(probe, "isFlagSet", "()Z"), JNI_FALSE) << bad.what;
        EXPECT_EQ(callInt(probe, "calls", "()I"), 0) << bad.what;
        EXPECT_EQ(callObject(probe, "getLinked", "()LQmdjniProbe;"), nullptr) << bad.what;
        EXPECT_EQ(callObject(probe, "getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;"), nullptr) << bad.what;
        EXPECT_EQ(callObject(probe, "getItems", "()Ljava/util/Vector;"), nullptr) << bad.what;
        EXPECT_EQ(callObject(probe, "getBytes", "()[B"), nullptr) << bad.what;
        EXPECT_EQ(callObject(probe, "getCalendar", "()Ljava/util/GregorianCalendar;"), nullptr) << bad.what;
        // A text Vector is empty, never null.
        jobject texts = callObject(probe, "getTexts", "()Ljava/util/Vector;");
        // Ends the whole test at this handle, as vectorSize needs an object to call.
        ASSERT_NE(texts, nullptr) << bad.what;
        EXPECT_EQ(vectorSize(texts), 0) << bad.what;
        // The rc argument gets the 3106 too.
        callVoid(probe, "report", "(Lkvt_zq_com/ZQRC;)V", given);
        expectInvalidHandle(recordOf(given), "report", bad.what);
        // The 0 and the 3106 must come from the refused receiver, not from the member's own
        // exception, since the member is not reached.
        EXPECT_EQ(callInt(probe, "throwingValue", "(ILkvt_zq_com/ZQRC;)I", 0, other), 0) << bad.what;
        expectInvalidHandle(recordOf(other), "throwingValue", bad.what);
        // Covers all the calls of this round at once, from "setText" to "throwingValue".
        EXPECT_EQ(ProbeTarget::allCalls(), calls) << bad.what << ": a member ran";
    }
}

TEST_F(QmdjniConventionsHandles, AnArgumentThatFindsNoObjectRefusesTheCall) {
    // One live receiver serves all the rounds, so any refusal is due to the argument alone.
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    for (const BadHandle& bad : badHandles()) {
        jobject other = probeWith(bad.handle);
        const long calls = ProbeTarget::allCalls();
        expectInvalidHandle(recordOf(callObject(probe, "link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", other)), "link",
                            bad.what);
        expectInvalidHandle(recordOf(callObject(probe, "linkOrNull", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", other)),
                            "linkOrNull", bad.what);
        // A boolean result has no room for an error, so a refused comparison reads the same as
        // "not equal".
        EXPECT_EQ(callBoolean(probe, "sameText", "(LQmdjniProbe;)Z", other), JNI_FALSE) << bad.what;
        // An rc argument that finds no record: nothing is called, nothing written.
        jobject rc = allocWrapper("kvt_zq_com/ZQRC");
        setPeerAndFlags(rc, bad.handle, 1);
        // The receiver is live here, so only the rc argument can hold the call back. The unchanged
        // call count shows that the member is not run first and its outcome then dropped.
        callVoid(probe, "report", "(Lkvt_zq_com/ZQRC;)V", rc);
        EXPECT_EQ(ProbeTarget::allCalls(), calls) << bad.what << ": a member ran";
        // The link is null from the start and is not reset between rounds, so a store by any
        // earlier round would show here too.
        EXPECT_EQ(target->linked, nullptr) << bad.what;
    }
}

TEST_F(QmdjniConventionsHandles, ANullWrapperIsRefusedUnlessTheArgumentIsNullTested) {
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    // Linking the target to itself gives a start value that is not null. A refused call leaves it
    // in place and an accepted null clears it, so the two outcomes cannot be confused.
    target->linked = target;
    expectInvalidHandle(recordOf(callObject(probe, "link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", nullptr)), "link",
                        "null");
    EXPECT_EQ(target->linked, target);
    // Code 0 together with the cleared link shows that the null went through to the member, where
    // "link" gave the 3106 for the same argument.
    EXPECT_EQ(codeOf(callObject(probe, "linkOrNull", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", nullptr)), 0);
    EXPECT_EQ(target->linked, nullptr);
    EXPECT_EQ(callBoolean(probe, "sameText", "(LQmdjniProbe;)Z", nullptr), JNI_FALSE);
    // A null receiver (only a direct call can make one).
    EXPECT_EQ(Java_QmdjniProbe_getLinked(jenv, nullptr), nullptr);
    EXPECT_EQ(Java_QmdjniProbe_getNumber(jenv, nullptr), 0);
}

// The counterpart of the refusals: the same natives succeed with a good handle, so the neutral
// results of the other tests are not simply what these natives give for any input.
TEST_F(QmdjniConventionsHandles, ALiveArgumentReachesTheMember) {
    jobject probe = newProbe();
    jobject other = newProbe();
    EXPECT_EQ(codeOf(callObject(probe, "link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", other)), 0);
    EXPECT_EQ(targetOf(probe)->linked, targetOf(other));
    // Two different targets with equal text give true, so the comparison goes by content and not
    // by identity.
    targetOf(probe)->text = u"same";
    targetOf(other)->text = u"same";
    EXPECT_EQ(callBoolean(probe, "sameText", "(LQmdjniProbe;)Z", other), JNI_TRUE);
    targetOf(other)->text = u"other";
    EXPECT_EQ(callBoolean(probe, "sameText", "(LQmdjniProbe;)Z", other), JNI_FALSE);
}

}  // namespace
