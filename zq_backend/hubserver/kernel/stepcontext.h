// What a report or record tells about its step beyond the name: the step's
// group type and the process the step belongs to.
#pragma once

#include "ZQSTRING.h"

struct StepContext {
    int stepGroupType = 0;  // the step's populationType
    ZQSTRING processName;   // the first process of the step's Process_TO_BV
};

// Reads the step of that name from the control database: its group type and
// process. An empty name reads nothing; a step that cannot be read, or has
// no process, gives 0 and an empty name, and nothing is reported about it.
// At kernel trace level 4 or more, the line "Step name for retrieve: " and
// the name comes first.
StepContext findStepContext(const ZQSTRING& stepName);

// The name of the step whose object id is id; empty when id is empty or the
// step cannot be read (nothing is reported).
ZQSTRING stepNameOfId(const ZQSTRING& id);
