#include "sqlprograms.h"

#include "grouprule.h"
#include "programdefinition.h"
#include "progtyperule.h"
#include "storeddefinition.h"

namespace {

using namespace qmd;

// Created when missing, as a new group with the name, the flag and the type.
constexpr GroupRule kGroups[] = {
    {.name = fixed("Notifications"), .lookups = {kByName}, .type = NOTIFICATION_GROUP},
    {.name = fixed("Processes"), .lookups = {kByName}, .type = PROCESS_GROUP},
};

constexpr ProgTypeRow kSqlType{.programType = "SQL", .progNum = 13, .delimiter = " "};

constexpr BuiltinProgram kSqlStep{
    .name = msg(45519), .description = msg(45520), .beanClass = "SQLUpdStep"};

}  // namespace

ZQRC createSQLPrograms(AgentSite* site, UDPGrouping* group) {
    for (const GroupRule& rule : kGroups) {
        UDPGrouping kept;
        if (ZQRC rc = applyGroupRule(rule, kept); rc != 0) return rc;
    }
    ProgType type;
    if (ZQRC rc = keepProgType(kSqlType, type); rc != 0) return rc;
    // Every run tries the creation: a stored definition answers -803.
    return successWhenStored(createBuiltinProgram(kSqlStep, site, group, &type));
}
