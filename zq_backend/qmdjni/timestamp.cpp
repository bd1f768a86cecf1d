// The natives of kvt_zq_qmd.QMDTimeStamp: a point in time as a 32-bit count
// of seconds, read and changed field by field in local time. The month,
// day and time setters hand on the low byte of their argument as a signed
// value (every valid field fits); the year goes whole, since years since
// 1900 reach past 127 in 2028. The ODBC time-stamp structure crosses as an
// int[6]: year (full), month, day, hour, minute, second; the fraction is 0.
#include <jni.h>
#include <sql.h>

#include "kinds.h"
#include "kvt_zq_qmd_QMDTimeStamp.h"

namespace qmdjni {

// An ODBC time stamp and the Java int[6] it crosses as.
struct OdbcStamp {
    // The length that the Java array must reach at least; elements past the sixth are neither read
    // nor written.
    static constexpr jsize kFields = 6;
    TIMESTAMP_STRUCT fields{};
    bool filled = false;  // the member wrote the fields: copy them out
};

// An array of fewer than six elements refuses the call before anything is
// read or written; otherwise the fields are read in, and written back
// after the call only when the member filled them.
template <>
struct Arg<jintArray, OdbcStamp&> {
    // The structure lives inside the argument object, so the reference that get hands to the
    // member is still good when finish copies the fields out.
    OdbcStamp stamp;
    jintArray array;
    // Reads the array into the structure before the member runs. Both directions pass through
    // here, so toOdbc also needs a full-length array, although its old contents are overwritten.
    Arg(Call& call, jintArray a) : array(a) {
        // An earlier argument may already have refused the call; then the array is not touched at
        // all.
        if (call.refused) return;
        // The null test comes first because GetArrayLength must not be given a null array. With
        // five elements the call is refused, with six or more it goes on.
        if (!array || call.env()->GetArrayLength(array) < OdbcStamp::kFields) {
            call.refused = true;
            return;
        }
        jint f[OdbcStamp::kFields];
        call.env()->GetIntArrayRegion(array, 0, OdbcStamp::kFields, f);
        checkJava(call.env());
        // The casts narrow each int to 16 bits without a range check. The year is signed and the
        // other fields are unsigned, so 2028 passes unchanged while a month of -1 arrives as
        // 65535.
        stamp.fields.year = static_cast<SQLSMALLINT>(f[0]);
        stamp.fields.month = static_cast<SQLUSMALLINT>(f[1]);
        stamp.fields.day = static_cast<SQLUSMALLINT>(f[2]);
        stamp.fields.hour = static_cast<SQLUSMALLINT>(f[3]);
        stamp.fields.minute = static_cast<SQLUSMALLINT>(f[4]);
        stamp.fields.second = static_cast<SQLUSMALLINT>(f[5]);
    }
    OdbcStamp& get() { return stamp; }
    // Runs after the member. For fromOdbc the flag is still false, so the caller's array stays as
    // it was; for toOdbc the six fields are written back in the order in which the constructor
    // reads them.
    void finish(Call& call) {
        if (!stamp.filled) return;
        const TIMESTAMP_STRUCT& t = stamp.fields;
        // Each field widens from 16 bits to a jint, so nothing is lost on the way out.
        const jint f[OdbcStamp::kFields] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        call.env()->SetIntArrayRegion(array, 0, OdbcStamp::kFields, f);
        checkJava(call.env());
    }
};

}  // namespace qmdjni

namespace {

using qmdjni::OdbcStamp;

// The low byte of a setter's argument, as a signed value.
constexpr signed char lowByte(jint v) { return static_cast<signed char>(v); }

// The adapters from here to setTime put lowByte between Java and the library. A month of 12 stays
// 12, but 200 becomes -56 and 256 becomes 0, so what the library gets is not always the number
// that Java passed.
constexpr auto setMonth = [](TimeStamp& ts, jint v) { return ts.set_month(lowByte(v)); };
constexpr auto setDay = [](TimeStamp& ts, jint v) { return ts.set_day(lowByte(v)); };
constexpr auto setHours = [](TimeStamp& ts, jint v) { return ts.set_hours(lowByte(v)); };
constexpr auto setMinutes = [](TimeStamp& ts, jint v) { return ts.set_minutes(lowByte(v)); };
constexpr auto setSeconds = [](TimeStamp& ts, jint v) { return ts.set_seconds(lowByte(v)); };
// Month and day are cut to a byte, the year is not: 2028 is passed as 128, which would turn into
// -128 as a signed byte.
constexpr auto setDate = [](TimeStamp& ts, jint month, jint day, jint year) {
    return ts.set_date(lowByte(month), lowByte(day), year);
};
// All three parts are cut: 23, 59, 59 pass unchanged, while an hour of 280 would reach set_time as
// 24.
constexpr auto setTime = [](TimeStamp& ts, jint hours, jint minutes, jint seconds) {
    return ts.set_time(lowByte(hours), lowByte(minutes), lowByte(seconds));
};
// The fraction is cleared after the library has written the structure, so whatever it put there
// does not remain. Setting the flag is what makes finish copy the fields to Java; without it the
// caller would see its old array.
constexpr auto toOdbc = [](TimeStamp& ts, OdbcStamp& out) {
    ts.toOdbc(out.fields);
    out.fields.fraction = 0;
    out.filled = true;
};
// The runtime's fromOdbc keeps the whole year.
constexpr auto fromOdbc = [](TimeStamp& ts, OdbcStamp& in) { ts.fromOdbc(in.fields); };
// The calendar helper takes a callable that yields the time stamp to convert; here that is the
// wrapper's own object, so this hands it back by reference without a copy.
constexpr auto itself = [](TimeStamp& ts) -> TimeStamp& { return ts; };

}  // namespace

extern "C" {

// The type named here must be the same as in peerFinalize, which releases what this call attaches
// to the wrapper.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<TimeStamp>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<TimeStamp>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_timeStamp(JNIEnv* env, jobject self) {
    qmdjni::call<TimeStamp, &TimeStamp::timeStamp>(env, self);
}
// In JNI names "_1" stands for an underscore, so this binds the Java method get_Stamp. The Java
// long is wider than the 32-bit count.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1Stamp(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_Stamp>(env, self);
}
// Java can pass a long that does not fit the 32-bit count, and no range check is made here. The
// method is void, so the caller gets no code back.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1Stamp(JNIEnv* env, jobject self, jlong stamp) {
    qmdjni::call<TimeStamp, &TimeStamp::set_Stamp>(env, self, stamp);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1year(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_year>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1month(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_month>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1day(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_day>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1hours(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_hours>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1minutes(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_minutes>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1seconds(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_seconds>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1dayOfWeek(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_dayOfWeek>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_get_1dayOfYear(JNIEnv* env, jobject self) {
    return qmdjni::value<TimeStamp, &TimeStamp::get_dayOfYear>(env, self);
}
// The whole year since 1900 (TimeStamp::set_year takes an int).
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1year(JNIEnv* env, jobject self, jint year) {
    return qmdjni::value<TimeStamp, &TimeStamp::set_year>(env, self, year);
}
// Goes through the setMonth adapter and not straight to the member, so that the byte cut takes
// place; the same holds for the day, hours, minutes and seconds below.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1month(JNIEnv* env, jobject self, jint month) {
    return qmdjni::value<TimeStamp, setMonth>(env, self, month);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1day(JNIEnv* env, jobject self, jint day) {
    return qmdjni::value<TimeStamp, setDay>(env, self, day);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1hours(JNIEnv* env, jobject self, jint hours) {
    return qmdjni::value<TimeStamp, setHours>(env, self, hours);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1minutes(JNIEnv* env, jobject self, jint minutes) {
    return qmdjni::value<TimeStamp, setMinutes>(env, self, minutes);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1seconds(JNIEnv* env, jobject self, jint seconds) {
    return qmdjni::value<TimeStamp, setSeconds>(env, self, seconds);
}
// The order is month, day, year. All three are jint, so the compiler would not notice a swap, and
// only the last one escapes the byte cut.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1date(
    JNIEnv* env, jobject self, jint month, jint day, jint year) {
    return qmdjni::value<TimeStamp, setDate>(env, self, month, day, year);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_set_1time(
    JNIEnv* env, jobject self, jint hours, jint minutes, jint seconds) {
    return qmdjni::value<TimeStamp, setTime>(env, self, hours, minutes, seconds);
}
// The increments go to the members without lowByte: adding 200 days passes 200, where a setter
// would pass -56.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1year(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_year>(env, self, n);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1month(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_month>(env, self, n);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1day(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_day>(env, self, n);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1hours(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_hours>(env, self, n);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1minutes(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_minutes>(env, self, n);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_incr_1seconds(JNIEnv* env, jobject self, jint n) {
    return qmdjni::value<TimeStamp, &TimeStamp::incr_seconds>(env, self, n);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_toString(JNIEnv* env, jobject self) {
    return qmdjni::text<TimeStamp, &TimeStamp::toString>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_toStringKVT(JNIEnv* env, jobject self) {
    return qmdjni::text<TimeStamp, &TimeStamp::toStringKVT>(env, self);
}
// The jintArray is matched with the adapter's OdbcStamp& parameter, which selects the Arg
// specialization above. The method is void, so no result code tells Java of a refused call.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_toOdbc(JNIEnv* env, jobject self, jintArray target) {
    qmdjni::call<TimeStamp, toOdbc>(env, self, target);
}
// The array is input only. It has no element for the fraction, which stays 0 from the structure's
// initialization.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_fromOdbc(JNIEnv* env, jobject self, jintArray source) {
    qmdjni::call<TimeStamp, fromOdbc>(env, self, source);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTimeStamp_toGregorianCalendar(JNIEnv* env, jobject self) {
    return qmdjni::calendar<TimeStamp, itself>(env, self);
}

}  // extern "C"
