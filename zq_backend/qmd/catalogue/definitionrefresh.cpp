#include "definitionrefresh.h"

#include <cstdint>

#include "AgentSite.h"
#include "DIRBase.h"
#include "ProgFunc.h"
#include "qmdfailure.h"

namespace qmd {
namespace {

// The fields of a definition that the rules compare and set, as bits.
enum DefinitionField : std::uint8_t {
    kDisplayName = 1,
    kDescription = 2,
    kBeanClass = 4,
    kMakerDefined = 8,  // built-in value 1
    kProgramName = 16,
};

// The earlier program name of the midrange insert program.
constexpr const char* kEarlierLoadInsertName = "zqploadi.exe";

bool differs(const ProgFunc& stored, const BuiltinDefinition& v, std::uint8_t fields) {
    return ((fields & kDisplayName) && stored.getName() != v.name) ||
           ((fields & kDescription) && stored.getShortDescription() != v.description) ||
           ((fields & kBeanClass) && stored.getBeanClassName() != v.beanClass) ||
           ((fields & kMakerDefined) && stored.getJQZDefined() != 1) ||
           ((fields & kProgramName) && stored.getProgramName() != v.programName);
}

// When a field of when differs from the built-in value: sets the fields of
// sets and updates the definition. A text over its limit gives 3110.
ZQRC correct(ProgFunc& stored, const BuiltinDefinition& v, std::uint8_t when, std::uint8_t sets) {
    if (!differs(stored, v, when)) return ZQRC();
    ZQRC rc;
    if (sets & kDisplayName) rc = stored.setName(v.name);
    if (rc == 0 && (sets & kDescription)) rc = stored.setShortDescription(v.description);
    if (rc == 0 && (sets & kBeanClass)) rc = stored.setBeanClassName(v.beanClass);
    if (rc == 0 && (sets & kMakerDefined)) rc = stored.setJQZDefined(1);
    if (rc == 0 && (sets & kProgramName)) rc = stored.setProgramName(v.programName);
    return rc == 0 ? stored.update() : rc;
}

// Sets exactly these fields: an equal definition is not rewritten.
ZQRC correct(ProgFunc& stored, const BuiltinDefinition& v, std::uint8_t fields) {
    return correct(stored, v, fields, fields);
}

// The outcome of a lookup that decides between refresh and create: true
// when it found the definition; a failure other than 3142 is left in rc.
bool found(const ZQRC& lookup, ZQRC& rc) {
    rc = DIRBase::isNotFound(lookup) ? ZQRC() : lookup;
    return lookup == 0;
}

ZQRC repair(ProgFunc& stored, const DriverProgram& row) {
    return repairParameters(stored, row.definitionFixes, row.instanceFixes);
}

// Unlinks every agent site of the definition. A code other than 0 from the
// list ends the walk: reported only when anyCodeEnds is false and the code
// is not the end of the list.
ZQRC unlinkAgentSites(ProgFunc& stored, bool anyCodeEnds) {
    AgentSite site;
    DIRId id = stored.getDIRId();
    ZQRC rc = site.listFirstByUDP(id);
    for (; rc == 0; rc = site.listNext())
        if (rc = stored.removeAgentSite(&site); rc != 0) return rc;
    return anyCodeEnds || DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// Host utilities: a definition found by its bean class only gets the
// current texts; found under the display name instead (a duplicate), it
// gets the bean class and program name and, when it has none, the list.
ZQRC repairHostUtility(ProgFunc& stored, const StoredProgram& p) {
    BuiltinDefinition& v = p.values;
    ZQRC rc = correct(stored, v, kBeanClass, kBeanClass | kDisplayName | kDescription);
    if (rc == 0) rc = correct(stored, v, kProgramName, kProgramName | kDisplayName | kDescription);
    if (rc != 0) return rc;
    const int storedParms = stored.getProgParmsList()->entries(rc);
    if (rc != 0 || storedParms != 0) return rc;
    ProgParm writer;
    return writer.createProgParms(&v.parms, &stored);
}

// Midrange replace: the bean class, repaired parameters.
ZQRC refreshLoadReplace(ProgFunc& stored, const StoredProgram& p) {
    const ZQRC rc = correct(stored, p.values, kBeanClass);
    return rc == 0 ? repair(stored, p.row) : rc;
}

// Midrange insert: a definition in the group named like the run's type-5
// group moves to the type-1 group; one in another group or none stays.
ZQRC leaveOldProgramsGroup(ProgFunc& stored, BuiltinGroups& groups) {
    ZQRC rc;
    const UDPGrouping* group = stored.getUDPGrouping(rc);
    if (rc != 0 || !group) return rc;
    if (group->getName() != groups.byType(KVT_OLD_KVTPROGRAMS)->getName()) return ZQRC();
    return stored.setUDPGrouping(groups.byType(KVTJWV_UDPGROUP));
}

// Midrange insert, looked up by its program name and then by its earlier
// one; found under the earlier name it takes the current one and keeps its group.
ZQRC refreshLoadInsert(const StoredProgram& p, bool& refreshed) {
    constexpr std::uint8_t kValues = kDisplayName | kDescription | kBeanClass | kMakerDefined;
    ZQRC rc;
    ProgFunc current;
    if ((refreshed = found(current.retrieveByProgramName(p.values.programName), rc))) {
        rc = correct(current, p.values, kValues);
        if (rc == 0) rc = leaveOldProgramsGroup(current, *p.run.groups);
        return rc == 0 ? repair(current, p.row) : rc;
    }
    if (rc != 0) return rc;
    ProgFunc earlier;
    const ZQSTRING earlierName(kEarlierLoadInsertName);
    if (!(refreshed = found(earlier.retrieveByProgramName(earlierName), rc))) return rc;
    rc = correct(earlier, p.values, kValues | kProgramName);
    return rc == 0 ? repair(earlier, p.row) : rc;
}

// The earlier clean-data transformer, found by its program name: current
// texts, the type-5 group, no agent site, repaired parameters.
ZQRC refreshEarlierClean(const StoredProgram& p, bool& refreshed) {
    ZQRC rc;
    ProgFunc stored;
    if (!(refreshed = found(stored.retrieveByProgramName(p.values.programName), rc))) return rc;
    rc = correct(stored, p.values, kMakerDefined | kBeanClass | kDisplayName,
                 kBeanClass | kDisplayName | kMakerDefined | kDescription);
    if (rc == 0) rc = stored.setUDPGrouping(p.run.groups->byType(KVT_OLD_KVTPROGRAMS));
    if (rc == 0) rc = unlinkAgentSites(stored, false);
    return rc == 0 ? repair(stored, p.row) : rc;
}

// Host utilities found by bean class: only the current texts.
ZQRC refreshByBeanClass(const StoredProgram& p, bool& refreshed) {
    ZQRC rc;
    ProgFunc stored;
    if (!(refreshed = found(stored.retrieveByBeanClassName(p.values.beanClass), rc))) return rc;
    return correct(stored, p.values, kDisplayName | kDescription);
}

// Scripts: the bean class, and the row's type when the stored one differs
// or is missing.
ZQRC refreshScript(ProgFunc& stored, const StoredProgram& p) {
    ZQRC rc = correct(stored, p.values, kBeanClass);
    if (rc != 0) return rc;
    const std::int32_t number = stored.getProgType(rc);
    if (rc != 0 && rc != kNoProgramType) return rc;
    return rc != 0 || number != p.row.type ? stored.setProgTypeObj(&p.type) : ZQRC();
}

// Transformers: flag, bean class and description, no agent site, repaired parameters.
ZQRC refreshTransformer(ProgFunc& stored, const StoredProgram& p) {
    ZQRC rc = correct(stored, p.values, kMakerDefined | kBeanClass,
                      kBeanClass | kMakerDefined | kDescription);
    if (rc == 0) rc = unlinkAgentSites(stored, true);
    return rc == 0 ? repair(stored, p.row) : rc;
}

}  // namespace

ZQRC refreshBeforeCreate(const StoredProgram& p, bool& refreshed) {
    refreshed = false;
    switch (p.row.stored) {
        case StoredRule::ByBeanClass:
        case StoredRule::ByBeanClassOnly: return refreshByBeanClass(p, refreshed);
        case StoredRule::MidrangeInsert: return refreshLoadInsert(p, refreshed);
        case StoredRule::EarlierClean: return refreshEarlierClean(p, refreshed);
        default: return ZQRC();
    }
}

ZQRC refreshDuplicate(const StoredProgram& p) {
    ZQRC (*refresh)(ProgFunc&, const StoredProgram&) = nullptr;
    switch (p.row.stored) {
        case StoredRule::ByBeanClass: refresh = repairHostUtility; break;
        case StoredRule::MidrangeReplace: refresh = refreshLoadReplace; break;
        case StoredRule::Script: refresh = refreshScript; break;
        case StoredRule::Transformer: refresh = refreshTransformer; break;
        default: return ZQRC();  // the definition of the name is left as it is
    }
    ProgFunc stored;
    const ZQRC rc = stored.retrieve(p.values.name);
    return rc == 0 ? refresh(stored, p) : rc;
}

}  // namespace qmd
