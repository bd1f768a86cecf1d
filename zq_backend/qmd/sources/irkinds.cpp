// The kinds and sub-kinds of sources and targets: their texts (through the
// enumeration table), their groups, the target name limits and the listings.
#include <span>

#include "InformationResource.h"
#include "irmodule.h"
#include "qmdfailure.h"

const sdbType InformationResource::KVTFamily[16] = {
    IR_SDBTYPE_NQW,    IR_SDBTYPE_KYLAR, IR_SDBTYPE_HUVEKRISC, IR_SDBTYPE_UXJ,
    IR_SDBTYPE_HPUX,   IR_SDBTYPE_LINUX, IR_SDBTYPE_SUN,       IR_SDBTYPE_NT,
    IR_SDBTYPE_YJ,     IR_SDBTYPE_SCO,   IR_SDBTYPE_VORKLIN,   IR_SDBTYPE_WXB,
    IR_SDBTYPE_JXK,    IR_SDBTYPE_KVTFAMILY, IR_SDBTYPE_KVTWKX, IR_SDBTYPE_NONE};
const sdbType InformationResource::Oracle[1] = {IR_SDBTYPE_ORACLE};
const sdbType InformationResource::Sybase[1] = {IR_SDBTYPE_SYBASE};
const sdbType InformationResource::MSSQLServer[1] = {IR_SDBTYPE_MICROSOFT};
const sdbType InformationResource::Belcrest[1] = {IR_SDBTYPE_BELCREST};
const sdbType InformationResource::GenericODBC[1] = {IR_SDBTYPE_GENERIC};
const sdbType InformationResource::FFLan[2] = {IR_SDBTYPE_FFLOCAL, IR_SDBTYPE_FFREMOTE};
const sdbType InformationResource::QORB[1] = {IR_SDBTYPE_QORB};
const sdbType InformationResource::YKW[1] = {IR_SDBTYPE_YKW};
const sdbType InformationResource::SAP[1] = {IR_SDBTYPE_SAP};
const sdbType InformationResource::WEB[1] = {IR_SDBTYPE_WEB};

const sdbType InformationResource::KVTFamilyTarget[16] = {
    IR_SDBTYPE_NQW,   IR_SDBTYPE_HUVEKRISC, IR_SDBTYPE_UXJ,       IR_SDBTYPE_HPUX,
    IR_SDBTYPE_LINUX, IR_SDBTYPE_SUN,       IR_SDBTYPE_NT,        IR_SDBTYPE_SCO,
    IR_SDBTYPE_VORKLIN, IR_SDBTYPE_KYLAR,   IR_SDBTYPE_JXK,       IR_SDBTYPE_WXB,
    IR_SDBTYPE_YJ,    IR_SDBTYPE_KVTWKX,    IR_SDBTYPE_KVTFAMILY, IR_SDBTYPE_NONE};

namespace {
constexpr tarLengths kWide = {.table = 255, .column = 128, .schema = 128};
constexpr tarLengths kShortColumns = {.table = 255, .column = 30, .schema = 10};
constexpr tarLengths kThirty = {.table = 30, .column = 30, .schema = 30};
constexpr tarLengths kEighteen = {.table = 18, .column = 18, .schema = 18};
}  // namespace

const tarLengths InformationResource::TargetLengths61[16] = {
    kWide, kShortColumns, kWide, kWide, kWide, kWide, kWide, kWide,
    kWide, kWide,         kWide, kWide, kWide, kWide, kWide, kWide};
const sdbType InformationResource::ODBCTargets[6] = {
    IR_SDBTYPE_ORACLE,   IR_SDBTYPE_SYBASE,  IR_SDBTYPE_SYBASE10,
    IR_SDBTYPE_MICROSOFT, IR_SDBTYPE_BELCREST, IR_SDBTYPE_GENERIC};
const tarLengths InformationResource::ODBCTargetLengths[6] = {
    kThirty, kEighteen, kThirty, kThirty, kEighteen, {.table = 128, .column = 128, .schema = 128}};

namespace {

// The sub-kinds listed under a kind; empty for a kind without a group.
std::span<const sdbType> group(dbaseType kind) {
    using IR = InformationResource;
    switch (kind) {
        case IR_DBTYPE_KVT_FAMILY: return IR::KVTFamily;
        case IR_DBTYPE_ORACLE: return IR::Oracle;
        case IR_DBTYPE_SYBASE: return IR::Sybase;
        case IR_DBTYPE_MICROSOFT: return IR::MSSQLServer;
        case IR_DBTYPE_BELCREST: return IR::Belcrest;
        case IR_DBTYPE_GENERIC: return IR::GenericODBC;
        case IR_DBTYPE_FLATFILE: return IR::FFLan;
        case IR_DBTYPE_QORB: return IR::QORB;
        case IR_DBTYPE_YKW: return IR::YKW;
        case IR_DBTYPE_SAP: return IR::SAP;
        case IR_DBTYPE_WEB: return IR::WEB;
        default: return {};
    }
}

// The listable target sub-kinds of a kind: those of the family only.
std::span<const sdbType> targetGroup(dbaseType kind) {
    if (kind == IR_DBTYPE_KVT_FAMILY) return InformationResource::KVTFamilyTarget;
    return {};
}

// The text of the entry at the position, empty past the end.
ZQSTRING entryText(std::span<const sdbType> entries, unsigned position) {
    return position < entries.size() ? InformationResource::sdbTypeToString(entries[position])
                                     : ZQSTRING();
}

// The limits of the first entry of targets that is the sub-kind; null when none is.
const tarLengths* findLimits(sdbType subKind, std::span<const sdbType> targets,
                             std::span<const tarLengths> limits) {
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i] == subKind) return &limits[i];
    return nullptr;
}

// One limit of a target sub-kind: the family's targets first, then the ODBC ones.
std::uint32_t limit(sdbType subKind, std::uint32_t tarLengths::*field, const char* method, ZQRC& rc) {
    using IR = InformationResource;
    const tarLengths* found = findLimits(subKind, IR::KVTFamilyTarget, IR::TargetLengths61);
    if (!found) found = findLimits(subKind, IR::ODBCTargets, IR::ODBCTargetLengths);
    if (found) return found->*field;
    rc = qmd::failure(qmd::kNotATarget, kIRModule, method);
    return 0;
}

}  // namespace

ZQSTRING InformationResource::sdbTypeToString(sdbType value) {
    return enumTable::enumToString(zqenum::sdbType, value, 1);
}

sdbType InformationResource::sdbTypeFromString(const ZQSTRING& text) {
    const long value = enumTable::enumFromString(zqenum::sdbType, text, 1);
    return static_cast<sdbType>(value < 0 ? 0 : value);
}

ZQSTRING InformationResource::sdbTypeToStringNONNLV(sdbType value) {
    return enumTable::enumToString(zqenum::sdbType, value, 0);
}

sdbType InformationResource::sdbTypeFromStringNONNLV(const ZQSTRING& text) {
    const long value = enumTable::enumFromString(zqenum::sdbType, text, 0);
    return static_cast<sdbType>(value < 0 ? 0 : value);
}

ZQSTRING InformationResource::dbaseTypeToString(dbaseType value) {
    return enumTable::enumToString(zqenum::dbaseType, value, 1);
}

dbaseType InformationResource::dbaseTypeFromString(const ZQSTRING& text) {
    const long value = enumTable::enumFromString(zqenum::dbaseType, text, 1);
    return static_cast<dbaseType>(value < 0 ? 0 : value);
}

dbaseType InformationResource::dbaseTypeFromsdbType(sdbType value) {
    switch (static_cast<int>(value)) {  // 72 has no enumerator
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12:
        case 14: case 15: case 16: case 17: case 18: case 19: case 100: case 101: case 130:
            return IR_DBTYPE_KVT_FAMILY;
        case 20: return IR_DBTYPE_ORACLE;
        case 30: case 31: return IR_DBTYPE_SYBASE;
        case 40: return IR_DBTYPE_MICROSOFT;
        case 50: return IR_DBTYPE_BELCREST;
        case 60: return IR_DBTYPE_GENERIC;
        case 70: case 71: case 72: return IR_DBTYPE_FLATFILE;
        case 80: return IR_DBTYPE_QORB;
        case 90: return IR_DBTYPE_YKW;
        case 110: return IR_DBTYPE_SAP;
        case 120: return IR_DBTYPE_WEB;
        default: return IR_DBTYPE_NONE;
    }
}

int InformationResource::isCaseSensitive(dbaseType value) {
    switch (value) {
        case IR_DBTYPE_KVT_FAMILY: case IR_DBTYPE_SYBASE: case IR_DBTYPE_MICROSOFT:
        case IR_DBTYPE_BELCREST: case IR_DBTYPE_GENERIC: case IR_DBTYPE_FLATFILE:
        case IR_DBTYPE_SAP: case IR_DBTYPE_WEB:
            return 1;
        default: return 0;
    }
}

std::uint32_t InformationResource::getTrgDRNameLenMax(const sdbType& IRSubType, ZQRC& rc) {
    return limit(IRSubType, &tarLengths::table, "InformationResource::getTrgDRNameLenMax", rc);
}

std::uint32_t InformationResource::getTrgAttrNameLenMax(const sdbType& IRSubType, ZQRC& rc) {
    return limit(IRSubType, &tarLengths::column, "InformationResource::getTrgAttrNameLenMax", rc);
}

std::uint32_t InformationResource::getTrgPrefixLenMax(const sdbType& IRSubType, ZQRC& rc) {
    return limit(IRSubType, &tarLengths::schema, "InformationResource::getTrgPrefixLenMax", rc);
}

ZQSTRING InformationResource::sync_sdbTypeToString(sdbType value) {
    // No result can carry a failure of the lock: the text comes in any case.
    ZQRC dropped;
    return sync("InformationResource::sync_sdbTypeToString", dropped,
                [&] { return sdbTypeToString(value); });
}

// The listings keep their position in the object; it grows on every call,
// also past the end.
ZQSTRING InformationResource::listFirstsdbType(const ZQSTRING& kind) {
    sdbTypeIterator.setListIndex(0);
    return entryText(group(dbaseTypeFromString(kind)), 0);
}

ZQSTRING InformationResource::listNextsdbType(const ZQSTRING& kind) {
    sdbTypeIterator.setListIndex(sdbTypeIterator.getListIndex() + 1);
    return entryText(group(dbaseTypeFromString(kind)), sdbTypeIterator.getListIndex());
}

ZQSTRING InformationResource::listFirstsdbTypeTarget(const ZQSTRING& kind) {
    sdbTypeIterator.setListIndex(0);
    return entryText(targetGroup(dbaseTypeFromString(kind)), 0);
}

ZQSTRING InformationResource::listNextsdbTypeTarget(const ZQSTRING& kind) {
    sdbTypeIterator.setListIndex(sdbTypeIterator.getListIndex() + 1);
    return entryText(targetGroup(dbaseTypeFromString(kind)), sdbTypeIterator.getListIndex());
}

ZQSTRING InformationResource::listFirstdbaseType() {
    dbaseTypeIterator.setListIndex(0);
    return enumTable::listFirst(zqenum::dbaseType, dbaseTypeIterator);
}

ZQSTRING InformationResource::listNextdbaseType() {
    return enumTable::listNext(zqenum::dbaseType, dbaseTypeIterator);
}
