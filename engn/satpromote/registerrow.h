// One row of the registration table JVB.JQZSNAP_REGISTER as the promotion
// reads it (section 8 of PROMOSUB, section 2 of PROMOREG: the same 21
// columns) and the INSERT that recreates it. The two callers differ in
// their NULL rules: a subscription set's registrations (kSetRegistrations)
// take each nullable value's own indicator; a source table's
// (kTableRegistrations) write a name pair NULL when its owner is null and
// the change-data table's flags NULL without its owner.
#pragma once

#include <array>
#include <string>

#include "promotetypes.h"
#include "sqla.h"

namespace satpromote {

struct RegisterRow {
    char sourceOwner[kSchemaSize], sourceTable[kNameSize];
    int16_t sourceViewQual;
    char globalRecord[2];
    int16_t sourceStructure;
    char sourceCondensed[2], sourceComplete[2];
    char cdOwner[kSchemaSize], cdTable[kNameSize];
    char physChangeOwner[kSchemaSize], physChangeTable[kNameSize];
    int16_t disableRefresh;
    char ccdOwner[kSchemaSize], ccdTable[kNameSize];
    char ccdCondensed[2], ccdComplete[2];
    char archLevel[5];
    char description[255];
    char beforeImgPrefix[5];
    char conflictLevel[2], partitionKeysChg[2];
    // Indicators of the nullable columns, CD_OWNER to PARTITION_KEYS_CHG.
    int16_t cdOwnerNull, cdTableNull, physOwnerNull, physTableNull, ccdOwnerNull, ccdTableNull;
    int16_t ccdCondensedNull, ccdCompleteNull, descriptionNull, prefixNull, conflictNull, partitionNull;
};

inline constexpr size_t kRegisterColumns = 21;
// The output host variables of one fetch into `row` (cleared first by the caller).
std::array<sqla_host_var, kRegisterColumns> registerOutputs(RegisterRow& row);
// Every text of the row without its leading and trailing white space.
void trimRegisterRow(RegisterRow& row);

enum class RegisterNulls { kSetRegistrations, kTableRegistrations };
std::string registrationStatement(const RegisterRow& row, RegisterNulls nulls);

}  // namespace satpromote
