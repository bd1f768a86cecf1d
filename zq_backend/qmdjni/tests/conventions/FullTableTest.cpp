// A handle table that cannot grow refuses new handles: each kind then gives
// its allocation-failure result, and keeps nothing it made.
#include <gtest/gtest.h>

#include <memory>

#include "PeerFields.h"
#include "ProbeTest.h"
#include "kinds.h"

namespace {

class QmdjniConventionsFullTable : public qmdjnitest::ProbeTest {
protected:
    // A table with room for the receiver and `room` more handles.
    void fill(std::uint32_t room) {
        table = std::make_unique<jni::HandleTable>(nullptr, 1 + room);
        receiver = allocWrapper("QmdjniProbe");
        jni::setPeerAndFlags(jenv, receiver, table->put(&target), 0);
    }
    qmdjni::Native native() { return qmdjni::Native(jenv, *table); }

    ProbeTarget target;
    std::unique_ptr<jni::HandleTable> table;
    jobject receiver = nullptr;
};

TEST_F(QmdjniConventionsFullTable, AZqrcResultWithoutAHandleHasPeerZero) {
    fill(0);
    jobject rc = qmdjni::zqrc<ProbeTarget, &ProbeTarget::setNumber>(native(), receiver, jint{4});
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(peerOf(rc), 0);
    EXPECT_EQ(flagsOf(rc), 1);
    EXPECT_EQ(target.number, 4);  // the member ran: only its record has no handle
    EXPECT_EQ(table->size(), 1u);
}

TEST_F(QmdjniConventionsFullTable, ACopyOrAnObjectWithoutAHandleIsNull) {
    fill(0);
    EXPECT_EQ((qmdjni::copy<ProbeTarget, &ProbeTarget::getStamp>(native(), receiver)), nullptr);
    ProbeTarget other;
    target.linked = &other;
    EXPECT_EQ((qmdjni::borrowed<ProbeTarget, &ProbeTarget::getLinked>(native(), receiver)), nullptr);
    EXPECT_EQ(table->size(), 1u);
}

TEST_F(QmdjniConventionsFullTable, AWalkEndsAtTheFirstEntryWithoutAHandle) {
    fill(3);
    ASSERT_EQ(target.makeItems(10, -1), 0);
    jobject vector = qmdjni::relations<ProbeTarget, &ProbeTarget::getItems>(native(), receiver);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vectorSize(vector), 3);
}

TEST_F(QmdjniConventionsFullTable, PeerInitializeWithoutAHandleLeavesPeerZeroAndFlagsOne) {
    fill(0);
    const int before = ProbeTarget::live();
    jobject probe = allocWrapper("QmdjniProbe");
    qmdjni::peerInitialize<ProbeTarget>(native(), probe);
    EXPECT_EQ(peerOf(probe), 0);
    EXPECT_EQ(flagsOf(probe), 1);
    EXPECT_EQ(ProbeTarget::live(), before);
}

}  // namespace
