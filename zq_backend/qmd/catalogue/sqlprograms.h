// The SQL program group: the program groups "Notifications" and
// "Processes", the program type "SQL" (number 13) and the definition of the
// SQL step (bean class "SQLUpdStep", no parameters). Creates what is
// missing; nothing that is stored is changed, the definition included.
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// The definition joins group and, by the rules of createProgFuncs, site;
// both stay the caller's. A definition of the display name that is stored
// already counts as written. Code 0, or the first failure unchanged: a
// failed group stops the run before the type, a failed type before the
// definition. Neither commits nor rolls back.
ZQRC createSQLPrograms(AgentSite* site, UDPGrouping* group);
