#include "builtingroups.h"

namespace qmd {
namespace {

constexpr std::uint8_t kTypeAndOrdering = kGroupType | kGroupOrdering;

// The type, set with the ordering; else the ordering alone.
constexpr std::array<GroupCorrection, 4> kTypeElseOrdering = {
    {{.when = kGroupType, .sets = kTypeAndOrdering},
     {.when = kGroupOrdering, .sets = kGroupOrdering}}};
// Flag, icon, type and ordering, each stored by an update of its own.
constexpr std::array<GroupCorrection, 4> kEachOnItsOwn = {
    {{.when = kGroupFlag, .sets = kGroupFlag},
     {.when = kGroupIcon, .sets = kGroupIcon},
     {.when = kGroupType, .sets = kGroupType},
     {.when = kGroupOrdering, .sets = kGroupOrdering}}};

constexpr GroupRule kRules[] = {
    {.name = msg(45624), .lookups = {kByName}, .type = QUILLMARSH_GROUP, .icon = "338",
     .ordering = 14},
    {.name = msg(45372), .lookups = {kByName}, .type = REPLICATION_GROUP, .icon = "338",
     .ordering = 6,
     .corrections = {{{.when = kGroupOrdering, .sets = kGroupOrdering}}}},
    {.name = msg(45327), .lookups = {kByType, kByName}, .type = KVTJWV_UDPGROUP, .icon = "338",
     .ordering = 1,
     .corrections = {{{.when = kGroupType, .sets = kGroupType},
                      {.when = kGroupOrdering, .sets = kGroupOrdering}}},
     .correctNew = true},
    {.name = msg(45328), .lookups = {kByType, kByName, earlierName(fixed("KVT for KWB"))},
     .type = KVTKWB_UDPGROUP, .icon = "338", .ordering = 2, .corrections = kTypeElseOrdering,
     .correctNew = true},
    {.name = msg(45329), .lookups = {kByName, earlierName(fixed("KVT Palimerax"))},
     .type = KVTXJW_UDPGROUP, .icon = "338", .ordering = 3, .corrections = kTypeElseOrdering},
    // Only a group that is the built-in one by flag, icon and type keeps them.
    {.name = msg(45108), .lookups = {kByName}, .type = ZQP_STATS_GROUP, .icon = "336",
     .ordering = 8,
     .corrections = {{{.when = kGroupFlag | kGroupIcon | kGroupType,
                       .sets = kGroupFlag | kGroupIcon | kTypeAndOrdering},
                      {.when = kGroupOrdering, .sets = kGroupOrdering}}}},
    {.name = msg(45323), .lookups = {kByName}, .type = UDPGROUP_SQL, .icon = "335", .ordering = 7,
     .corrections = kTypeElseOrdering},
    // Made under the text of 45340, then renamed to that of 45532, which is
    // the text of 45276: the next run finds it at its first lookup.
    {.name = msg(45340),
     .lookups = {earlierName(msg(45276)), kByName, earlierName(fixed("KVT Old Programs"))},
     .type = KVT_OLD_KVTPROGRAMS, .icon = "338", .ordering = 10,
     .corrections = {{{.when = kTypeAndOrdering, .sets = kTypeAndOrdering}}},
     .duplicateIsSuccess = true, .finalName = msg(45532)},
    {.name = msg(45277), .lookups = {kByName}, .type = WARE_TRAMS, .icon = "326", .ordering = 9,
     .corrections = kEachOnItsOwn},
    {.name = msg(45423), .lookups = {kByName, earlierName(msg(45278))}, .type = ESS_BAS_GROUP,
     .icon = "328", .ordering = 4, .corrections = kEachOnItsOwn, .correctNew = true},
    // Made with icon "330", which the next run corrects to "320".
    {.name = msg(45279), .lookups = {kByName}, .type = FILE_GROUP, .icon = "330",
     .correctedIcon = "320", .ordering = 5, .corrections = kEachOnItsOwn},
    // No icon, no ordering; a group with the flag set is left as it is.
    {.name = msg(45280), .lookups = {kByName}, .type = PUBLISHING_GROUP,
     .corrections = {{{.when = kGroupFlag, .sets = kGroupName | kGroupFlag | kGroupType}}}},
    {.name = msg(45496), .lookups = {kByName}, .type = SAP_GROUP, .icon = "335", .ordering = 11,
     .lookupFailureKeeps = true},
    {.name = msg(45511), .lookups = {kByName}, .type = WEB_GROUP, .icon = "335", .ordering = 12,
     .lookupFailureKeeps = true},
    {.name = msg(45518), .lookups = {earlierName(fixed("Hidden")), kByName}, .type = HIDDEN_GROUP,
     .icon = "335", .ordering = 13},
};

}  // namespace

std::span<const GroupRule> builtinGroupRules() { return kRules; }

BuiltinGroups::BuiltinGroups() {
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        groups_.push_back(std::make_unique<UDPGrouping>());
}

ZQRC BuiltinGroups::make() {
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        if (ZQRC rc = applyGroupRule(kRules[i], *groups_[i]); rc != 0) return rc;
    return ZQRC();
}

UDPGrouping* BuiltinGroups::byType(gType type) {
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        if (kRules[i].type == type) return groups_[i].get();
    return nullptr;
}

}  // namespace qmd
