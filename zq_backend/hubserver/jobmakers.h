// The kernel's table from a job command to the maker of its job. Each job
// class adds its own row from its own source file, and a command without a
// row has no job: the kernel answers it as a job that cannot be created.
//
// A maker builds the job from the kernel's address for the job (the kernel's
// host, port 0), the request's fields that its constructor takes, and the
// reply channel (null when no reply is wanted), which the job then owns. It
// returns null when it builds nothing; the caller keeps the channel then.
//
// SQL_PIPE has two rows: a request whose select flag is not 0 samples a
// table (select true), one with the flag 0 runs DDL.
#pragma once

#include <functional>
#include <memory>

#include "ZQAddress.h"
#include "ZQKernelMessage.h"
#include "ZQRequest.h"
#include "ZQabsJob.h"

struct JobRow {
    int command = 0;
    bool select = false;  // SQL_PIPE only

    bool operator<(const JobRow& other) const {
        return command != other.command ? command < other.command : select < other.select;
    }
};

using JobMaker =
    std::function<std::unique_ptr<ZQabsJob>(const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply)>;

// The row a request selects.
JobRow jobRowOf(const ZQKernelMessage& request);

// Adds the row, or replaces it; returns the maker it replaced (empty when
// none), so that a test can put it back. An empty maker removes the row.
JobMaker registerJobMaker(JobRow row, JobMaker maker);
// The row's maker; empty when the command has no job.
JobMaker findJobMaker(JobRow row);

// The job of the request's row, or null when it has none (reply stays the
// caller's then).
std::unique_ptr<ZQabsJob> makeJob(const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply);
