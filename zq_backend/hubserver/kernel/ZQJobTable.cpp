#include "ZQJobTable.h"

#include <algorithm>

#include "ZQabsFactory.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "registryslot.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMutexName = "ZQJobTableMutex";

}  // namespace

// The table's mutex for one operation: taken when made; given back by
// release, or when the scope ends (an action that threw). Each failure is
// reported under the operation's name.
class ZQJobTable::Hold {
public:
    Hold(ZQabsMutexSemaphore& mutex, const char* method, const ZQSTRING& stepName = {}, int editionNumber = 0)
        : mutex_(mutex), method_(method), taken_(mutex.Acquire()) {
        if (taken_ != 0) report(taken_, srvcode::kMutexNotTaken, stepName, editionNumber);
    }
    ~Hold() {
        if (held()) release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    bool held() const { return taken_ == 0 && !released_; }
    // Success, or the reported failure to take the mutex.
    const ZQRC& taken() const { return taken_; }
    void release(const ZQSTRING& stepName = {}, int editionNumber = 0) {
        released_ = true;
        if (ZQRC rc = mutex_.Release(); rc != 0) report(rc, srvcode::kMutexNotGivenBack, stepName, editionNumber);
    }

private:
    void report(ZQRC& rc, int messageNumber, const ZQSTRING& stepName, int editionNumber) {
        logRunTimeError(rc, method_, messageNumber, stepName, editionNumber, {kMutexName});
    }

    ZQabsMutexSemaphore& mutex_;
    const char* method_;
    ZQRC taken_;
    bool released_ = false;
};

ZQJobTable::ZQJobTable() : mutex(ZQabsFactory::Instance()->CreateMutexSemaphore(kMutexName)) {
    KernelTrace trace("ZQJobTable::Constructor");
}

ZQJobTable* ZQJobTable::Instance() {
    static constexpr const char* kMethod = "ZQJobTable::Instance";
    KernelTrace trace(kMethod);
    ZQJobTable* table = RegistrySlot<ZQJobTable>::get([] { return new ZQJobTable; });
    Hold hold(*table->mutex, kMethod);
    return table;
}

void ZQJobTable::resetForTests() { RegistrySlot<ZQJobTable>::reset(); }

ZQRC ZQJobTable::AddJob(ZQabsJob* job) {
    static constexpr const char* kMethod = "ZQJobTable::AddJob";
    KernelTrace trace(kMethod);
    Hold hold(*mutex, kMethod, job->getName(), job->getEditionNumber());
    if (!hold.held()) return hold.taken();
    jobs.push_back(job);
    // A failed release leaves the job registered: the kernel must run it
    // (and it leaves the table at its end), so the start is not failed.
    hold.release(job->getName(), job->getEditionNumber());
    return ZQRC();
}

ZQRC ZQJobTable::RemoveJob(ZQabsJob* job) {
    static constexpr const char* kMethod = "ZQJobTable::RemoveJob";
    KernelTrace trace(kMethod);
    Hold hold(*mutex, kMethod, job->getName(), job->getEditionNumber());
    if (!hold.held()) return hold.taken();
    basertDetail(3, "\tZQJobTable::RemoveJob; tid= ", static_cast<long>(currentThreadId()));
    basertDetail(3, "\tZQJobTable::RemoveJob; job id  ", static_cast<long>(job->getThreadId()));
    basertDetail(3, "\tZQJobTable::RemoveJob; and editionNumber = ", static_cast<long>(job->getEditionNumber()));
    basertDetail(3, "\tZQJobTable::RemoveJob; and viewName = ", job->getName().toAscii());
    // By the object itself, not by thread id: jobs that have not started
    // yet all have thread id 0, and removing another of them would leave
    // that one running unregistered.
    if (auto entry = std::find(jobs.begin(), jobs.end(), job); entry != jobs.end()) jobs.erase(entry);
    hold.release();
    return ZQRC();
}

ZQRC ZQJobTable::CheckConflicts(ZQabsJob* newJob) {
    static constexpr const char* kMethod = "ZQJobTable::CheckConflicts";
    KernelTrace trace(kMethod);
    Hold hold(*mutex, kMethod);
    if (!hold.held()) return hold.taken();
    ZQRC result;
    for (ZQabsJob* running : jobs)
        if ((result = newJob->CheckConflict(*running)) != 0) break;
    hold.release();
    return result;
}

bool ZQJobTable::FindJob(int kind, const ZQSTRING& stepName, int editionNumber,
                         const std::function<void(ZQabsJob&)>& action) {
    static constexpr const char* kMethod = "ZQJobTable::FindJob";
    KernelTrace trace(kMethod);
    Hold hold(*mutex, kMethod);
    if (!hold.held()) return false;
    auto found = std::find_if(jobs.begin(), jobs.end(), [&](const ZQabsJob* job) {
        return job->GetJobKind() == kind && job->getName() == stepName && job->getEditionNumber() == editionNumber;
    });
    // The action may remove its job: nothing reads the iterator after it.
    const bool any = found != jobs.end();
    if (any) action(**found);
    hold.release();
    return any;
}

std::shared_ptr<DispatchReads> ZQJobTable::DispatchReadsOfJobAt(std::uint32_t queuePort) {
    static constexpr const char* kMethod = "ZQJobTable::DispatchReadsOfJobAt";
    Hold hold(*mutex, kMethod);
    if (!hold.held() || queuePort == 0) return nullptr;
    std::shared_ptr<DispatchReads> reads;
    for (const ZQabsJob* job : jobs)
        if (job->queuePort() == queuePort) reads = job->getDispatchReads();
    hold.release();
    return reads;
}

unsigned ZQJobTable::GetNumberOfJobs() {
    static constexpr const char* kMethod = "ZQJobTable::GetNumberOfJobs";
    KernelTrace trace(kMethod);
    Hold hold(*mutex, kMethod);
    if (!hold.held()) return 0;
    const auto count = static_cast<unsigned>(jobs.size());
    hold.release();
    return count;
}
