// ZQabsJob: the base of every job that the server runs. The kernel turns a
// request into one job, validates it on its own thread, registers it in the
// job table (ZQJobTable) and runs it on a thread of its own; the job leaves
// the table before it is destroyed.
//
// A job carries the step (or process) name and the edition number that the
// request names, the requester's reply channel, the id of the thread that
// runs it (0 until that thread sets it) and the conflict-wait flag: set by
// the kernel when it started the job without registering it, because the
// job waits out a conflict and registers itself once it may run.
//
// The job table reads a job's kind, step name and edition number, and calls
// the new job's CheckConflict with each running job while it holds its
// mutex; the kernel's cancel calls Cancel the same way, on the kernel's
// thread, while the job may be running on its own.
#pragma once

#include <atomic>
#include <memory>

#include "ZQAddress.h"
#include "ZQRC.h"
#include "ZQRequest.h"
#include "ZQSTRING.h"

class ZQabsJob {
public:
    // address: the job's own address (the kernel's host, port 0); request:
    // the requester's reply channel, owned by the job, null when no reply
    // was asked for.
    ZQabsJob(const ZQAddress& address, const ZQSTRING& name, int editionNumber, ZQRequest* request);
    virtual ~ZQabsJob();
    ZQabsJob(const ZQabsJob&) = delete;
    ZQabsJob& operator=(const ZQabsJob&) = delete;

    // True when both jobs run on the same thread (equal thread ids).
    virtual bool EqualityTest(const ZQabsJob& other) const;
    // Whether the job may start; the base lets every job start.
    virtual ZQRC Validate();
    // The job's run on its own thread: its work, leaving the job table and
    // the reply to the requester; returns the job's result.
    virtual ZQRC Execute() = 0;
    // Asks the running job to stop. The base cannot stop a job: it reports
    // 7300 (token 1 the short name) and returns that code.
    virtual ZQRC Cancel();
    // The end of a job whose Execute ended by an exception: leaves the job
    // table and answers the requester with result, which it returns.
    virtual ZQRC HandleAbnormalEndOfJob(ZQRC result) = 0;
    // Whether this new job may run beside the running one: success when it
    // may, else the reported conflict. The base finds no conflict.
    virtual ZQRC CheckConflict(ZQabsJob& running);
    // The class's kind number (0 populate edition, 1 populate tree, 2
    // replace edition, 3 replace tree, ...; kinds need not be unique).
    virtual int GetJobKind() const = 0;
    // The job type written in the job records and given as token 1.
    virtual ZQSTRING GetShortName() const;

    const ZQSTRING& getName() const { return name; }
    int getEditionNumber() const { return editionNumber; }
    // Set by the job's thread when it starts; read by others meanwhile.
    unsigned getThreadId() const { return threadId.load(); }
    void setThreadId(unsigned id) { threadId.store(id); }
    // The conflict-wait flag.
    bool getRegisterLater() const { return registerLater; }
    void setRegisterLater(bool later) { registerLater = later; }

protected:
    ZQSTRING name;
    int editionNumber;
    std::unique_ptr<ZQRequest> request;
    ZQAddress address;
    std::atomic<unsigned> threadId{0};
    bool registerLater = false;
};
