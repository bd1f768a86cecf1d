// The conflict rules of the jobs that work on one edition (populate,
// replace and purge), tested in this order against each running job:
//
//   the job's own kind, same step and same edition      7312
//   any kind but the exempt one, same edition           7313
//   a purge of the step's target table (kind 9),
//   same step                                           7313
//
// "Same step" compares the whole names exactly. 7312 carries the job's short
// name as token 1; 7313 the job's short name, the running job's step name,
// its edition number and its short name as tokens 1 to 4.
#pragma once

#include <optional>

#include "ZQRC.h"
#include "ZQabsJob.h"

struct EditionConflictRule {
    int ownKind;
    // The tree job that runs the same edition through this job (none for a purge).
    std::optional<int> exemptKind = std::nullopt;
};

// The two conflict reports (logKernelError under method) with the tokens
// above; each returns the reported code.
ZQRC reportSameJobRunning(ZQabsJob& job, const char* method);
ZQRC reportExcludingJob(ZQabsJob& job, const ZQabsJob& running, const char* method);

// Success, or the conflict, reported under method (logKernelError).
ZQRC checkEditionConflict(ZQabsJob& job, const ZQabsJob& running, const EditionConflictRule& rule,
                          const char* method);
