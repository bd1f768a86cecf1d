/*
 * Turns C++ values into the Java objects that the schedule and calendar tests hand to the natives,
 * and reads them back. A time stamp makes its round trip through rows of the control database:
 * stampWrapper stores a date with the library and loads it through Java, and stampValue goes the
 * opposite way. Both therefore need a working database, and both add a calendar date row on each
 * call. Vectors are built and read by reflection through JNI, and the last two helpers write and
 * query rows directly in SQL.
 */
#include "scheduletesting.h"

#include <gtest/gtest.h>

#include "CalenderDate.h"
#include "kvt_zq_qmd_QMDBVSchedule.h"
#include "kvt_zq_qmd_QMDCalendarDate.h"
#include "kvt_zq_qmd_QMDCustomCalendar.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "queries.h"

namespace qmdjnitest {

jobject ScheduleFixture::newSchedule() {
    return owner("kvt_zq_qmd/QMDBVSchedule", &Java_kvt_1zq_1qmd_QMDBVSchedule_peerInitialize);
}
jobject ScheduleFixture::newDate() {
    return owner("kvt_zq_qmd/QMDCalendarDate", &Java_kvt_1zq_1qmd_QMDCalendarDate_peerInitialize);
}
jobject ScheduleFixture::newCalendar() {
    return owner("kvt_zq_qmd/QMDCustomCalendar", &Java_kvt_1zq_1qmd_QMDCustomCalendar_peerInitialize);
}
void ScheduleFixture::finalizeSchedule(jobject schedule) {
    Java_kvt_1zq_1qmd_QMDBVSchedule_peerFinalize(jenv, schedule);
}

// set_date takes month, day and years since 1900, in that order, so the year 2024 goes in as 124.
TimeStamp ScheduleFixture::localTime(int year, int month, int day, int hours, int minutes, int seconds) {
    TimeStamp t;
    EXPECT_EQ(t.set_date(month, day, year - 1900), 0);
    EXPECT_EQ(t.set_time(hours, minutes, seconds), 0);
    return t;
}

// Only the stamp outlives this call: the date and id wrappers are finalized here, after the stamp
// has been taken from the date.
jobject ScheduleFixture::stampWrapper(const TimeStamp& value) {
    CalenderDate donor;
    EXPECT_EQ(donor.setSpecificDate(value), 0);
    EXPECT_EQ(donor.create(1), 0);
    jobject id = idWrapper(donor.getDIRId().getValue());
    jobject date = newDate();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_retrieveId(jenv, date, id)), 0);
    jobject stamp = Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(jenv, date);
    EXPECT_NE(stamp, nullptr);
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, date);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
    return stamp;
}

TimeStamp ScheduleFixture::stampValue(jobject stamp) {
    jobject date = newDate();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_setSpecificDate(jenv, date, stamp)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_create(jenv, date, JNI_TRUE)), 0);
    // A second, fresh object loads the row by id, so the time returned is what was stored and not
    // what the Java wrapper still holds.
    CalenderDate stored;
    DIRId id;
    id.setValue(idOf(date).c_str());
    EXPECT_EQ(stored.retrieveId(id), 0);
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, date);
    return stored.getSpecificDate();
}

jobject ScheduleFixture::newVector(const std::vector<jobject>& elements) {
    jclass cls = findClass("java/util/Vector");
    jobject vector = jenv->NewObject(cls, jenv->GetMethodID(cls, "<init>", "()V"));
    jmethodID add = jenv->GetMethodID(cls, "addElement", "(Ljava/lang/Object;)V");
    // An exception is taken after each element, since JNI allows few calls while one is pending.
    for (jobject e : elements) {
        jenv->CallVoidMethod(vector, add, e);
        EXPECT_EQ(takeException(), "");
    }
    return vector;
}
jint ScheduleFixture::sizeOf(jobject vector) {
    const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(findClass("java/util/Vector"), "size", "()I"));
    EXPECT_EQ(takeException(), "");
    return size;
}
jobject ScheduleFixture::elementAt(jobject vector, jint i) {
    jobject element = jenv->CallObjectMethod(
        vector, jenv->GetMethodID(findClass("java/util/Vector"), "elementAt", "(I)Ljava/lang/Object;"), i);
    EXPECT_EQ(takeException(), "");
    return element;
}

void ScheduleFixture::relate(const char* relation, const std::string& source, const std::string& target) {
    // ASSERT_EQ can stand here because the function returns void; it leaves only relate, and the
    // calling test goes on.
    ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                        " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                        ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

std::vector<std::string> ScheduleFixture::column(const ZQSTRING& sql) {
    std::vector<std::string> values;
    for (const auto& row : zqtest::queryRows(db().connection(), sql)) values.push_back(row.at(0));
    return values;
}

}  // namespace qmdjnitest
