// What the tests of the schedule and calendar natives share: their wrappers
// made as the GUI makes them, Vectors of wrappers, and time stamps. The
// QMDTimeStamp natives are not bound yet, so a stamp reaches Java as the
// copy that a stored calendar date of the library's hands out, and is read
// back through a calendar date that Java stores and the library loads.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "TimeStamp.h"
#include "dirtesting.h"

namespace qmdjnitest {

class ScheduleFixture : public DirFixture<JvmControlDbTest> {
protected:
    jobject newSchedule();
    jobject newDate();
    jobject newCalendar();
    void finalizeSchedule(jobject schedule);

    // A stamp of the local date and time (full year), and a new owning QMDTimeStamp of it.
    static TimeStamp localTime(int year, int month, int day, int hours, int minutes, int seconds);
    jobject stampWrapper(const TimeStamp& value);
    // The time a QMDTimeStamp wrapper holds.
    TimeStamp stampValue(jobject stamp);

    jobject newVector(const std::vector<jobject>& elements = {});
    jint sizeOf(jobject vector);
    jobject elementAt(jobject vector, jint i);

    // A relationship row, source to target.
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The texts of the query's first column, in its order.
    std::vector<std::string> column(const ZQSTRING& sql);
};

}  // namespace qmdjnitest
