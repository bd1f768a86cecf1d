// The next runs of 10,000 schedules of mixed kinds beside 10,000 pairs of
// localtime_r and mktime, the least that any calculation in local time
// needs. Rounds alternate which side runs first; the time zone is TZ, or
// Europe/Berlin when TZ is not set. Usage: bench_nextrun [rounds]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "BVSchedule.h"

namespace {

// Compares calcNextSchedule with a bare pair of C library calls over the same reference times.
// main fixes the time zone first, builds the schedules and references once outside the timed part,
// and adds up the time of each side over the rounds. Schedule i is always paired with reference i,
// so each round repeats the same work. Both sides add their results to one sum that is printed at
// the end, which keeps the calls from being optimised away.
constexpr int kSchedules = 10000;

using Clock = std::chrono::steady_clock;

// One schedule of each calculated kind in turn, run times spread over the
// day, start dates in 2020.
std::vector<BVSchedule*> makeSchedules() {
    const BVSchedule::schedtype kinds[] = {
        BVSchedule::hourly,        BVSchedule::daily,            BVSchedule::weekly,
        BVSchedule::yearly,        BVSchedule::monthlyOnDate,    BVSchedule::monthlyOnWeekday,
        BVSchedule::everyMinutes,
    };
    std::vector<BVSchedule*> schedules;
    for (int i = 0; i < kSchedules; ++i) {
        // The vector holds plain pointers, so its receiver owns the schedules; main deletes them
        // at the end.
        auto* s = new BVSchedule;
        const BVSchedule::schedtype kind = kinds[i % 7];
        // Setters return 0 on success. After the first refusal the remaining ones are skipped, and
        // the message names the schedule but not the value.
        bool set = s->setSchedType(kind) == 0;
        set = set && s->setFrequencyType(1 + i % 3) == 0;
        set = set && s->setHour(i % 24) == 0 && s->setMinute(i % 60) == 0;
        set = set && s->setYear(2020) == 0 && s->setMonthOfYear(1 + i % 12) == 0;
        // Days stop at 28 so that the date exists in February too. The weekday uses the same i % 7
        // as the kind, so all schedules of one kind share a weekday.
        set = set && s->setDayOfMonth(1 + i % 28) == 0 && s->setDayOfWeek(i % 7) == 0;
        if (kind == BVSchedule::monthlyOnDate) set = set && s->setDatesInMonth(i % 2 ? 31 : 99) == 0;
        if (kind == BVSchedule::monthlyOnWeekday) set = set && s->setDaysInMonth(1 + i % 36) == 0;
        if (!set) {
            std::fprintf(stderr, "schedule %d refused a value\n", i);
            std::exit(1);
        }
        schedules.push_back(s);
    }
    return schedules;
}

// References spread over 2024, one per schedule.
std::vector<TimeStamp> makeReferences() {
    std::vector<TimeStamp> references;
    const unsigned long first = 1704067200UL;  // 2024-01-01 00:00 UTC
    // The last reference lies 9,999 * 3,137 = 31,366,863 seconds after the first, about 363 days,
    // so all of them stay within 2024.
    for (int i = 0; i < kSchedules; ++i)
        references.emplace_back(first + static_cast<unsigned long>(i) * 3137UL);
    return references;
}

double scheduleRound(const std::vector<BVSchedule*>& schedules, const std::vector<TimeStamp>& refs,
                     unsigned long& sink) {
    const auto start = Clock::now();
    for (int i = 0; i < kSchedules; ++i) {
        // A fresh code for each call, so that an earlier result cannot be mistaken for this one's.
        ZQRC rc;
        const TimeStamp next = schedules[i]->calcNextSchedule(refs[i], rc);
        if (rc != 0) {
            std::fprintf(stderr, "schedule %d: code %d\n", i, rc.GetCode());
            std::exit(1);
        }
        sink += next.get_Stamp();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double baselineRound(const std::vector<TimeStamp>& refs, unsigned long& sink) {
    const auto start = Clock::now();
    for (int i = 0; i < kSchedules; ++i) {
        // The stamps of 2024 fit in 32 signed bits: the largest is 1,735,434,063, below the limit
        // of 2,147,483,647.
        const std::time_t t = static_cast<std::int32_t>(refs[i].get_Stamp());
        std::tm tm{};
        localtime_r(&t, &tm);
        tm.tm_hour = i % 24;
        // localtime_r set the flag for the original hour, but the new hour may lie on the other
        // side of a clock change. With -1 mktime works out again whether summer time applies.
        tm.tm_isdst = -1;
        sink += static_cast<unsigned long>(std::mktime(&tm));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so the check below catches that as well.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_nextrun [rounds]\n");
        return 1;
    }
    // TZ has to be in place before tzset and the first conversion. It also means that getenv in
    // the report below cannot return null.
    if (!std::getenv("TZ")) setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::vector<BVSchedule*> schedules = makeSchedules();
    const std::vector<TimeStamp> refs = makeReferences();
    unsigned long sink = 0;
    double schedulesTime = 0, baselineTime = 0;
    for (int round = 1; round <= rounds; ++round) {
        // With the default of 10 rounds each side goes first five times, so a warm cache favours
        // neither; an odd count gives the schedules one more first turn.
        if (round % 2) {
            schedulesTime += scheduleRound(schedules, refs, sink);
            baselineTime += baselineRound(refs, sink);
        } else {
            baselineTime += baselineRound(refs, sink);
            schedulesTime += scheduleRound(schedules, refs, sink);
        }
    }
    std::printf("TZ=%s, %d rounds of %d\n", std::getenv("TZ"), rounds, kSchedules);
    std::printf("next runs:           %8.2f ms a round\n", 1000 * schedulesTime / rounds);
    std::printf("localtime_r + mktime: %8.2f ms a round\n", 1000 * baselineTime / rounds);
    std::printf("ratio: a next run takes %.2f times a localtime_r and mktime pair (checksum %lu)\n",
                schedulesTime / baselineTime, sink % 1000);
    for (BVSchedule* s : schedules) delete s;
    return 0;
}
