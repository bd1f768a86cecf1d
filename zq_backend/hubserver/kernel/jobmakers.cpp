/*
 * Keeps one process-wide map from command and select flag to the maker of a job; registration and
 * lookup share its mutex, which makeJob no longer holds when the maker runs.
 */
#include "jobmakers.h"

#include <map>
#include <mutex>

#include "commandcodes.h"

namespace {

struct MakerTable {
    std::mutex mutex;
    std::map<JobRow, JobMaker> rows;
};

// Made on first use: the job classes register from their static initialisers.
MakerTable& table() {
    static MakerTable instance;
    return instance;
}

}  // namespace

JobRow jobRowOf(const ZQKernelMessage& request) {
    const int command = request.GetCommand();
    // The flag counts for SQL_PIPE only: REPLACE_BV sent with flag 1 still gives {REPLACE_BV,
    // false}, the row it registered.
    return JobRow{.command = command, .select = command == SQL_PIPE && request.SelectFlag != 0};
}

JobMaker registerJobMaker(JobRow row, JobMaker maker) {
    MakerTable& t = table();
    std::lock_guard lock(t.mutex);
    JobMaker previous;
    if (auto it = t.rows.find(row); it != t.rows.end()) {
        previous = std::move(it->second);
        // Erased first, since emplace would leave an existing row unchanged.
        t.rows.erase(it);
    }
    if (maker) t.rows.emplace(row, std::move(maker));
    return previous;
}

JobMaker findJobMaker(JobRow row) {
    MakerTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.rows.find(row);
    // A copy, so the caller's maker outlives a row replaced after the unlock.
    return it == t.rows.end() ? JobMaker() : it->second;
}

std::unique_ptr<ZQabsJob> makeJob(const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply) {
    const JobMaker maker = findJobMaker(jobRowOf(request));
    return maker ? maker(address, request, reply) : nullptr;
}
