// The fifteen program groups that the catalogue run keeps itself, as rows
// of the group rule (grouprule.h), and the objects that hold them for the
// run: each group is made in row order and then passed, by its type, to the
// definitions that join it and to the creators of the other groups.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "UDPGrouping.h"
#include "ZQRC.h"
#include "grouprule.h"

namespace qmd {

// The rows in the order the groups are made (types 18, 10, 1, 2, 3, 4, 8,
// 5, 9, 6, 7, 13, 14, 15, 16); each type once.
std::span<const GroupRule> builtinGroupRules();

class BuiltinGroups {
public:
    BuiltinGroups();
    BuiltinGroups(const BuiltinGroups&) = delete;
    BuiltinGroups& operator=(const BuiltinGroups&) = delete;

    // Keeps every group of builtinGroupRules() in order. Code 0, or the
    // first failure, which ends it; the groups before it stay stored.
    ZQRC make();
    // The object of the group of that type; null for another type.
    UDPGrouping* byType(gType type);

private:
    std::vector<std::unique_ptr<UDPGrouping>> groups_;  // one per rule, in rule order
};

}  // namespace qmd
