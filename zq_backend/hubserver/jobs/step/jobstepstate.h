// What the jobs that move a step between its states share: the check of
// the step's status before the job may start, the step's sources as the
// step's editions and statistics name them, and the change of the status
// stored in one unit of the control database.
#pragma once

#include "BusinessView.h"
#include "InformationResource.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQabsJob;

// Reads the step of the name on a transaction of its own: a read left open
// on the shared connection (a snapshot of the control database on SQLite)
// would hide what other processes committed since, such as a schedule
// removed by a client.
ZQRC readFreshly(BusinessView& step, const ZQSTRING& name);

// Reads the job's step into step (readFreshly): 7000 when it cannot be read. In the
// status required the job table's conflicts decide; in any other status
// the refusal (token 1 the status, token 2 the short name).
ZQRC validateStepStatus(ZQabsJob& job, BusinessView& step, BusinessView::statusEnum required, int refusal,
                        const char* method);

// Sets the step's status and stores the step in one unit that is committed
// at once: 7003 when the status cannot be set, 7001 when the step cannot be
// stored or the unit committed; a failure leaves the stored step as it was.
ZQRC storeStepStatus(BusinessView& step, BusinessView::statusEnum status, const char* method,
                     const ZQSTRING& shortName);

// The step's source and target as its editions and its statistics row
// name them: database names and sub-types, and the target's object name.
struct StepSides {
    ZQSTRING sourceName;
    int sourceSubType = IR_SDBTYPE_NT;
    ZQSTRING targetName;
    ZQSTRING targetObjectName;
    int targetSubType = IR_SDBTYPE_NT;
};

// Reads the sides of the step: no source (3714) or no target (3713) is an
// empty name and sub-type 0; a web source (120) counts as its real database
// type, a web target stays 120. A side that cannot be read is 7018 or 7019
// (token 1 the short name), and the sides read before it stay.
ZQRC gatherStepSides(BusinessView& step, StepSides& sides, const char* method, const ZQSTRING& shortName);
