// Test support of the run-state and scheduler tests: editions on a control
// database with steps in production, stored schedules, the runtime's
// clock set by hand, and a work-in-progress client that hears each
// announcement.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BVSchedule.h"
#include "ScratchFolder.h"
#include "editiontesting.h"
#include "wipqueue.h"

namespace servertest {

class RunStateDatabase : public EditionDatabase {
protected:
    // The manual clock stands at this time (a Wednesday, 10:00 local time
    // in the zone of the run) until a test steps it.
    void SetUp() override;
    void TearDown() override;

    // A stored step in production (status 3).
    std::unique_ptr<BusinessView> productionStep(const char* name);
    // A stored schedule of the type, at 08:00:00 from 2000-01-01, every day
    // (hour, week...) when the type has a frequency; an end date when given
    // ("2026-12-31").
    std::unique_ptr<BVSchedule> schedule(int type, const char* endDate = nullptr);
    // The edition's row as stored.
    ZQBusinessEdition row(int number);
    // The statuses that the client heard, in order, since the last call.
    std::vector<int> announced();
    // Seconds from the clock's start; the stamp of local time day/hour.
    static TimeStamp clockStart();
    static TimeStamp at(long secondsFromStart);

    std::unique_ptr<WipQueue> client;
};

// The trace as it is written: standard output goes to a file of the test
// while the tap lives, and can be read at any time.
class TraceTap {
public:
    TraceTap();
    ~TraceTap();
    TraceTap(const TraceTap&) = delete;
    TraceTap& operator=(const TraceTap&) = delete;

    // How many lines written so far contain the text.
    int count(const std::string& text) const;

private:
    zqtest::ScratchFolder folder_{"zqtrace"};
    int saved_ = -1;
};

}  // namespace servertest
