/*
 * Binds a registration row to the host variables of a fetch, strips the fetched texts in place and
 * renders the row as INSERT text. The three steps share only the caller's RegisterRow: the host
 * variables point into it, so it must stay in place until the fetch is done, and trimming belongs
 * between fetch and rendering. Columns are matched by position throughout, so the binding order
 * and the value order must each follow their column list.
 */
#include "registerrow.h"

#include "promotesteps.h"
#include "promotetext.h"

namespace satpromote {

namespace {

// Names 26 columns against the 21 fetched: the three CD and CCD synchpoints, SYNCHPOINT and
// SYNCHTIME are not read, and registrationStatement supplies their values itself.
constexpr const char* kRegisterInsert =
    "INSERT INTO JVB.JQZSNAP_REGISTER (SOURCE_OWNER,SOURCE_TABLE,SOURCE_VIEW_QUAL,GLOBAL_RECORD,"
    "SOURCE_STRUCTURE,SOURCE_CONDENSED,SOURCE_COMPLETE,CD_OWNER, CD_TABLE,PHYS_CHANGE_OWNER,PHYS_CHANGE_TABLE,"
    "CD_OLD_SYNCHPOINT,CD_NEW_SYNCHPOINT,DISABLE_REFRESH,CCD_OWNER,CCD_TABLE,CCD_OLD_SYNCHPOINT,SYNCHPOINT,"
    "SYNCHTIME,CCD_CONDENSED,CCD_COMPLETE,ARCH_LEVEL,DESCRIPTION,BEFORE_IMG_PREFIX,CONFLICT_LEVEL,"
    "PARTITION_KEYS_CHG) VALUES(";
constexpr int16_t kChangeDataCopyStructure = 3;

template <size_t N>
sqla_host_var cstring(char (&buffer)[N], int16_t* indicator = nullptr) {
    // Adding 1 to the type code marks the variable as nullable, so the indicator is used. The
    // length N counts the terminator.
    return {buffer, indicator, static_cast<uint16_t>(SQLA_TYPE_CSTRING + (indicator ? 1 : 0)), N};
}
// A fixed CHAR(N) into N + 1 bytes, the last one the terminator.
template <size_t N>
sqla_host_var fixed(char (&buffer)[N], int16_t* indicator = nullptr) {
    // archLevel[5] is bound with length 4. The fetch does not write the fifth byte, so the
    // terminator comes from the cleared row.
    return {buffer, indicator, static_cast<uint16_t>(SQLA_TYPE_CHAR + (indicator ? 1 : 0)), N - 1};
}
sqla_host_var smallint(int16_t& value) { return {&value, nullptr, SQLA_TYPE_SMALLINT, 2}; }

}  // namespace

std::array<sqla_host_var, kRegisterColumns> registerOutputs(RegisterRow& r) {
    // An entry left out would still compile, leaving a zeroed last element.
    return {cstring(r.sourceOwner),
            cstring(r.sourceTable),
            smallint(r.sourceViewQual),
            fixed(r.globalRecord),
            smallint(r.sourceStructure),
            fixed(r.sourceCondensed),
            fixed(r.sourceComplete),
            cstring(r.cdOwner, &r.cdOwnerNull),
            cstring(r.cdTable, &r.cdTableNull),
            cstring(r.physChangeOwner, &r.physOwnerNull),
            cstring(r.physChangeTable, &r.physTableNull),
            smallint(r.disableRefresh),
            cstring(r.ccdOwner, &r.ccdOwnerNull),
            cstring(r.ccdTable, &r.ccdTableNull),
            fixed(r.ccdCondensed, &r.ccdCondensedNull),
            fixed(r.ccdComplete, &r.ccdCompleteNull),
            fixed(r.archLevel),
            cstring(r.description, &r.descriptionNull),
            cstring(r.beforeImgPrefix, &r.prefixNull),
            fixed(r.conflictLevel, &r.conflictNull),
            fixed(r.partitionKeysChg, &r.partitionNull)};
}

void trimRegisterRow(RegisterRow& r) {
    // Source and target are the same buffer. A new text field must be added here too, or its
    // padding reaches the INSERT.
    for (char* text : {r.sourceOwner, r.sourceTable, r.globalRecord, r.sourceCondensed, r.sourceComplete, r.cdOwner,
                       r.cdTable, r.physChangeOwner, r.physChangeTable, r.ccdOwner, r.ccdTable, r.ccdCondensed,
                       r.ccdComplete, r.archLevel, r.description, r.beforeImgPrefix, r.conflictLevel,
                       r.partitionKeysChg})
        copyTrimmed(text, text, 0);
}

std::string registrationStatement(const RegisterRow& r, RegisterNulls nulls) {
    // A table's registrations: a pair is NULL as a whole when its owner is.
    const bool paired = nulls == RegisterNulls::kTableRegistrations;
    // When paired, the table's own indicator is ignored: owner 0 and table -1 give 0.
    const int16_t cdTableNull = paired ? r.cdOwnerNull : r.cdTableNull;
    const int16_t physTableNull = paired ? r.physOwnerNull : r.physTableNull;
    const int16_t ccdTableNull = paired ? r.ccdOwnerNull : r.ccdTableNull;
    // Unlike the names, a flag may be NULL beside a present owner: owner -1 and flag 0 give -1,
    // owner 0 and flag -1 stay -1.
    const int16_t ccdCondensedNull = paired ? (r.ccdOwnerNull < 0 ? -1 : r.ccdCondensedNull) : r.ccdCondensedNull;
    const int16_t ccdCompleteNull = paired ? (r.ccdOwnerNull < 0 ? -1 : r.ccdCompleteNull) : r.ccdCompleteNull;
    RowValues v(kRegisterInsert);
    v.text(r.sourceOwner).text(r.sourceTable).number(r.sourceViewQual).text(r.globalRecord);
    v.number(r.sourceStructure).text(r.sourceCondensed).text(r.sourceComplete);
    v.text(r.cdOwner, r.cdOwnerNull).text(r.cdTable, cdTableNull);
    v.text(r.physChangeOwner, r.physOwnerNull).text(r.physChangeTable, physTableNull);
    v.null().null().number(r.disableRefresh);
    v.text(r.ccdOwner, r.ccdOwnerNull).text(r.ccdTable, ccdTableNull);
    // CCD_OLD_SYNCHPOINT starts at ten zero bytes for structure 3 and is NULL for others.
    if (r.sourceStructure == kChangeDataCopyStructure)
        v.keyword("X'00000000000000000000'");
    else
        v.null();
    v.null().null().text(r.ccdCondensed, ccdCondensedNull).text(r.ccdComplete, ccdCompleteNull);
    v.text(r.archLevel).text(r.description, r.descriptionNull);
    v.text(r.beforeImgPrefix, r.prefixNull).text(r.conflictLevel, r.conflictNull);
    v.text(r.partitionKeysChg, r.partitionNull);
    return v.finish();
}

}  // namespace satpromote
