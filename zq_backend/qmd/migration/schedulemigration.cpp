// Release-5.2 schedules in their current form: every schedule but the
// one-time kind runs once per period, weekly schedules of kind 9 become
// kind 4 every second week, monthly ones keep their day in datesInMonth,
// hourly ones (kind 7) become kind 2 with the hour as their frequency and
// the half hour rounding it, and every repeating schedule starts today.
#include <sqlext.h>

#include "TimeStamp.h"
#include "migrationsteps.h"
#include "releasesix.h"

namespace {

// Today's local date as the schedule class holds it: years since 1900,
// month 1 to 12, day 1 to 31.
struct Today {
    SQLINTEGER year, month, day;
};

ZQRC bindToday(ZQOdbcCursor& cursor, Today& today) {
    SQLINTEGER* values[] = {&today.year, &today.month, &today.day};
    ZQRC rc;
    for (unsigned i = 0; i < 3 && rc == 0; ++i)
        rc = cursor.bindParameter(i + 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, values[i], 0, nullptr);
    return rc;
}

}  // namespace

ZQRC migrate52Schedules(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    const TimeStamp now;
    Today today{now.get_year(), now.get_month(), now.get_day()};
    qmd::MigrationSteps steps(*connection, prefix);
    const std::initializer_list<int> wholeTable = {qmd::kMigrationWholeTable};
    steps.run("UPDATE {bvschedule} SET frequencyType = 1 WHERE schedType <> 1", wholeTable)
        .run("UPDATE {bvschedule} SET schedType = 4, frequencyType = 2 WHERE schedType = 9", wholeTable)
        .run("UPDATE {bvschedule} SET datesInMonth = dayOfMonth WHERE schedType = 5", wholeTable)
        .run("UPDATE {bvschedule} SET frequencyType = 1 WHERE hour = 0 AND schedType = 7", wholeTable)
        .run("UPDATE {bvschedule} SET frequencyType = hour + 1, hour = 0 WHERE minute >= 30 AND schedType = 7",
             wholeTable)
        .run("UPDATE {bvschedule} SET frequencyType = hour - 1, hour = 0"
             " WHERE hour > 1 AND minute < 30 AND schedType = 7",
             wholeTable)
        .run("UPDATE {bvschedule} SET schedType = 2 WHERE schedType = 7", wholeTable)
        .run("UPDATE {bvschedule} SET year = ?, monthOfYear = ?, dayOfMonth = ? WHERE schedType NOT IN (1, 5)",
             [&today](ZQOdbcCursor& cursor) { return bindToday(cursor, today); }, wholeTable);
    return steps.result();
}
