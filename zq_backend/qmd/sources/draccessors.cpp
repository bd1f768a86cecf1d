// The setters: plain assignments, texts held to their limits in characters
// (the length of the text), and the name setters that mark a rename.
#include "DataResource.h"
#include "bvtypes.h"
#include "drmodule.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

constexpr std::size_t kBusinessNameLimit = 80;

// A schema or table name: refused above its limit, else changed marks a rename.
ZQRC setNamePart(ZQSTRING& field, const ZQSTRING& value, int limit, int& changed) {
    if (value.size() > static_cast<std::size_t>(limit) || !qmd::isStorableText(value)) return qmd::failure(qmd::kTooLong, kDRModule);
    if (value != field) changed = 1;
    field = value;
    return ZQRC();
}

// 3118: a schema or table name with an ampersand.
ZQRC ampersand(const char* method) { return qmd::failure(qmd::kAmpersandInName, kDRModule, method, {"&"}); }

}  // namespace

ZQRC DataResource::setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit,
                              const char* setter, const char* token) {
    if (value.size() > limit || !qmd::isStorableText(value)) {
        if (!setter) return qmd::failure(qmd::kTooLong, kDRModule);
        const ZQSTRING method = ZQSTRING("DataResource::") + setter;
        return qmd::failure(qmd::kTooLong, kDRModule, method.toAscii().c_str(), {token, kDRClass});
    }
    field = value;
    return ZQRC();
}

// --- names ---------------------------------------------------------------------------

ZQRC DataResource::setSchemaName(const ZQSTRING& value) {
    return setNamePart(row.schemaName, value, maxSchemaNameLength, nameChanged);
}

ZQRC DataResource::setTableName(const ZQSTRING& value) {
    return setNamePart(row.tableName, value, maxTableNameLength, nameChanged);
}

ZQRC DataResource::setName(const ZQSTRING& value) {
    const std::size_t dot = value.find(u'.');
    const ZQSTRING schema = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(value.substr(0, dot));
    const ZQSTRING table = dot == ZQSTRING::npos ? value : ZQSTRING(value.substr(dot + 1));
    if (schema != row.schemaName || table != row.tableName) nameChanged = 1;
    row.schemaName = schema;
    row.tableName = table;
    return value.contains(u"&") ? ampersand("DataResource::setName") : ZQRC();
}

ZQRC DataResource::setBusinessName(const ZQSTRING& value) {
    return setLimited(name, value, kBusinessNameLimit, nullptr, nullptr);
}

// --- texts with limits ------------------------------------------------------------------

ZQRC DataResource::setPassword(const ZQSTRING& v) { return setLimited(row.password, v, 8, "setPassword", "password"); }
ZQRC DataResource::setTableSpace(const ZQSTRING& v) { return setLimited(row.tableSpace, v, 90, nullptr, nullptr); }
ZQRC DataResource::setTableIndex(const ZQSTRING& v) { return setLimited(row.tableIndex, v, 90, nullptr, nullptr); }
ZQRC DataResource::setKVTTableNameSpace(const ZQSTRING& v) {
    return setLimited(row.tableSpace, v, 90, "setKVTTableNameSpace", "KVTTableNameSpace");
}
ZQRC DataResource::setCharDelm(const ZQSTRING& v) { return setLimited(row.charDelm, v, 1, "setCharDelm", "charDelm"); }
ZQRC DataResource::setPKeyIndexOwner(const ZQSTRING& v) { return setLimited(row.pKeyIndexOwner, v, 8, nullptr, nullptr); }
ZQRC DataResource::setPKeyIndexName(const ZQSTRING& v) { return setLimited(row.pKeyIndexName, v, 18, nullptr, nullptr); }
ZQRC DataResource::setCaptureSchema(const ZQSTRING& v) { return setLimited(row.captureSchema, v, 30, nullptr, nullptr); }
ZQRC DataResource::setArchLevel(const ZQSTRING& v) { return setLimited(row.archLevel, v, 4, nullptr, nullptr); }
ZQRC DataResource::setDecimalSymbol(const ZQSTRING& v) { return setLimited(row.decimalSymbol, v, 1, nullptr, nullptr); }

// --- plain assignments ------------------------------------------------------------------

namespace {

template <class Field, class Value>
ZQRC assign(Field& field, Value value) {
    field = static_cast<Field>(value);
    return ZQRC();
}

}  // namespace

ZQRC DataResource::setIRName(const ZQSTRING& v) { return assign(row.irName, v); }
ZQRC DataResource::setFileType(fType v) { return assign(row.fileType, v); }
ZQRC DataResource::setKeyLoc(int v) { return assign(row.keyLoc, v); }
ZQRC DataResource::setKeyLen(int v) { return assign(row.keyLen, v); }
ZQRC DataResource::setRecLen(int v) { return assign(row.recLen, v); }
ZQRC DataResource::setPcbInd(int v) { return assign(row.pcbInd, v); }
ZQRC DataResource::setMaxSegLen(int v) { return assign(row.maxSegLen, v); }
ZQRC DataResource::setBlockSize(int v) { return assign(row.blockSize, v); }
ZQRC DataResource::setTypeOfCreation(createType v) { return assign(row.typeOfCreation, v); }
ZQRC DataResource::setBinaryFlag(int v) { return assign(row.binaryFlag, v); }
ZQRC DataResource::setKSDSFlag(int v) { return assign(row.ksdsFlag, v); }
ZQRC DataResource::setFirstLineNames(int v) { return assign(row.firstLineNames, v); }
ZQRC DataResource::setViewFlag(int v) { return assign(row.viewFlag, v); }
ZQRC DataResource::setAliasFlag(int v) { return assign(row.aliasFlag, v); }
ZQRC DataResource::setCreateTarTab(int v) { return assign(row.createTarTab, v); }
ZQRC DataResource::setGrantToPublic(int v) { return assign(row.grantToPublic, v); }
ZQRC DataResource::setMaxEditions(int v) { return assign(row.maxEditions, v); }
ZQRC DataResource::setLastColSeqNmCreate(long v) { return assign(row.lastColSeqNmCreate, v); }
ZQRC DataResource::setLastColSeqNmAlter(long v) { return assign(row.lastColSeqNmAlter, v); }
ZQRC DataResource::setPrimaryKeyNew(int v) { return assign(row.primaryKeyNew, v); }
ZQRC DataResource::setTableCreated(int v) { return assign(row.tableCreated, v); }
ZQRC DataResource::setAutoGenCreateStmt(int v) { return assign(row.autoGenCreateStmt, v); }
ZQRC DataResource::setHighestStatus(bvenum::statusEnum v) { return assign(row.highestStatus, v); }
ZQRC DataResource::setDimensionTableFlag(int v) { return assign(row.dimensionTableFlag, v); }
ZQRC DataResource::setFactTableFlag(int v) { return assign(row.factTableFlag, v); }
ZQRC DataResource::setInPartTbsp(int v) { return assign(row.inPartTbsp, v); }
ZQRC DataResource::setCDTableSchema(const ZQSTRING& v) { return assign(row.cdTableSchema, v); }
ZQRC DataResource::setCDTableName(const ZQSTRING& v) { return assign(row.cdTableName, v); }
ZQRC DataResource::setBeforeImgPrefix(const ZQSTRING& v) { return assign(row.beforeImgPrefix, v); }
ZQRC DataResource::setReplFlag(int v) { return assign(row.replFlag, v); }
ZQRC DataResource::setDataImportFlag(int v) { return assign(row.dataImportFlag, v); }
ZQRC DataResource::setDataImportId(long v) { return assign(row.dataImportId, v); }
ZQRC DataResource::setSiteId(long v) { return assign(row.siteId, v); }
ZQRC DataResource::setCreatePrimaryKeyFlag(int v) { return assign(row.createPrimaryKeyFlag, v); }
ZQRC DataResource::setCreateIndexFlag(int v) { return assign(row.createIndexFlag, v); }
ZQRC DataResource::setDbNameWGX(const ZQSTRING& v) { return assign(row.dbNameWGX, v); }

ZQRC DataResource::setSAPParam(long length, const void* bytes) {
    sapParam.setData(length, bytes);
    return ZQRC();
}
