// Concurrent cascades (a step A starts a step B together with itself)
// become B's own schedules and post-cascades: B takes every schedule of A
// and is started by every step that starts A, on success and on failure.
// Then the concurrent-cascade links go.
#include <memory>
#include <vector>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "migrationsteps.h"
#include "releasesix.h"

namespace {

// A's schedules given to B; the copies live as long as the caller's list,
// since B's collection keeps them.
ZQRC copySchedules(BusinessView& a, BusinessView& b, std::vector<std::unique_ptr<BVSchedule>>& copies) {
    BVSchedule schedule;
    for (ZQRC listed = schedule.listFirstbyBV(&a); listed == 0; listed = schedule.listNext()) {
        auto copy = std::make_unique<BVSchedule>();
        ZQRC rc = copy->copyIn(schedule);
        if (rc == 0) rc = copy->setName(schedule.getName());
        if (rc == 0) rc = b.createBVSchedule(copy.get());
        copies.push_back(std::move(copy));
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// The steps that start A on success (failure) start B the same way.
ZQRC copyStarters(BusinessView& a, BusinessView& b) {
    BusinessView starter;
    for (ZQRC listed = starter.listFirstByPostCascadeFrom(&a); listed == 0; listed = starter.listNext())
        if (ZQRC rc = starter.insertPostCascadeToBV(&b); rc != 0) return rc;
    BusinessView failureStarter;
    for (ZQRC listed = failureStarter.listFirstByPostCascadeFromFail(&a); listed == 0;
         listed = failureStarter.listNext())
        if (ZQRC rc = failureStarter.insertPostCascadeToBVFail(&b); rc != 0) return rc;
    return ZQRC();
}

ZQRC convertCascades(BusinessView& a) {
    std::vector<std::unique_ptr<BVSchedule>> copies;
    BusinessView b;
    for (ZQRC listed = b.listFirstByPreCascade(&a); listed == 0; listed = b.listNext()) {
        ZQRC rc = copySchedules(a, b, copies);
        if (rc == 0) rc = copyStarters(a, b);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

}  // namespace

ZQRC migrateConcurrentCascades(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    BusinessView a;
    for (ZQRC listed = a.listFirstBVsHavingPreCascades(); listed == 0; listed = a.listNext())
        if (ZQRC rc = convertCascades(a); rc != 0) return rc;
    qmd::MigrationSteps steps(*connection, prefix);
    steps.run("DELETE FROM {relationship} WHERE relation_name = 'BV_PRECASCADE_TO_BV'", {qmd::kMigrationWholeTable});
    return steps.result();
}
