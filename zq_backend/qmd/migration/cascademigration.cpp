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
    return qmd::eachListed(schedule, schedule.listFirstbyBV(&a), [&](BVSchedule& listed) {
        auto copy = std::make_unique<BVSchedule>();
        ZQRC rc = copy->copyIn(listed);
        if (rc == 0) rc = copy->setName(listed.getName());
        if (rc == 0) rc = b.createBVSchedule(copy.get());
        copies.push_back(std::move(copy));
        return rc;
    });
}

// The steps that start A on success (failure) start B the same way.
ZQRC copyStarters(BusinessView& a, BusinessView& b) {
    BusinessView starter;
    ZQRC rc = qmd::eachListed(starter, starter.listFirstByPostCascadeFrom(&a),
                              [&b](BusinessView& s) { return s.insertPostCascadeToBV(&b); });
    if (rc != 0) return rc;
    return qmd::eachListed(starter, starter.listFirstByPostCascadeFromFail(&a),
                           [&b](BusinessView& s) { return s.insertPostCascadeToBVFail(&b); });
}

ZQRC convertCascades(BusinessView& a) {
    std::vector<std::unique_ptr<BVSchedule>> copies;
    BusinessView b;
    return qmd::eachListed(b, b.listFirstByPreCascade(&a), [&](BusinessView& started) {
        ZQRC rc = copySchedules(a, started, copies);
        return rc == 0 ? copyStarters(a, started) : rc;
    });
}

}  // namespace

ZQRC migrateConcurrentCascades(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    BusinessView a;
    if (ZQRC rc = qmd::eachListed(a, a.listFirstBVsHavingPreCascades(), convertCascades); rc != 0) return rc;
    qmd::MigrationSteps steps(*connection, prefix);
    steps.run("DELETE FROM {relationship} WHERE relation_name = 'BV_PRECASCADE_TO_BV'", {qmd::kMigrationWholeTable});
    return steps.result();
}
