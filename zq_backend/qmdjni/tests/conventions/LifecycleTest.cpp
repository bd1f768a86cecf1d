// peerInitialize and the one peerFinalize (kinds I and F): an owning wrapper
// frees its object once, a borrowed one never; a failed allocation leaves
// "peer" 0 and "flags" 1.
#include <gtest/gtest.h>

#include "NothrowFault.h"
#include "ProbeTest.h"
#include "QmdjniProbe.h"

namespace {

using QmdjniConventionsLifecycle = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsLifecycle, PeerInitializeMakesTheWrapperTheOwnerOfANewObject) {
    // The count spans all ProbeTarget objects, including those that other probes hold, so the
    // tests compare it with an earlier reading and not with 0.
    const int before = ProbeTarget::live();
    jobject probe = newProbe();
    EXPECT_NE(peerOf(probe), 0);
    EXPECT_EQ(flagsOf(probe), 1);
    ASSERT_NE(targetOf(probe), nullptr);
    EXPECT_EQ(ProbeTarget::live(), before + 1);
    callVoid(probe, "peerFinalize", "()V");
}

TEST_F(QmdjniConventionsLifecycle, ADoublePeerFinalizeFreesOnce) {
    const int before = ProbeTarget::live();
    jobject probe = newProbe();
    // The first round frees the object and sets "peer" to 0; the second finds that 0 and has
    // nothing to free. "flags" stays 1 throughout, so it is the cleared "peer" that stops a second
    // delete.
    for (int call = 0; call < 2; ++call) {
        callVoid(probe, "peerFinalize", "()V");
        EXPECT_EQ(peerOf(probe), 0) << call;
        EXPECT_EQ(flagsOf(probe), 1) << call;  // kept as it was
        EXPECT_EQ(ProbeTarget::live(), before) << call;
    }
}

TEST_F(QmdjniConventionsLifecycle, ABorrowedPeerFinalizeLeavesTheOwnerUsable) {
    jobject owner = newProbe();
    jobject other = newProbe();
    callObject(owner, "link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", other);
    jobject borrowed = callObject(owner, "getLinked", "()LQmdjniProbe;");
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(flagsOf(borrowed), 0);
    EXPECT_EQ(peerOf(borrowed), peerOf(other));  // one handle per object
    const int before = ProbeTarget::live();
    // With "flags" 0 only this wrapper's "peer" is cleared. It shares its handle with "other", so
    // giving up the handle here would cut the owner off from its object.
    callVoid(borrowed, "peerFinalize", "()V");
    EXPECT_EQ(peerOf(borrowed), 0);
    EXPECT_EQ(ProbeTarget::live(), before);
    // The owner and its object work as before.
    EXPECT_EQ(targetOf(other), targetOf(owner)->linked);
    EXPECT_EQ(codeOf(callObject(other, "setNumber", "(I)Lkvt_zq_com/ZQRC;", 5)), 0);
    EXPECT_EQ(callInt(other, "getNumber", "()I"), 5);
}

TEST_F(QmdjniConventionsLifecycle, PeerFinalizeOfAHandleThatFindsNothingFreesNothing) {
    jobject stranger = newProbe();
    // staleHandle() and otherClassHandle() make probes of their own, so the live count is read
    // after this list is built. The third value is 12345 * 128 + 3 = 1580163.
    const jint handles[] = {0, 0x7fffffff, 12345 << 7 | 3, -1, staleHandle(), otherClassHandle()};
    const int before = ProbeTarget::live();
    for (const jint handle : handles) {
        jobject probe = allocWrapper("QmdjniProbe");
        // The wrapper claims ownership, so a delete is held back only by the lookup finding no
        // ProbeTarget. "peer" still ends as 0.
        setPeerAndFlags(probe, handle, 1);
        callVoid(probe, "peerFinalize", "()V");
        EXPECT_EQ(peerOf(probe), 0) << handle;
        EXPECT_EQ(ProbeTarget::live(), before) << handle;
    }
    // An unrelated live probe must come through all the rounds with its object still found.
    EXPECT_NE(targetOf(stranger), nullptr);
}

TEST_F(QmdjniConventionsLifecycle, AFailedAllocationLeavesPeerZeroAndFlagsOne) {
    const int before = ProbeTarget::live();
    jobject probe = allocWrapper("QmdjniProbe");
    // Armed after the wrapper exists, and the native is called directly, so that its own
    // allocation is the next one to meet the failure.
    qmdjnitest::failNextNothrowNew();
    Java_QmdjniProbe_peerInitialize(jenv, probe);
    // False means that the failure fired inside the native. The call also disarms, so a missed
    // failure cannot reach a later test.
    EXPECT_FALSE(qmdjnitest::nothrowFailureWasMissed());
    EXPECT_EQ(peerOf(probe), 0);
    EXPECT_EQ(flagsOf(probe), 1);
    EXPECT_EQ(ProbeTarget::live(), before);
    // Its natives find no object.
    EXPECT_EQ(callInt(probe, "getNumber", "()I"), 0);
}

}  // namespace
