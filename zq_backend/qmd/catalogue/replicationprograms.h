// The replication program group: the five built-in replication programs,
// one per kind of replication target table (base aggregate, change
// aggregate, point in time, staging table, user copy), all of program type
// 7, and the upgrades that give a stored replication program, or a step
// program instance made from one, the seven replication-control parameters
// that close its list.
#pragma once

#include <span>

#include "AgentSite.h"
#include "UDPBaseFunc.h"
#include "UDPGrouping.h"
#include "ZQRC.h"
#include "programdefinition.h"

namespace qmd {

struct ReplicationProgram {
    BuiltinProgram program;
    ZQRC (*upgrade)(UDPBaseFunc*) = nullptr;  // adds the control parameters it lacks
};

// The five programs in the order they are written.
std::span<const ReplicationProgram> replicationPrograms();

}  // namespace qmd

// Creates the five programs in that order with site and group (by the rules
// of createProgFuncs); the type of number 7 must be stored (else 3142 and
// nothing is written). A program whose display name is stored already is
// refreshed instead: its bean class is corrected, and the definition and
// each instance made from it whose parameter count is not that of the
// program's list (16; 21 for the staging table) are upgraded. Nothing else
// of a stored program changes. Code 0, or the first failure unchanged.
// Neither commits nor rolls back.
ZQRC createReplicationPrograms(AgentSite* site, UDPGrouping* group);

// Store for object (a stored definition or step program instance) those of
// the seven control parameters whose order numbers it lacks: orders 10 to
// 16 (populateNewReplication) or 15 to 21 (populateNewStagingReplication),
// with their fixed names and default data. An object that has them all
// gets nothing, so an upgrade can be repeated. Code 0, or the failure to
// read or store the parameters (3106 for no object).
ZQRC populateNewReplication(UDPBaseFunc* object);
ZQRC populateNewStagingReplication(UDPBaseFunc* object);
