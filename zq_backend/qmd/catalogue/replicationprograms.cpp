#include "replicationprograms.h"

#include <cstdint>
#include <set>
#include <vector>

#include "AggreFunc.h"
#include "DIRBase.h"
#include "OwnedList.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"
#include "sqlerrors.h"

namespace qmd {
namespace {

constexpr std::int32_t kReplicationType = 7;

constexpr ReplicationProgram kPrograms[] = {
    {.program = {.name = msg(45374), .description = msg(45375),
                 .programName = "RZT.BASE_AGGREGATE", .beanClass = "BaseAggregate",
                 .build = populateBaseAggregateParms},
     .upgrade = populateNewReplication},
    {.program = {.name = msg(45391), .description = msg(45392),
                 .programName = "RZT.CHANGE_AGGREGATE", .beanClass = "ChangeAggregate",
                 .build = populateBaseAggregateParms},
     .upgrade = populateNewReplication},
    {.program = {.name = msg(45393), .description = msg(45394),
                 .programName = "RZT.POINT_IN_TIME", .beanClass = "PointInTime",
                 .build = populateBaseAggregateParms},
     .upgrade = populateNewReplication},
    {.program = {.name = msg(45395), .description = msg(45396),
                 .programName = "RZT.STAGING_TABLE", .beanClass = "StagingTable",
                 .build = populateStagingTableParms},
     .upgrade = populateNewStagingReplication},
    {.program = {.name = msg(45401), .description = msg(45402), .programName = "RZT.USER_COPY",
                 .beanClass = "UserCopy", .build = populateBaseAggregateParms},
     .upgrade = populateNewReplication},
};

// Upgrades the program row when its parameter count is not expected.
ZQRC upgradeOtherCount(UDPBaseFunc& object, std::size_t expected,
                       ZQRC (*upgrade)(UDPBaseFunc*)) {
    ZQRC rc;
    const ZQLIST<ProgParm*>* parms = object.getProgParmList(rc);
    if (rc != 0) return rc;
    return parms->entries() == expected ? ZQRC() : upgrade(&object);
}

// The stored definition of the program's display name and its instances.
ZQRC refresh(const ReplicationProgram& row, const BuiltinDefinition& values) {
    ProgFunc stored;
    ZQRC rc = stored.retrieve(values.name);
    if (rc == 0 && stored.getBeanClassName() != values.beanClass) {
        rc = stored.setBeanClassName(values.beanClass);
        if (rc == 0) rc = stored.update();
    }
    const std::size_t expected = values.parms.entries();
    if (rc == 0) rc = upgradeOtherCount(stored, expected, row.upgrade);
    if (rc != 0) return rc;
    AggreFunc instance;
    DIRId id = stored.getDIRId();
    for (rc = instance.listFirstByProgFunc(id); rc == 0; rc = instance.listNext())
        if (rc = upgradeOtherCount(instance, expected, row.upgrade); rc != 0) return rc;
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// The control parameters, numbered from firstOrder, whose order numbers
// object has no parameter of (all of them for no object).
ZQRC missingControlParms(UDPBaseFunc* object, std::int32_t firstOrder,
                         std::vector<ParmRow>& rows) {
    std::set<std::int32_t> held;
    if (object) {
        ZQRC rc;
        const ZQLIST<ProgParm*>* parms = object->getProgParmList(rc);
        if (rc != 0) return rc;
        for (std::size_t i = 0; i < parms->entries(); ++i) held.insert(parms->at(i)->getOrderNo());
    }
    std::int32_t order = firstOrder;
    for (ParmRow row : replicationControlParms()) {
        row.order = order++;
        if (!held.contains(row.order)) rows.push_back(row);
    }
    return ZQRC();
}

ZQRC addControlParms(UDPBaseFunc* object, std::int32_t firstOrder) {
    std::vector<ParmRow> rows;
    OwnedList<ProgParm> parms;
    ZQRC rc = missingControlParms(object, firstOrder, rows);
    if (rc == 0) rc = buildParmList(rows, &parms);
    if (rc != 0 || parms.entries() == 0) return rc;
    ProgParm writer;
    return writer.createProgParms(&parms, object);
}

}  // namespace

std::span<const ReplicationProgram> replicationPrograms() { return kPrograms; }

}  // namespace qmd

using namespace qmd;

ZQRC createReplicationPrograms(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kReplicationType); rc != 0) return rc;
    for (const ReplicationProgram& row : kPrograms) {
        BuiltinDefinition values;
        ZQRC rc = values.load(row.program);
        if (rc == 0) rc = values.create(site, group, &type);
        if (rc.GetSecondaryCode() == kSqlDuplicateKey) rc = refresh(row, values);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC populateNewReplication(UDPBaseFunc* object) { return addControlParms(object, 10); }

ZQRC populateNewStagingReplication(UDPBaseFunc* object) { return addControlParms(object, 15); }
