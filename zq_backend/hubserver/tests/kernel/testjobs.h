// Jobs of the job-table tests: the job base with what the kernel's jobs
// supply (a kind, a run that does nothing), and two conflict rules, each
// job recording the running jobs it was checked against.
#pragma once

#include <vector>

#include "ZQabsJob.h"

namespace servertest {

class TestJob : public ZQabsJob {
public:
    TestJob(const ZQSTRING& step, int edition, int kind = 0)
        : ZQabsJob(ZQAddress(0, "localhost", ""), step, edition, nullptr), kind_(kind) {}
    ZQRC Execute() override { return ZQRC(); }
    ZQRC Run() override { return ZQRC(); }
    ZQRC HandleAbnormalEndOfJob(ZQRC result) override { return result; }
    int GetJobKind() const override { return kind_; }

private:
    int kind_;
};

// A job that records the name of each running job it is checked against.
// A conflict has code kConflictCode, the job's kind as secondary code and
// the running job's name as token 1.
class CheckedJob : public TestJob {
public:
    static constexpr int kConflictCode = 1;

    using TestJob::TestJob;
    ZQRC CheckConflict(ZQabsJob& running) override {
        checked.push_back(running.getName());
        if (!conflicts(running)) return ZQRC();
        ZQRC rc(kConflictCode, GetJobKind());
        rc.SetZQMessage(running.getName());
        return rc;
    }
    std::vector<ZQSTRING> checked;

protected:
    virtual bool conflicts(const ZQabsJob& running) const = 0;
};

// Conflicts with a running job of the same step.
class SameStepJob : public CheckedJob {
public:
    SameStepJob(const ZQSTRING& step, int edition) : CheckedJob(step, edition, 0) {}

protected:
    bool conflicts(const ZQabsJob& running) const override { return running.getName() == getName(); }
};

// Conflicts with any running job of kind 0.
class ExclusiveJob : public CheckedJob {
public:
    explicit ExclusiveJob(const ZQSTRING& step) : CheckedJob(step, 0, 5) {}

protected:
    bool conflicts(const ZQabsJob& running) const override { return running.GetJobKind() == 0; }
};

}  // namespace servertest
