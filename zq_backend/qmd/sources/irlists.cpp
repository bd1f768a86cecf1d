// The lists: the object is its own cursor. A listFirst method reads every
// matching row at once and loads the first; the listNext methods hand out
// the rest. Reading first keeps a list whole when the caller updates rows
// between the calls on the same connection (create and the migration do).
#include <sqlext.h>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "controlsql.h"
#include "ircolumns.h"
#include "irlistquery.h"
#include "irmodule.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kListFirst = "InformationResource::listFirst";
constexpr const char* kListNext = "InformationResource::listNext";

}  // namespace

void InformationResource::closeList() { listing.close(); }

ZQRC InformationResource::loadListed(Loader loader, Skip skip, const char* method) {
    for (;;) {
        rowcol::FetchedRow row;
        if (ZQRC rc = listing.take(row, {.module = kIRModule, .method = method}); rc != 0) return rc;
        if (ZQRC rc = populateProxy(row, loader); rc != 0) return rc;
        takeLoadedName();
        const bool skipped = (skip == Skip::Sources && isWarehouse == 0) ||
                             (skip == Skip::Targets && isWarehouse == 1);
        if (!skipped) return ZQRC();
    }
}

ZQRC InformationResource::openList(const ListQuery& query) {
    closeList();  // a list still held would not apply this selection
    stored = 0;
    qmd::ListEnd end{.module = kIRModule, .method = query.method};
    if (query.endTokens) end.tokens = {kIRClass, name};
    ZQRC rc = listing.open<IRKVT2Cols_t>(
        *this, ircol::table(), query.tail, query.parameters,
        [this](IRKVT2Cols_t& cols, DIRSelect& select) { return addIRAttributesSelect(select, cols); }, end,
        query.method);
    if (rc != 0) return rc;
    rc = loadListed(query.loader, query.skip, query.method);
    if (rc != 0 && !DIRBase::isNotFound(rc)) rc.AddComment(query.method);
    return rc;
}

ZQRC InformationResource::nextRow(Loader loader, Skip skip) {
    stored = 0;
    if (ZQRC rc = listing.checkOpen(kIRModule, kListNext); rc != 0) return rc;
    // The related objects of the previous row are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    const ZQRC rc = loadListed(loader, skip, kListNext);
    // A row that could not be loaded ends a plain list; a filter keeps it open.
    if (rc != 0 && skip == Skip::None) closeList();
    return rc;
}

ZQRC InformationResource::listFirst() {
    return openList({.method = kListFirst, .tail = " ORDER BY name "});
}

ZQRC InformationResource::listFirstdbType(const ZQSTRING& dbTypeText) {
    return openList({.method = "InformationResource::listFirstdbType",
                     .tail = "WHERE dbType = ? ORDER BY name",
                     .parameters = {dbTypeText}});
}

ZQRC InformationResource::listFirstWarehouse() {
    return openList({.method = kListFirst,
                     .tail = " where iswarehouse =1 ORDER BY name",
                     .skip = Skip::Sources,
                     .endTokens = false});
}

ZQRC InformationResource::listFirstNonWarehouse() {
    return openList({.method = kListFirst,
                     .tail = " ORDER BY name",
                     .skip = Skip::Targets,
                     .endTokens = false});
}

ZQRC InformationResource::listFirstBySystemDB(ZQSTRING& hostAndDatabase, const sdbType& subType) {
    // The fixed text of the sub-kind is written into the statement, its
    // quotes doubled.
    ZQSTRING subKindText;
    (void)DIRBase::getNameSingleQ(enumTable::enumToStoredString(zqenum::sdbType, subType), subKindText);
    return openList({.method = "InformationResource::listFirstBySystemDB",
                     .tail = " where (hostname||'.'||dbname) = ? and iswarehouse = 1 and subdbtype = '" +
                             subKindText + "'",
                     .parameters = {hostAndDatabase}});
}

ZQRC InformationResource::listFirstByProgFunc(ProgFunc* progFunc) {
    if (!progFunc) return ir::notStored("InformationResrc::listFirstByProgFunc", name);
    return openList({.method = "InformationResource::listFirstByProgFunc",
                     .tail = " where rztid in (select target_rztid from " + qmd::prefixedTable("relationship") +
                             " where relation_name='UDP_TO_IR' and source_rztid =?) order by name ",
                     .parameters = {progFunc->getDIRId()}});
}

ZQRC InformationResource::listFirstByAgent(AgentSite* agentSite) {
    constexpr const char* kMethod = "InformationResource::listFirstByAgent";
    if (!agentSite) return ir::notStored(kMethod, name);
    return openList({.method = kMethod,
                     .tail = " where rztid in (select target_rztid from " + qmd::prefixedTable("relationship") +
                             " where relation_name='IR_TO_AgentSite' and source_rztid =?) order by name ",
                     .parameters = {agentSite->getDIRId()}});
}

ZQRC InformationResource::listNext() { return nextRow(Loader::Deciphered, Skip::None); }

ZQRC InformationResource::listNextWarehouse() {
    return nextRow(Loader::Deciphered, Skip::Sources);
}

ZQRC InformationResource::listNextNonWarehouse() {
    return nextRow(Loader::Deciphered, Skip::Targets);
}

ZQRC InformationResource::listFirstUnEncrypted() {
    return openList({.method = kListFirst, .tail = " where encrypted = 0", .loader = Loader::AsStored});
}

ZQRC InformationResource::listNextUnEncrypted() { return nextRow(Loader::AsStored, Skip::None); }

ZQRC InformationResource::listFirstEncryptedNonBinary() {
    return openList({.method = kListFirst, .tail = " where encrypted = 1"});
}

ZQRC InformationResource::listFirstConnectNotMigrated() {
    return openList({.method = "InformationResource::listFirstConnectNotMigrated",
                     .tail = " where odbcconnectstring <> ''"});
}
