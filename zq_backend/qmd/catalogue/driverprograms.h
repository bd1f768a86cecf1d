// The twenty-six built-in programs that the catalogue run writes itself
// (SAP extract, web-traffic polling, host utilities, midrange loads,
// database scripts, e-mail notification, transformers) as constant data,
// and the steps that write them, one family at a time in the run's order.
// A program that is stored already is not written again: the rule of its
// row (definitionrefresh.h) corrects the stored definition, and the step
// program instances made from it, instead.
#pragma once

#include <cstdint>
#include <span>

#include "AgentSite.h"
#include "ProgType.h"
#include "UDPGrouping.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "builtingroups.h"
#include "parmcorrections.h"
#include "programdefinition.h"

namespace qmd {

// The families in the order in which the run writes them; between the
// web-traffic program and the host utilities it makes the SQL and the
// replication groups.
enum class DriverFamily {
    SapExtract,
    WebTraffic,
    HostUtilities,
    MidrangeLoads,
    DatabaseScripts,
    Notification,
    Transformers,
};

// What is done when the program is stored already (definitionrefresh.h).
enum class StoredRule {
    DuplicateIgnored,  // a definition of the display name is left as it is
    ByBeanClass,       // found by bean class: renamed; a duplicate name: repaired
    ByBeanClassOnly,   // found by bean class: renamed; a duplicate name: left as it is
    MidrangeReplace,
    MidrangeInsert,
    Script,
    Transformer,
    EarlierClean,
};

struct DriverProgram {
    DriverFamily family = DriverFamily::SapExtract;
    // The transformers' program name is the run's prefix, "." and the word here.
    BuiltinProgram program = {};
    std::int32_t type = 0;            // the program number of its type
    gType group = USERDEFINED_GROUP;  // the run's group that it is written with
    StoredRule stored = StoredRule::DuplicateIgnored;
    // The corrections of a stored definition's parameters and of its instances'.
    std::span<const ParmCorrection> definitionFixes = {};
    std::span<const ParmCorrection> instanceFixes = {};
};

// The programs in the order the run writes them.
std::span<const DriverProgram> driverPrograms();

// What the run hands to each step; it owns all of it.
struct DriverRun {
    AgentSite* site = nullptr;       // the default agent site; an empty object when there is none
    BuiltinGroups* groups = nullptr; // made (BuiltinGroups::make) before the first step
    ZQSTRING prefix;                 // the schema prefix of the control tables
};

// The program name the row is written under: a transformer's after the
// prefix, upper-cased.
ZQSTRING programNameOf(const DriverProgram& row, const ZQSTRING& prefix);

// Writes the family's programs in table order: the program type is looked
// up by number before the first one and again whenever it changes (3142
// when it is missing); each program is created by createProgFuncs with the
// run's agent site and the group of its row, or refreshed by its rule.
// Code 0, or the first failure, which ends the step; what was stored before
// it stays. Neither commits nor rolls back.
ZQRC createDriverPrograms(DriverFamily family, const DriverRun& run);

}  // namespace qmd
