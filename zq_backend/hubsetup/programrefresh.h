// The built-in programs and program groups of a migrated control database
// brought to the current release: the default agent site that the group
// creators link their programs to, the groups of types 5, 18 and 7 and the
// release-8 groups filled by their creators, user programs moved out of
// the groups the product defines into companion groups "<group>(2)", and
// the current names of six built-in programs and two groups. Names and
// descriptions are the catalogue's texts (enumTable::NLSLoadResString), the
// ones the creators use.
//
// Each step works on the process's control connection through the metadata
// classes and returns success or the failure that ends the migration;
// nothing here commits or rolls back: the unit of work is the caller's.
#pragma once

#include "AgentSite.h"
#include "ZQRC.h"

// The default agent site into site; without one (3142) success, and site
// stays empty.
ZQRC findDefaultAgentSite(AgentSite& site);

// The groups of types 5, 18 and 7 handed to their creators; the group of
// type 18, "Quillmarsh", is created first when the database has none.
ZQRC refreshProgramGroups(AgentSite& site);

// The replication, SQL and metadata groups (messages 45372, 45323, 45280)
// handed to their creators; a group that is missing is the failure.
ZQRC refreshRelease8Programs(AgentSite& site);

// Every program that the user defined in a group that the product defined
// goes to the group's companion "<name>(2)" of type 11, created when
// missing; built-in programs stay.
ZQRC moveUserProgramsToCompanionGroups();

// The renames of the built-in programs, and of the groups of types 1 and 2;
// a program or group that is missing is skipped.
ZQRC renameBuiltInPrograms();
ZQRC renameBuiltInGroups();
