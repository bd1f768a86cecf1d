/*
 * Compares a table of parameter rows with the order numbers an owner already holds, builds
 * parameters for the remainder and stores them in one call, for a definition and then for its
 * instances.
 */
#include "parmadditions.h"

#include <cstdint>
#include <set>
#include <vector>

#include "AggreFunc.h"
#include "DIRBase.h"
#include "OwnedList.h"

namespace qmd {
namespace {

// The rows whose order numbers owner holds no parameter of (all of them
// for no owner).
ZQRC missingRows(UDPBaseFunc* owner, std::span<const ParmRow> rows, std::vector<ParmRow>& missing) {
    std::set<std::int32_t> held;
    if (owner) {
        ZQRC rc;
        const ZQLIST<ProgParm*>* parms = owner->getProgParmList(rc);
        if (rc != 0) return rc;
        for (std::size_t i = 0; i < parms->entries(); ++i) held.insert(parms->at(i)->getOrderNo());
    }
    // An owner holding orders 1, 2 and 3, given rows 2, 3 and 4, is left with row 4 only.
    for (const ParmRow& row : rows)
        if (!held.contains(row.order)) missing.push_back(row);
    return ZQRC();
}

}  // namespace

ZQRC addMissingParms(UDPBaseFunc* owner, std::span<const ParmRow> rows) {
    std::vector<ParmRow> missing;
    OwnedList<ProgParm> parms;
    ZQRC rc = missingRows(owner, rows, missing);
    if (rc == 0) rc = buildParmList(missing, &parms);
    // With nothing missing the list is empty, and the call ends with code 0 before any write.
    if (rc != 0 || parms.entries() == 0) return rc;
    ProgParm writer;
    return writer.createProgParms(&parms, owner);
}

ZQRC addMissingParmsEverywhere(ProgFunc& definition, std::span<const ParmRow> rows) {
    if (ZQRC rc = addMissingParms(&definition, rows); rc != 0) return rc;
    AggreFunc instance;
    DIRId id = definition.getDIRId();
    ZQRC rc = instance.listFirstByProgFunc(id);
    for (; rc == 0; rc = instance.listNext())
        if (rc = addMissingParms(&instance, rows); rc != 0) return rc;
    // Not-found is the normal end of the list, also when the definition has no instances.
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace qmd
