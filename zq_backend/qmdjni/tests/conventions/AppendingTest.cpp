// A Vector argument that receives what the member appends (appendedlist.h):
// each new object goes back as a new owning wrapper at the end of the same
// Vector, in list order, after the Vector's own elements; one that gets no
// wrapper (no handle, a Java exception on the way) is freed, never left
// without an owner; an element that is no live wrapper refuses the call.
#include <gtest/gtest.h>

#include <memory>

#include "PeerFields.h"
#include "ProbeTest.h"
#include "appendedlist.h"
#include "kinds.h"
#include "qmdfailure.h"

namespace {

// The member: appends `count` new probes numbered from the list's size,
// then returns code, or throws it when it is negative.
constexpr auto appendProbes = [](ProbeTarget& self, ZQLIST<ProbeTarget*>* list, int count, int code) {
    self.calls++;
    if (!list) return ZQRC(qmd::kNullObject, 0, ZQRC::WhsQMD);
    for (int i = 0; i < count; ++i) {
        auto* probe = new ProbeTarget;
        probe->number = static_cast<long>(list->entries());
        list->append(probe);
    }
    if (code < 0) throw ZQRC(-code, 0, ZQRC::WhsQMD);
    return ZQRC(code, 0, ZQRC::WhsQMD);
};

class QmdjniConventionsAppending : public qmdjnitest::ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        receiver = allocWrapper("QmdjniProbe");
        jni::setPeerAndFlags(jenv, receiver, probePeers().put(&target), 0);
    }
    jobject append(jobject vector, jint count, jint code = 0) {
        return qmdjni::zqrc<ProbeTarget, appendProbes>(native(), receiver, qmdjni::appending(vector), count, code);
    }
    // The probe's own table, or one with room for the receiver and `room` more handles.
    void fill(std::uint32_t room) {
        table = std::make_unique<jni::HandleTable>(nullptr, 1 + room);
        receiver = allocWrapper("QmdjniProbe");
        jni::setPeerAndFlags(jenv, receiver, table->put(&target), 0);
    }
    qmdjni::Native native() { return table ? qmdjni::Native(jenv, *table) : qmdjni::Native(jenv, probePeers()); }
    jobject newVector(const char* cls = "java/util/Vector") {
        jclass c = findClass(cls);
        return jenv->NewObject(c, jenv->GetMethodID(c, "<init>", "()V"));
    }

    ProbeTarget target;
    std::unique_ptr<jni::HandleTable> table;
    jobject receiver = nullptr;
};

TEST_F(QmdjniConventionsAppending, TheNewObjectsFollowTheVectorsOwnAsOwningWrappers) {
    jobject own = newProbe();
    const jint ownPeer = peerOf(own);
    jobject vector = vectorOf({own});
    const int before = ProbeTarget::live();
    EXPECT_EQ(codeOf(append(vector, 3)), 0);
    ASSERT_EQ(vectorSize(vector), 4);
    EXPECT_TRUE(jenv->IsSameObject(vectorElement(vector, 0), own));
    EXPECT_EQ(peerOf(own), ownPeer);
    for (jint i = 1; i < 4; ++i) {
        jobject added = vectorElement(vector, i);
        EXPECT_EQ(flagsOf(added), 1) << i;
        ASSERT_NE(targetOf(added), nullptr) << i;
        EXPECT_EQ(targetOf(added)->number, i) << "in list order";
    }
    EXPECT_EQ(ProbeTarget::live(), before + 3);
    for (jint i = 1; i < 4; ++i) qmdjni::peerFinalize<ProbeTarget>(native(), vectorElement(vector, i));
    EXPECT_EQ(ProbeTarget::live(), before);
}

// A failure that the member throws after appending: its record is the
// result, and what it appended still reaches Java.
TEST_F(QmdjniConventionsAppending, WhatAThrowingMemberAppendedStillGetsItsOwner) {
    jobject vector = newVector();
    const int before = ProbeTarget::live();
    EXPECT_EQ(codeOf(append(vector, 2, -3999)), 3999);
    ASSERT_EQ(vectorSize(vector), 2);
    for (jint i = 0; i < 2; ++i) qmdjni::peerFinalize<ProbeTarget>(native(), vectorElement(vector, i));
    EXPECT_EQ(ProbeTarget::live(), before);
}

TEST_F(QmdjniConventionsAppending, AnObjectWithoutAHandleIsFreed) {
    fill(2);  // two of the three get a handle (the result's record then none)
    jobject vector = newVector();
    const int before = ProbeTarget::live();
    (void)append(vector, 3);
    ASSERT_EQ(vectorSize(vector), 2);
    EXPECT_EQ(ProbeTarget::live(), before + 2);
    for (jint i = 0; i < 2; ++i) qmdjni::peerFinalize<ProbeTarget>(native(), vectorElement(vector, i));
    EXPECT_EQ(ProbeTarget::live(), before);
}

TEST_F(QmdjniConventionsAppending, AnAddThatThrowsFreesWhatIsLeftAndLeavesItsException) {
    jobject vector = newVector("QmdjniProbe$AddThrows");
    const int before = ProbeTarget::live();
    EXPECT_EQ(append(vector, 3), nullptr);
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    EXPECT_EQ(ProbeTarget::live(), before);
}

TEST_F(QmdjniConventionsAppending, AForeignElementRefusesTheCallAndANullVectorPassesNoList) {
    jobject stale = newProbe();
    qmdjni::peerFinalize<ProbeTarget>(native(), stale);
    const int before = ProbeTarget::live();
    jobject vector = vectorOf({newProbe(), stale});
    jobject rc = append(vector, 3);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(commentOf(rc), u"invalid native handle");
    EXPECT_EQ(vectorSize(vector), 2);
    EXPECT_EQ(target.calls, 0) << "the member did not run";
    EXPECT_EQ(ProbeTarget::live(), before + 1);
    EXPECT_EQ(codeOf(append(nullptr, 3)), qmd::kNullObject);
    EXPECT_EQ(target.calls, 1) << "no list";
}

}  // namespace
