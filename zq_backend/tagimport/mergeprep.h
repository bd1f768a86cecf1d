// Before an existing object is merged with its new definition from the tag
// file, what the file will create again is removed: a step's aliases,
// schedules (when the file carries them), column maps, column links,
// program instance, cascades, table relations, hidden tables and
// correlations; a process's schedules and cascades; a star schema's tables
// and column links; a program's parameters. Failures are thrown.
#pragma once

#include "DIRBase.h"
#include "ZQSTRING.h"

// stepName is the name the step was looked up by; throws 13237 for a step
// that is neither in development nor of population type 12 (which is put
// back into development).
void prepareStepMerge(DIRBase& step, const ZQSTRING& stepName, bool schedulesExported);
void prepareProcessMerge(DIRBase& process, bool schedulesExported);
void prepareStarSchemaMerge(DIRBase& starSchema);
void prepareProgramMerge(DIRBase& program);
