// The object steps of the release-7.2 migration besides the trigger steps:
// connect strings into their enciphered column, user programs out of the
// built-in groups.
#include <vector>

#include "InformationResource.h"
#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "migrationsteps.h"
#include "releaseseventwoparts.h"

namespace {

// The companion group of a built-in group: "<name>(2)", made when missing.
ZQRC companionGroup(const UDPGrouping& builtIn, UDPGrouping& companion) {
    const ZQSTRING name = builtIn.getName() + "(2)";
    ZQRC rc = companion.retrieve(name);
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = companion.setName(name);
    if (rc == 0) rc = companion.setGroupType(USERDEFINED_GROUP);
    return rc == 0 ? companion.create(1) : rc;
}

// The user programs of a built-in group, read before any of them moves
// (a move changes what the group's listing gives).
std::vector<DIRId> userPrograms(UDPGrouping& group) {
    DIRId id = group.getDIRId();
    ProgFunc program;
    std::vector<DIRId> ids;
    (void)qmd::eachListed(program, program.listFirstByGrp(id), [&ids](ProgFunc& listed) {
        if (listed.getJQZDefined() == 0) ids.push_back(listed.getDIRId());
        return ZQRC();
    });
    return ids;
}

ZQRC moveOutOf(UDPGrouping& group) {
    if (!group.getJQZDefined()) return ZQRC();
    std::vector<DIRId> programs = userPrograms(group);
    if (programs.empty()) return ZQRC();
    UDPGrouping companion;
    ZQRC rc = companionGroup(group, companion);
    for (DIRId& id : programs) {
        ProgFunc program;
        if (rc == 0) rc = program.retrieveId(id);
        if (rc == 0) rc = program.setUDPGrouping(&companion);
    }
    return rc;
}

}  // namespace

namespace qmd {

ZQRC encipherConnectStrings() {
    InformationResource source;
    return eachListed(source, source.listFirstConnectNotMigrated(),
                      [](InformationResource& listed) { return listed.update(); });
}

ZQRC moveUserPrograms() {
    UDPGrouping group;
    return eachListed(group, group.listFirst(), moveOutOf);
}

}  // namespace qmd
