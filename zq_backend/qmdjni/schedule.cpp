// The natives of kvt_zq_qmd.QMDBVSchedule: when a step or a process runs.
// The field getters read the library's own (the years plus 1900); the next
// run is a new owning QMDTimeStamp; populateListOrder hands the schedules
// it reads to Java as owning wrappers at the end of the caller's Vector.
#include "BVSchedule.h"
#include "BusinessView.h"
#include "CustomCalender.h"
#include "Process.h"
#include "appendedlist.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBVSchedule.h"

namespace {

// The first process of the schedule's process relation; null for none.
constexpr auto firstProcess = [](BVSchedule& schedule, ZQRC& rc) {
    // One Java getter needs two library calls here, so they are folded into a lambda that takes
    // the place of a member pointer in the borrowed helper. The ZQRC goes in by reference, so
    // getFirst can report through the caller's object. Only one entry is fetched: if the relation
    // yields A and then B, Java gets A and must reach B another way.
    return schedule.getProcessList()->getFirst(rc);
};

}  // namespace

extern "C" {

// The symbol is the contract with the Java side: JNI writes an underscore in a Java name as _1, so
// kvt_zq_qmd becomes kvt_1zq_1qmd. If the class or method is renamed on one side only, the library
// still loads, but the first call of the method throws UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<BVSchedule>(env, self);
}
// The type named here must be the one given to peerInitialize. The other natives of the class also
// read the peer as a BVSchedule, so changing one of them alone would make them disagree about what
// the Java object holds.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BVSchedule>(env, self);
}

// Storing and lists.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::create>(env, self, isNew);
}
// The call takes no values of its own, so what gets stored is what the native schedule holds at
// that moment. Setters therefore have to run before it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::update>(env, self);
}
// Only a return code comes back, so the schedule that is read lands in the receiver itself.
// Reusing an object for a second retrieve does not leave the first result available through it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::retrieveId>(env, self, id);
}
// This native is static in Java, which is why its second parameter is a jclass and not an object.
// The schedule to remove is known only by the id, and no receiver's peer takes part. The flag goes
// to the library as given.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                  jboolean destroyRel) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::destroyId>(env, cls, id, destroyRel);
}
// copyIn and copyOut have the same signature, so exchanging the two member names would still
// compile. Only the template argument ties each Java method to its direction.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_copyIn(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::copyIn>(env, self, other);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_copyOut(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::copyOut>(env, self, other);
}
// This starts a listing that listNext carries on. The step is wrapped in nullable, which lets a
// null from Java go on to the library call and leaves the answer to it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_listFirstbyBV(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::listFirstbyBV>(env, self, qmdjni::nullable(step));
}
// Takes the process object itself, whereas the security group's listFirstByProcess takes an id.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_listFirstbyProcess(JNIEnv* env, jobject self,
                                                                           jobject process) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::listFirstbyProcess>(env, self, qmdjni::nullable(process));
}
// There is no argument besides the receiver, so it must be called on the object that a listFirst
// call was made on. The returned code is the only sign of whether another schedule was read, so a
// loop has to test it before using the fields.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::listNext>(env, self);
}
// The member appends new schedules that nothing else owns: they come back
// as owning wrappers at the end of the Vector.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(JNIEnv* env, jobject self,
                                                                          jobject schedules, jobject step) {
    // The appending wrapper keeps what the Vector already holds. With two entries in it and three
    // schedules read, the new ones take indexes 2 to 4 and the size becomes 5. A caller who wants
    // only this call's schedules has to pass an empty Vector or remember the old size.
    return qmdjni::zqrc<BVSchedule, &BVSchedule::populateListOrder>(env, self, qmdjni::appending(schedules),
                                                                     qmdjni::nullable(step));
}

// Related objects.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    // The outcome travels in the rc argument, because the return value is already taken by the
    // wrapper. That wrapper does not own the step behind it, so it must not be used once the
    // native step is gone.
    return qmdjni::borrowed<BVSchedule, &BVSchedule::getBusinessView>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getProcess(JNIEnv* env, jobject self, jobject rc) {
    // The helper defined at the top of the file stands where the neighbouring getters name a
    // member. Its result is borrowed too: finalising the Java process wrapper leaves the native
    // process alone.
    return qmdjni::borrowed<BVSchedule, firstProcess>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getCustomCalendar(JNIEnv* env, jobject self, jobject rc) {
    // Java spells the name "Calendar" and the library "Calender". Both spellings are fixed by
    // their own side, so making them alike here would break either the JNI lookup or the build.
    return qmdjni::borrowed<BVSchedule, &BVSchedule::getCustomCalender>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setCustomCalendar(JNIEnv* env, jobject self,
                                                                          jobject calendar) {
    // The nullable wrapper lets a null calendar through to the library's setter, where the
    // neighbouring value setters have no such case.
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setCustomCalender>(env, self, qmdjni::nullable(calendar));
}

// The values.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setSchedType>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setSecond(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setSecond>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setMinute(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setMinute>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setHour(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setHour>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setDayOfWeek(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setDayOfWeek>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setDayOfMonth(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setDayOfMonth>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setMonthOfYear(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setMonthOfYear>(env, self, value);
}
// The number is handed over exactly as Java gave it; the 1900 that the getter's result includes is
// not subtracted here.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setYear>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setFrequencyType(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setFrequencyType>(env, self, value);
}
// setDatesInMonth and setDaysInMonth differ by one word and take the same type, so a mix-up would
// compile. Keep the Java name and the member name in step.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setDatesInMonth(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setDatesInMonth>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setDaysInMonth(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setDaysInMonth>(env, self, value);
}
// The end date has no single setter: day, month and year go in through three calls, each with its
// own return code. A caller has to check all three, since one may fail after another has been
// accepted.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setEndDateDay(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setEndDateDay>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setEndDateMonth(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setEndDateMonth>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_setEndDateYear(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<BVSchedule, &BVSchedule::setEndDateYear>(env, self, value);
}
// The getters are the library's: the two years read back plus 1900.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getSchedType(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getSchedType>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getSecond(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getSecond>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getMinute(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getMinute>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getHour(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getHour>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getDayOfWeek(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getDayOfWeek>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getDayOfMonth(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getDayOfMonth>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getMonthOfYear(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getMonthOfYear>(env, self);
}
// A library year of 99 reads as 1999 and one of 124 as 2024. The addition happens inside the
// library, so adding 1900 here or in Java would count it twice.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getYear(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getYear>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getFrequencyType(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getFrequencyType>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getDatesInMonth(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getDatesInMonth>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getDaysInMonth(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getDaysInMonth>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getEndDateDay(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getEndDateDay>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getEndDateMonth(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getEndDateMonth>(env, self);
}
// Shifted by 1900 in the same way as getYear, so the two years can be compared directly.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_getEndDateYear(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::getEndDateYear>(env, self);
}

// The same helper serves the jboolean and the jint getters; the return type of the native must
// match the Java declaration.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_isRecurring(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::isRecurring>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_isRunIndefinitely(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSchedule, &BVSchedule::isRunIndefinitely>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_calcNextSchedule(JNIEnv* env, jobject self, jobject after,
                                                                         jobject rc) {
    // The copy helper fits because the result is a fresh value and not a part of the schedule. The
    // Java object owns it and may outlive the schedule. As with the borrowed getters, the outcome
    // is reported through rc.
    return qmdjni::copy<BVSchedule, &BVSchedule::calcNextSchedule>(env, self, after, rc);
}

// The schedule type texts.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_listFirstSchedType(JNIEnv* env, jobject self) {
    return qmdjni::text<BVSchedule, &BVSchedule::listFirstSchedType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_listNextSchedType(JNIEnv* env, jobject self) {
    return qmdjni::text<BVSchedule, &BVSchedule::listNextSchedType>(env, self);
}
// Static, so cls is passed where other natives pass self. It turns a text into the number form of
// a type, and SchedTypeToString goes the other way; neither needs a schedule object.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_SchedTypeFromString(JNIEnv* env, jclass cls, jstring text) {
    return qmdjni::value<BVSchedule, &BVSchedule::SchedTypeFromString>(env, cls, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBVSchedule_SchedTypeToString(JNIEnv* env, jclass cls, jint type) {
    return qmdjni::text<BVSchedule, &BVSchedule::SchedTypeToString>(env, cls, type);
}

}  // extern "C"
