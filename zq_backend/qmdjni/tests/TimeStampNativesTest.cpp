// The natives of kvt_zq_qmd.QMDTimeStamp in the real virtual machine: the
// two text forms and the calendar of fixed moments, setters that the
// conversion normalises, the whole year past 2027, the unsigned count, the
// ODBC fields as an int[6] both ways, and arrays too short for them. And
// the sweep over the class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_qmd_QMDTimeStamp.h"

namespace {

using testing::IsEmpty;

// The helpers call the natives as plain C functions with jenv and a Java object, so no Java test
// code is needed. A test builds its stamp with newStamp or stampAt, changes it through the native
// under test and reads it back as text, as calendar fields or as an int array. It ends by calling
// peerFinalize on the stamps it made.
class QmdjniStampNatives : public qmdjnitest::DirFixture<qmdjnitest::JvmTest> {
protected:
    jobject newStamp() { return owner("kvt_zq_qmd/QMDTimeStamp", &Java_kvt_1zq_1qmd_QMDTimeStamp_peerInitialize); }
    // A stamp at the local date and time (years since 1900).
    jobject stampAt(int year, int month, int day, int hours, int minutes, int seconds) {
        jobject ts = newStamp();
        // The native takes month, day, year, while stampAt takes the year first. All are ints, so
        // a swapped pair would still compile. EXPECT is used because ASSERT returns no value and
        // cannot stand in a helper that returns a jobject.
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_set_1date(jenv, ts, month, day, year), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_set_1time(jenv, ts, hours, minutes, seconds), 0);
        return ts;
    }
    std::string kvt(jobject ts) { return text(Java_kvt_1zq_1qmd_QMDTimeStamp_toStringKVT(jenv, ts)); }
    std::string plain(jobject ts) { return text(Java_kvt_1zq_1qmd_QMDTimeStamp_toString(jenv, ts)); }
    int calendarField(jobject calendar, jint field) {
        jclass cls = findClass("java/util/Calendar");
        const int value = jenv->CallIntMethod(calendar, jenv->GetMethodID(cls, "get", "(I)I"), field);
        // The int from CallIntMethod means nothing while an exception is pending, so this check
        // decides whether the returned value counts.
        EXPECT_FALSE(jenv->ExceptionCheck());
        return value;
    }
    jintArray ints(std::initializer_list<jint> values) {
        jintArray a = jenv->NewIntArray(static_cast<jsize>(values.size()));
        jenv->SetIntArrayRegion(a, 0, static_cast<jsize>(values.size()), values.begin());
        return a;
    }
    std::vector<jint> valuesOf(jintArray a) {
        // Sized by the Java array and not by six, so elements beyond the ODBC fields and arrays
        // that are too short are compared as they are.
        std::vector<jint> v(static_cast<std::size_t>(jenv->GetArrayLength(a)));
        jenv->GetIntArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
        return v;
    }
};

TEST_F(QmdjniStampNatives, TextsAndCalendarsOfFixedMoments) {
    // The field numbers of java.util.Calendar, passed to its get method as they stand.
    enum { YEAR = 1, MONTH = 2, DAY_OF_MONTH = 5, HOUR_OF_DAY = 11, MINUTE = 12, SECOND = 13 };
    const struct {
        // Years count from 1900 and months from 1: 102, 1, 5 is 5 January 2002.
        int year, month, day, hours, minutes, seconds;
        // The plain form writes numbers without padding, the KVT form below pads them to two
        // digits and adds six zeros: 4:3:2 beside 04.03.02.000000.
        const char* plain;
        const char* kvt;
    } cases[] = {
        {102, 1, 5, 4, 3, 2, "2002/1/5 4:3:2", "2002-01-05-04.03.02.000000"},
        {101, 12, 31, 23, 59, 59, "2001/12/31 23:59:59", "2001-12-31-23.59.59.000000"},
        {101, 3, 1, 7, 8, 9, "2001/3/1 7:8:9", "2001-03-01-07.08.09.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kvt);
        jobject ts = stampAt(c.year, c.month, c.day, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(plain(ts), c.plain);
        EXPECT_EQ(kvt(ts), c.kvt);
        jobject calendar = Java_kvt_1zq_1qmd_QMDTimeStamp_toGregorianCalendar(jenv, ts);
        // An ASSERT, because calendarField calls a method on this object and JNI does not allow
        // that on null.
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendarField(calendar, YEAR), c.year + 1900);
        // Calendar counts months from 0 and the stamp from 1, so December is 12 in the table and
        // 11 here.
        EXPECT_EQ(calendarField(calendar, MONTH), c.month - 1);
        EXPECT_EQ(calendarField(calendar, DAY_OF_MONTH), c.day);
        EXPECT_EQ(calendarField(calendar, HOUR_OF_DAY), c.hours);
        EXPECT_EQ(calendarField(calendar, MINUTE), c.minutes);
        EXPECT_EQ(calendarField(calendar, SECOND), c.seconds);
        // The getters speak the setters' units: 102 comes back as 102 and not as 2002.
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_get_1year(jenv, ts), c.year);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_get_1month(jenv, ts), c.month);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_get_1day(jenv, ts), c.day);
        Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, ts);
    }
}

TEST_F(QmdjniStampNatives, SettersAndIncrements) {
    const struct {
        const char* what;
        // The setters and increments in the table share one JNI signature, so a single function
        // pointer type can hold them.
        jint (*change)(JNIEnv*, jobject, jint);
        // The natives treat large arguments differently. Month 259 keeps its low byte, 3, and
        // gives March. Year 356 is not cut to 100, which would be 2000, but refused.
        jint argument;
        // 0 when the stamp was changed, 999 when the moment does not fit the count; the text must
        // then still show the starting moment.
        jint result;
        const char* kvt;
    } cases[] = {
        {"month 13 normalises into January of the next year", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1month, 13, 0,
         "2003-01-15-10.20.30.000000"},
        {"month: the low byte of 256 + 3", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1month, 259, 0,
         "2002-03-15-10.20.30.000000"},
        {"the whole year 128 is 2028", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1year, 128, 0, "2028-05-15-10.20.30.000000"},
        {"the whole year 130 is 2030", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1year, 130, 0, "2030-05-15-10.20.30.000000"},
        {"year 356 (2256) is past the count: unchanged", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1year, 356, 999,
         "2002-05-15-10.20.30.000000"},
        {"day 32 moves into June", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1day, 32, 0, "2002-06-01-10.20.30.000000"},
        {"hours", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1hours, 23, 0, "2002-05-15-23.20.30.000000"},
        {"minutes", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1minutes, 59, 0, "2002-05-15-10.59.30.000000"},
        {"seconds", &Java_kvt_1zq_1qmd_QMDTimeStamp_set_1seconds, 0, 0, "2002-05-15-10.20.00.000000"},
        {"incr_year", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1year, 30, 0, "2032-05-15-10.20.30.000000"},
        {"incr_month -5", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1month, -5, 0, "2001-12-15-10.20.30.000000"},
        {"incr_day", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1day, 17, 0, "2002-06-01-10.20.30.000000"},
        {"incr_hours", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1hours, 14, 0, "2002-05-16-00.20.30.000000"},
        {"incr_minutes", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1minutes, 40, 0, "2002-05-15-11.00.30.000000"},
        {"incr_seconds", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1seconds, -31, 0, "2002-05-15-10.19.59.000000"},
        {"incr_year past the count: unchanged", &Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1year, 300, 999,
         "2002-05-15-10.20.30.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stamp for each case, so that changes do not add up. From 2002-05-15 10:20:30,
        // -31 seconds gives 10:19:59, and -5 months gives December 2001.
        jobject ts = stampAt(102, 5, 15, 10, 20, 30);
        EXPECT_EQ(c.change(jenv, ts, c.argument), c.result);
        EXPECT_EQ(kvt(ts), c.kvt);
        Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, ts);
    }
}

TEST_F(QmdjniStampNatives, TheCountIsUnsignedAndSetFromTheLowBits) {
    // The first value that a signed 32-bit count would hand back as negative.
    const jlong two31 = jlong{1} << 31;
    const jlong two32 = jlong{1} << 32;
    const struct {
        jlong set;
        // What remains modulo 2 to the 32: 2^32 + 100 gives 100, and -1 gives 4294967295, still
        // positive as a jlong.
        jlong got;
    } cases[] = {{two31, two31}, {two32 + 100, 100}, {two32 - 1, two32 - 1}, {-1, two32 - 1}, {18000, 18000}};
    // One stamp serves all the cases, so each set must also replace what the case before it left.
    jobject ts = newStamp();
    for (const auto& c : cases) {
        Java_kvt_1zq_1qmd_QMDTimeStamp_set_1Stamp(jenv, ts, c.set);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_get_1Stamp(jenv, ts), c.got) << c.set;
    }
    Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, ts);
}

TEST_F(QmdjniStampNatives, OdbcFieldsRoundTripA2035Stamp) {
    jobject ts = stampAt(135, 6, 7, 8, 9, 10);
    // The seventh element is a marker: toOdbc has to fill the first six and leave the 77 alone.
    jintArray fields = ints({0, 0, 0, 0, 0, 0, 77});
    Java_kvt_1zq_1qmd_QMDTimeStamp_toOdbc(jenv, ts, fields);
    // ODBC wants the full year, so 135 becomes 2035; the month stays counted from 1.
    EXPECT_EQ(valuesOf(fields), (std::vector<jint>{2035, 6, 7, 8, 9, 10, 77}));
    jobject back = newStamp();
    // The array still has seven elements here, so fromOdbc must accept a longer one and use its
    // first six.
    Java_kvt_1zq_1qmd_QMDTimeStamp_fromOdbc(jenv, back, fields);
    EXPECT_EQ(kvt(back), "2035-06-07-08.09.10.000000");
    // Compares the counts as well, so the round trip does not rest on the text form alone.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_get_1Stamp(jenv, back), Java_kvt_1zq_1qmd_QMDTimeStamp_get_1Stamp(jenv, ts));
    for (jobject o : {ts, back}) Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, o);
}

TEST_F(QmdjniStampNatives, ArraysShorterThanSixAreRefusedBeforeAnythingIsReadOrWritten) {
    jobject ts = stampAt(102, 1, 5, 4, 3, 2);
    // Five distinct values, so that even a partial write would show in the comparison.
    jintArray shortOne = ints({1, 2, 3, 4, 5});
    Java_kvt_1zq_1qmd_QMDTimeStamp_toOdbc(jenv, ts, shortOne);
    EXPECT_EQ(valuesOf(shortOne), (std::vector<jint>{1, 2, 3, 4, 5}));
    // Valid fields of another moment: had they been taken in part, the text checked below would no
    // longer be that of 2002.
    Java_kvt_1zq_1qmd_QMDTimeStamp_fromOdbc(jenv, ts, ints({2035, 6, 7, 8, 9}));
    Java_kvt_1zq_1qmd_QMDTimeStamp_fromOdbc(jenv, ts, nullptr);
    Java_kvt_1zq_1qmd_QMDTimeStamp_toOdbc(jenv, ts, nullptr);
    EXPECT_EQ(kvt(ts), "2002-01-05-04.03.02.000000");
    // A stale receiver writes nothing either.
    jobject gone = newStamp();
    Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, gone);
    // Six elements are enough for toOdbc, so only the finalised receiver can be the reason that
    // they stay as they are.
    jintArray untouched = ints({1, 2, 3, 4, 5, 6});
    Java_kvt_1zq_1qmd_QMDTimeStamp_toOdbc(jenv, gone, untouched);
    EXPECT_EQ(valuesOf(untouched), (std::vector<jint>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_toGregorianCalendar(jenv, gone), nullptr);
    // A stale receiver gives 0, the same result as a set that worked.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDTimeStamp_set_1year(jenv, gone, 100), 0);
    Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(jenv, ts);
}

TEST_F(QmdjniStampNatives, Sweep) {
    // IsEmpty prints what the sweep returned when the test fails, so the message names the
    // findings.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDTimeStamp"}), IsEmpty());
}

}  // namespace
