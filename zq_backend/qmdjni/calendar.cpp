// The natives of kvt_zq_qmd.QMDCalendarDate and QMDCustomCalendar, the
// library's CalenderDate and CustomCalender: a custom calendar's explicit
// run dates. The bulk stores take the dates as a Vector of QMDCalendarDate
// wrappers, in Vector order; the library takes the list by reference, so a
// null Vector passes an empty list.
#include "CalenderDate.h"
#include "CustomCalender.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDCalendarDate.h"
#include "kvt_zq_qmd_QMDCustomCalendar.h"

namespace {

using Dates = ZQLIST<CalenderDate*>;

// The list arrives as a pointer so that a null Vector can be told apart, and the library then gets
// either that list or the empty local one. Both sides of the conditional are lvalues of the same
// type, so the reference binds to the list itself and no copy is made. The local lives until the
// call has returned.
constexpr auto createDatesOf = [](CalenderDate& date, Dates* dates, CustomCalender* calendar) {
    Dates none;
    return date.createCalenderDates(dates ? *dates : none, calendar);
};

// Here the receiver is the calendar that the dates belong to, so there is no calendar argument as
// in createDatesOf. The null case is handled in the same way: a null Vector acts like one with 0
// elements.
constexpr auto createDates = [](CustomCalender& calendar, Dates* dates) {
    Dates none;
    return calendar.createCalenderDates(dates ? *dates : none);
};

}  // namespace

extern "C" {

// QMDCalendarDate.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_peerInitialize(JNIEnv* env, jobject self) {
    // The Java class is spelled Calendar and the library class Calender. The export must keep the
    // Java spelling and the template argument the library's, so do not align them. peerInitialize
    // and peerFinalize have to name the same class, since they deal with the same peer.
    qmdjni::peerInitialize<CalenderDate>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<CalenderDate>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::create>(env, self, isNew);
}
// The method is static in Java, hence the jclass in place of an object: the date is named by its
// id alone and no wrapper needs to be loaded. A wrapper that still holds this date is not passed
// in, so it is not told of the removal.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                    jboolean destroyRel) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_retrieveBySeq(JNIEnv* env, jobject self,
                                                                        jobject calendar, jobject after) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::retrieveBySeq>(env, self, calendar, after);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::isInUse>(env, self);
}
// This starts a listing that listNext continues on the same receiver, which is overwritten with
// the date loaded. Collect the values needed from it before going on.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_listFirstByCustomCalendar(JNIEnv* env, jobject self,
                                                                                    jobject calendar) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::listFirstByCustomCalender>(env, self, calendar);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::listNext>(env, self);
}
// The setter returns a ZQRC and not void, so the caller should look at the result before relying
// on the new date.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_setSpecificDate(JNIEnv* env, jobject self, jobject date) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::setSpecificDate>(env, self, date);
}
// A new copy on every call: changing it leaves the date as it is.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(JNIEnv* env, jobject self) {
    // To change the date, alter the copy and hand it back through setSpecificDate; altering the
    // copy alone has no effect on this object.
    return qmdjni::copy<CalenderDate, &CalenderDate::getSpecificDate>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_isValid(JNIEnv* env, jobject self) {
    // Java's isValid is answered by the library's isStored, so the result tells whether the date
    // is stored and says nothing about whether its value makes sense.
    return qmdjni::value<CalenderDate, &CalenderDate::isStored>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_createCalendarDates(JNIEnv* env, jobject self,
                                                                              jobject dates, jobject calendar) {
    // The Vector is passed without the nullable mark because createDatesOf itself deals with a
    // null list, while a null calendar goes on to the library as a null pointer. The order, dates
    // and then calendar, has to match the parameters of the lambda.
    return qmdjni::zqrc<CalenderDate, createDatesOf>(env, self, dates, qmdjni::nullable(calendar));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCalendarDate_destroyCalendarDates(JNIEnv* env, jobject self,
                                                                               jobject calendar) {
    return qmdjni::zqrc<CalenderDate, &CalenderDate::destroyCalenderDates>(env, self, qmdjni::nullable(calendar));
}

// QMDCustomCalendar.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<CustomCalender>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<CustomCalender>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                      jboolean destroyRel) {
    // As with the dates, the removal is static and works from the id, and destroyRel is handed on
    // to the library unchanged.
    return qmdjni::zqrc<CustomCalender, &CustomCalender::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::update>(env, self);
}
// The listing takes no filter, and the calendars found are loaded into the receiver one after
// another by listNext. Both calls must be made on the same object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::listNext>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<CustomCalender, &CustomCalender::isStored>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_createCalendarDates(JNIEnv* env, jobject self,
                                                                                jobject dates) {
    // The receiver must be the calendar that is to get the dates, since it is the only thing that
    // identifies it in this call.
    return qmdjni::zqrc<CustomCalender, createDates>(env, self, dates);
}
// null: the member gets a null pointer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_destroyCalendarDate(JNIEnv* env, jobject self,
                                                                                jobject date) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::destroyCalenderDate>(env, self, qmdjni::nullable(date));
}
// The plural form takes no date and covers the dates of the calendar in the receiver, whereas
// destroyCalendarDate above removes the one passed. The names differ by one letter, so check which
// one a caller means.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDCustomCalendar_destroyCalendarDates(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<CustomCalender, &CustomCalender::destroyCalenderDates>(env, self);
}

}  // extern "C"
