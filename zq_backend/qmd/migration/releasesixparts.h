// What the parts of the release-6 migration share.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "migrationsteps.h"

namespace qmd {

// Every step with a program instance names, in ProgFuncid, the definition
// that its instance points to; a step whose instance has none keeps its value.
void linkStepsToDefinitions(MigrationSteps& steps);

}  // namespace qmd

namespace qmd {

// Stored SELECT texts generated anew: of the steps that read tables of
// flat-file sources and generate their SELECT, and of every step that
// generates its SELECT. A failed generation ends the migration.
ZQRC regenerateFlatFileSelects(ZQOdbcConnect& connection);
ZQRC regenerateGeneratedSelects(ZQOdbcConnect& connection);
// The "&STMT" parameters of program steps take the step's SELECT text.
ZQRC fillStatementParameters();

// The steps' flags, values and texts onto their target tables, then
// cleared on the steps; population types and program links derived.
void moveStepFlagsToTables(MigrationSteps& steps);
void derivePopulationTypes(MigrationSteps& steps);
// The process names and group types of the edition, statistics and log rows.
void fillRunHistory(MigrationSteps& steps);

}  // namespace qmd
