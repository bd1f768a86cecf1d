#include "grouprule.h"

#include "DIRBase.h"
#include "sqlerrors.h"

namespace qmd {
namespace {

enum class Found { None, ByName, ByType, ByEarlierName };

// The values a create or a rename writes: name, flag and type always, icon
// and ordering where the row gives them.
std::uint8_t givenFields(const GroupRule& rule) {
    std::uint8_t fields = kGroupName | kGroupFlag | kGroupType;
    if (rule.icon) fields |= kGroupIcon;
    if (rule.ordering) fields |= kGroupOrdering;
    return fields;
}

const char* correctedIcon(const GroupRule& rule) {
    return rule.correctedIcon ? rule.correctedIcon : rule.icon;
}

bool differs(const UDPGrouping& group, const GroupRule& rule, const ZQSTRING& name,
             std::uint8_t fields) {
    return ((fields & kGroupName) && group.getName() != name) ||
           ((fields & kGroupFlag) && group.getJQZDefined() != 1) ||
           ((fields & kGroupIcon) && group.getIcon() != ZQSTRING(correctedIcon(rule))) ||
           ((fields & kGroupType) && group.getGroupType() != rule.type) ||
           ((fields & kGroupOrdering) && group.getOrdering() != rule.ordering.value_or(0));
}

// Sets the fields in memory; only the name can be refused (3110).
ZQRC setFields(UDPGrouping& group, const GroupRule& rule, const ZQSTRING& name, std::uint8_t fields,
               const char* icon) {
    if (fields & kGroupName) {
        if (ZQRC rc = group.setName(name); rc != 0) return rc;
    }
    if (fields & kGroupFlag) (void)group.setJQZDefined(true);
    if (fields & kGroupIcon) (void)group.setIcon(icon);
    if (fields & kGroupType) (void)group.setGroupType(rule.type);
    if (fields & kGroupOrdering) (void)group.setOrdering(rule.ordering.value_or(0));
    return ZQRC();
}

ZQRC tolerated(ZQRC rc, const GroupRule& rule) {
    return rule.duplicateIsSuccess && rc.GetSecondaryCode() == kSqlDuplicateKey ? ZQRC() : rc;
}

ZQRC lookUp(const GroupLookup& lookup, const GroupRule& rule, const ZQSTRING& name,
            UDPGrouping& group) {
    switch (lookup.kind) {
        case GroupLookup::kName: return group.retrieve(name);
        case GroupLookup::kType: return group.retrieveByType(rule.type);
        default: return group.retrieve(textOf(lookup.earlierName));
    }
}

Found foundBy(GroupLookup::Kind kind) {
    switch (kind) {
        case GroupLookup::kName: return Found::ByName;
        case GroupLookup::kType: return Found::ByType;
        default: return Found::ByEarlierName;
    }
}

// The lookups in row order: how the group was found, or None. A failure
// that the row does not let pass is returned in rc.
Found find(const GroupRule& rule, const ZQSTRING& name, UDPGrouping& group, ZQRC& rc) {
    for (const GroupLookup& lookup : rule.lookups) {
        if (lookup.kind == GroupLookup::kNone) break;
        rc = lookUp(lookup, rule, name, group);
        if (rc == 0) return foundBy(lookup.kind);
        if (lookup.kind != GroupLookup::kType && !DIRBase::isNotFound(rc)) return Found::None;
    }
    rc = ZQRC();
    return Found::None;
}

ZQRC renameTo(UDPGrouping& group, const ZQSTRING& name) {
    ZQRC rc = group.setName(name);
    return rc == 0 ? group.update() : rc;
}

ZQRC correct(const GroupRule& rule, const ZQSTRING& name, UDPGrouping& group) {
    for (const GroupCorrection& c : rule.corrections) {
        if (c.when == 0 || !differs(group, rule, name, c.when)) continue;
        ZQRC rc = setFields(group, rule, name, c.sets, correctedIcon(rule));
        if (rc == 0) rc = group.update();
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC store(const GroupRule& rule, const ZQSTRING& name, UDPGrouping& group, Found found) {
    switch (found) {
        case Found::ByName: return correct(rule, name, group);
        case Found::ByType: return group.getName() == name ? ZQRC() : renameTo(group, name);
        case Found::ByEarlierName: {
            ZQRC rc = setFields(group, rule, name, givenFields(rule), rule.icon);
            if (rc == 0) rc = tolerated(group.update(), rule);
            return rc == 0 ? correct(rule, name, group) : rc;
        }
        case Found::None: break;
    }
    ZQRC rc = setFields(group, rule, name, givenFields(rule), rule.icon);
    if (rc == 0) rc = tolerated(group.create(true), rule);
    return rc == 0 && rule.correctNew ? correct(rule, name, group) : rc;
}

// The group stored under the current name, when there is one, takes the final name.
ZQRC rename(const GroupRule& rule, const ZQSTRING& name, UDPGrouping& group) {
    const ZQRC rc = group.retrieve(name);
    if (DIRBase::isNotFound(rc)) return ZQRC();
    return rc == 0 ? renameTo(group, textOf(rule.finalName)) : rc;
}

}  // namespace

ZQRC applyGroupRule(const GroupRule& rule, UDPGrouping& group) {
    const ZQSTRING name = textOf(rule.name);
    ZQRC rc;
    const Found found = find(rule, name, group, rc);
    if (rc != 0) return rule.lookupFailureKeeps ? ZQRC() : rc;
    if (rc = store(rule, name, group, found); rc != 0) return rc;
    return rule.finalName.isSet() ? rename(rule, name, group) : rc;
}

}  // namespace qmd
