// Object results: borrowed (kind O and the singleton: "flags" 0, null for
// none), owned copies (kind E: "flags" 1, null without memory) and the
// GregorianCalendar of a time stamp. A C++ exception of a getter, as the
// library's singletons throw, leaves the result null and nothing pending.
#include <gtest/gtest.h>

#include "NothrowFault.h"
#include "ProbeTest.h"
#include "QmdjniProbe.h"

namespace {

using QmdjniConventionsObjects = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsObjects, AnObjectResultIsABorrowedWrapperOrNull) {
    jobject probe = newProbe();
    EXPECT_EQ(callObject(probe, "getLinked", "()LQmdjniProbe;"), nullptr);
    jobject other = newProbe();
    callObject(probe, "link", "(LQmdjniProbe;)Lkvt_zq_com/ZQRC;", other);
    jobject linked = callObject(probe, "getLinked", "()LQmdjniProbe;");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(flagsOf(linked), 0);
    // The two wrappers are different Java objects, so they are compared by the target that their
    // handles find.
    EXPECT_EQ(targetOf(linked), targetOf(other));
}

TEST_F(QmdjniConventionsObjects, TheSingletonIsBorrowedAndItsFailureNull) {
    jobject instance = callStatic("getInstance", "()LQmdjniProbe;");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(flagsOf(instance), 0);
    EXPECT_EQ(targetOf(instance), ProbeTarget::getInstance());
    // The switches are static and would change the singleton for later tests, so each is put back
    // right after its call. EXPECT goes on after a failure, so the reset is still reached.
    ProbeTarget::singletonGone = true;
    EXPECT_EQ(callStatic("getInstance", "()LQmdjniProbe;"), nullptr);
    ProbeTarget::singletonGone = false;
    ProbeTarget::singletonThrows = true;
    EXPECT_EQ(callStatic("getInstance", "()LQmdjniProbe;"), nullptr);
    ProbeTarget::singletonThrows = false;
    // Checked after the throwing case: the C++ exception must not surface as a Java one.
    EXPECT_EQ(takeException(), "");
}

TEST_F(QmdjniConventionsObjects, ACopyResultOwnsAHeapCopyOfTheValue) {
    jobject probe = newProbe();
    targetOf(probe)->stamp = TimeStamp(1000000000);
    jobject stamp = callObject(probe, "getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(flagsOf(stamp), 1);
    TimeStamp* copy = probePeers().get<TimeStamp>(peerOf(stamp));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_Stamp(), 1000000000ul);
    // Overwriting the source shows that the wrapper holds its own value: the copy still reads
    // 1000000000 and not 5.
    targetOf(probe)->stamp = TimeStamp(5);
    EXPECT_EQ(copy->get_Stamp(), 1000000000ul);
    // The copy takes one entry in the handle table, and finalizing its wrapper must give back
    // exactly that one.
    const std::size_t before = probePeers().size();
    callStatic("finalizeStamp", "(Lkvt_zq_qmd/QMDTimeStamp;)V", stamp);
    EXPECT_EQ(probePeers().size(), before - 1);
}

TEST_F(QmdjniConventionsObjects, ACopyWithoutMemoryIsNull) {
    jobject probe = newProbe();
    const std::size_t before = probePeers().size();
    // The probe must be made before this line, because peerInitialize uses the same form of new
    // and would take the failure itself.
    qmdjnitest::failNextNothrowNew();
    EXPECT_EQ(Java_QmdjniProbe_getStamp(jenv, probe), nullptr);
    EXPECT_FALSE(qmdjnitest::nothrowFailureWasMissed());
    // A copy that was not made must leave no handle behind.
    EXPECT_EQ(probePeers().size(), before);
}

TEST_F(QmdjniConventionsObjects, ACalendarCountsYearsInFullAndMonthsFromZero) {
    jobject probe = newProbe();
    // December goes in as 12 and comes out of the calendar as 11, because Java counts months from
    // 0. The year must come back as 2001, not as an offset from 1900, and the hour as 23 on the
    // 24-hour clock.
    EXPECT_EQ(codeOf(callObject(probe, "setDate", "(IIIIII)Lkvt_zq_com/ZQRC;", 2001, 12, 31, 23, 59, 59)), 0);
    jobject calendar = callObject(probe, "getCalendar", "()Ljava/util/GregorianCalendar;");
    ASSERT_NE(calendar, nullptr);
    jclass calendarClass = findClass("java/util/Calendar");
    jmethodID get = jenv->GetMethodID(calendarClass, "get", "(I)I");
    // Calendar.YEAR, MONTH, DAY_OF_MONTH, HOUR_OF_DAY, MINUTE, SECOND.
    const struct {
        jint field, value;
    } fields[] = {{1, 2001}, {2, 11}, {5, 31}, {11, 23}, {12, 59}, {13, 59}};
    for (const auto& f : fields) {
        EXPECT_EQ(jenv->CallIntMethod(calendar, get, f.field), f.value) << f.field;
        // Most JNI calls are not allowed while an exception is pending, so the loop must stop here
        // and not ask for the next field.
        ASSERT_FALSE(jenv->ExceptionCheck());
    }
}

}  // namespace
