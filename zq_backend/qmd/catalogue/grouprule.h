// The rule by which the catalogue keeps a built-in program group: look the
// group up (by type, by its current name, by earlier names, in the order its
// row gives), create it when no lookup finds it, rename one found under an
// earlier name, and bring one that was found back to its built-in values.
// Each group is one row of constant data; applyGroupRule walks it. Every
// creation and correction is stored at once, and the object then holds the
// stored row, ready to be passed on as the group of new definitions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "UDPGrouping.h"
#include "ZQRC.h"
#include "cataloguetext.h"

namespace qmd {

// The fields of a group that the rule compares and sets, as bits.
enum GroupField : std::uint8_t {
    kGroupName = 1,
    kGroupFlag = 2,  // the maker-defined flag, built-in value 1
    kGroupIcon = 4,
    kGroupType = 8,
    kGroupOrdering = 16,
};

// One lookup: by the row's current name, by its type, or by an earlier name.
struct GroupLookup {
    enum Kind : std::uint8_t { kNone, kName, kType, kEarlierName };
    Kind kind = kNone;
    CatalogueText earlierName = {};
};
inline constexpr GroupLookup kByName{.kind = GroupLookup::kName};
// A group found by its type is only given its current name. Any failure of
// this lookup, not only 3142, goes on to the next one.
inline constexpr GroupLookup kByType{.kind = GroupLookup::kType};
// A group found under an earlier name takes the current name and every
// value of its row, and keeps its row and object id.
constexpr GroupLookup earlierName(CatalogueText name) {
    return GroupLookup{.kind = GroupLookup::kEarlierName, .earlierName = name};
}

// A correction of a group that was found: when any field of `when` differs
// from its built-in value, the fields of `sets` are set and the group is
// updated. Corrections run in row order, each on what the one before left.
struct GroupCorrection {
    std::uint8_t when = 0;
    std::uint8_t sets = 0;
};

struct GroupRule {
    CatalogueText name = {};                  // the current name
    std::array<GroupLookup, 3> lookups = {};  // in order; the first that finds the group ends them
    gType type = USERDEFINED_GROUP;
    const char* icon = nullptr;                 // written by a create or a rename; none: not set
    const char* correctedIcon = nullptr;        // what corrections compare and set; none: icon
    std::optional<std::int32_t> ordering = {};  // none: not set
    std::array<GroupCorrection, 4> corrections = {};
    // The corrections run right after a create too.
    bool correctNew = false;
    // A lookup that fails otherwise than by 3142 leaves the group as it is.
    bool lookupFailureKeeps = false;
    // -803 from the create or a rename counts as success.
    bool duplicateIsSuccess = false;
    // Set: a group stored under the current name is then renamed to this.
    CatalogueText finalName = {};
};

// Keeps the group of the row, on group (a new object, or one that a lookup
// may reload). Code 0, or the first failure of a lookup, create or update,
// unchanged (3110 for a name text over 80 bytes).
ZQRC applyGroupRule(const GroupRule& rule, UDPGrouping& group);

}  // namespace qmd
