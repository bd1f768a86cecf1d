// The table lists: the object is the cursor. A listFirst method prepares
// its select over the control table of tables, fetches the first row into
// the object and keeps cursor, row buffer and select for listNext, which
// fetches one row per call. Where texts name the fixed relations as text;
// every value is a bound parameter.
#include <sqlext.h>

#include <vector>

#include "DataResource.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "drlistquery.h"
#include "drlistrow.h"
#include "drmodule.h"
#include "qmdfailure.h"

namespace drlist {

// The one table of all relations: a row links source_rztid to target_rztid under a relation_name.
// A query that leaves out the name would mix relations of different kinds.
ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// Comes with its own parentheses, to be placed straight behind "in". Each use adds one marker, for
// which the caller must supply one id at the matching position. The relation becomes part of the
// text, so it has to be a fixed name.
ZQSTRING targetsOf(const char* relation) {
    return "(select target_rztid from " + relationship() + " where relation_name='" + relation +
           "' and source_rztid = ?)";
}

// The sequence is that of the markers in physicalSources: dbname, subdbtype, hostname. The
// sub-kind is turned into its stored text because the column is compared with a text, not with the
// enum's number.
std::vector<ZQSTRING> databaseOf(const InformationResource& ir) {
    return {ir.getDbName(), enumTable::enumToStoredString(zqenum::sdbType, ir.getSubdbType()), ir.getHostName()};
}

}  // namespace drlist

void DataResource::endList() {
    list.close();  // before the buffers it binds
    rowBuffer.reset();
}

ZQRC DataResource::openList(const ListQuery& query) {
    // The buffer must exist before the list opens, because the callback below binds the select's
    // columns to it. It lives as long as the list, since each later fetch writes into the same
    // columns.
    if (!rowBuffer) rowBuffer = std::make_unique<DRListRow>();
    // Texts are bound first and ids after them, whatever the where text looks like. A where with
    // both kinds must therefore have all its text markers in front of its id markers.
    std::vector<qmd::ListParameter> parameters(query.texts.begin(), query.texts.end());
    parameters.insert(parameters.end(), query.ids.begin(), query.ids.end());
    ZQRC rc = list.open(
        drcol::table(), query.where, std::move(parameters),
        [this](DIRSelect& select) { return addDRAttributesSelect(select, rowBuffer->columns); }, query.label);
    if (rc != 0) return rc;
    // The first row is fetched at once, so an empty result comes back as not found from the
    // listFirst method itself, with the class and table name in the failure.
    return fetchListed(query.label, true);
}

ZQRC DataResource::fetchListed(const char* endMethod, bool endTokens) {
    ZQRC rc;
    // One row was read into the bound columns; populateProxy copies it into the object before the
    // next fetch overwrites the buffer.
    if (list.next(*this, rc) == 1) {
        populateProxy(rowBuffer->columns);
        nameChanged = 0;
        // The names as read are kept beside the row, as retrieveId does, so the name in the
        // control table is still known after the row's own name is changed.
        storedSchemaName = row.schemaName;
        storedTableName = row.tableName;
        return rc;
    }
    // Tested before the end is assumed: a failed fetch also yields no row, but must not be
    // reported as not found.
    if (rc != 0) return rc;  // the list stays open
    // The end closes the list, so a further listNext is stopped by checkOpen. Not found is the
    // regular end that loops such as definedNames wait for.
    endList();
    return endTokens ? qmd::failure(qmd::kNotFound, kDRModule, endMethod, {kDRClass, row.tableName})
                     : qmd::failure(qmd::kNotFound, kDRModule, endMethod);
}

ZQRC DataResource::listNext() {
    constexpr const char* kMethod = "DataResource::listNext";
    // Has to come before the reset, which would otherwise clear the row even when there is no list
    // to read from.
    if (ZQRC rc = list.checkOpen(kDRModule, kMethod); rc != 0) return rc;
    resetForNextRow();
    return fetchListed("DataResource::ListNext", false);
}

ZQRC DataResource::listFirstIR(const ZQSTRING& irname) {
    return openList({.label = "DataResource::listFirstIR", .where = " where irname = ? ", .texts = {irname}});
}

// Gives one row per table, so a schema with several tables appears several times in a row;
// definedNames removes the repeats.
ZQRC DataResource::listFirstSchema() {
    return openList({.label = "DataResource::listFirstSchema",
                     .where = " where largeSchemaName<>'' order by largeSchemaName "});
}

ZQRC DataResource::listFirstTableSpace() {
    return openList({.label = "DataResource::listFirstTableSpace",
                     .where = " where kvttablenamespace <> ''  order by kvttablenamespace "});
}

ZQRC DataResource::listFirstTableIndex() {
    return openList({.label = "DataResource::listFirstTableIndex",
                     .where = " where kvttablenameIndex <> ''  order by kvttablenameIndex "});
}

// Finds the tables of the owner that no step has as its output: they are not the target of any
// BV_TO_Output_DR relation.
ZQRC DataResource::listFirstWarehouseNOBV(const ZQSTRING& irname) {
    return openList({.label = "DataResource::listFirstWarehouseNOBV",
                     .where = " where irname = ? AND rztid NOT IN (select target_rztid from " +
                              drlist::relationship() + " where relation_name='BV_TO_Output_DR')",
                     .texts = {irname}});
}

ZQRC DataResource::listFirstUDPManaged(DIRId& bvid) {
    return openList({.label = "DataResource::listFirstUDPManaged",
                     .where = " where rztid in " + drlist::targetsOf("BV_TO_UDPManagedDR"),
                     .ids = {bvid}});
}

ZQRC DataResource::listFirstUDPManagedCascade(DIRId& bvid) {
    return openList({.label = "DataResource::listFirstUDPManagedCascade",
                     .where = " where rztid in " + drlist::targetsOf("BV_TO_UDPManagedDRC"),
                     .ids = {bvid}});
}

// The id is compared with the source of StarSchema_TO_DR, so a star schema's id belongs here,
// whatever the parameter is called.
ZQRC DataResource::listFirstStarSchema(DIRId& bvid) {
    return openList({.label = "DataResource::ListFirstStarSchema",
                     .where = "where rztid in " + drlist::targetsOf("StarSchema_TO_DR"),
                     .ids = {bvid}});
}

ZQRC DataResource::listFirstBVDRNOJOIN(DIRId& bvid) {
    // The step's source tables except those owning a column of one of the
    // step's join links. The legs of EXCEPT stand bare: one back end
    // refuses parentheses around them.
    const ZQSTRING rel = drlist::relationship();
    // In this relation the link is the source and the step the target, so the step's id goes to
    // target_rztid. Only links with one of the four join names count.
    const ZQSTRING joinLinks = "select source_rztid from " + rel + ", " + ZQConfiguration::getPrefix() +
                               ".ATTRIBUTELINK ALINK where relation_name='BV_TO_AttLink_Rel' and target_rztid=? "
                               " AND ALINK.RZTID=SOURCE_RZTID AND (ALINK.NAME='RIGHT OUTER' OR ALINK.NAME = "
                               "'LEFT OUTER'  OR ALINK.NAME = 'FULL OUTER' OR ALINK.NAME = 'INNER')";
    // A link reaches its columns through two relations, one for each end, and a table counts as
    // joined through either of them.
    const ZQSTRING joinColumns = "select target_rztid from " + rel +
                                 " where (relation_name='AttLink1_TO_Attr_Rel' or "
                                 "relation_name='AttLink2_TO_Attr_Rel') and source_rztid in (" +
                                 joinLinks + ")";
    // The step's id is bound twice, first for its input tables and then inside joinLinks. With
    // inputs A, B and C and one inner join between a column of A and one of B, EXCEPT removes A
    // and B and the list gives C.
    return openList({.label = "DataResource::listFirstBVDRNOJOIN",
                     .where = " where rztid in (select target_rztid from " + rel +
                              " where relation_name='BV_TO_Input_DR' and source_rztid=? EXCEPT "
                              "select source_rztid from " + rel +
                              " where relation_name= 'DR_TO_Attr_Rel' and target_rztid in (" +
                              joinColumns + ")) ORDER BY RZTID",  // one FROM part for one step, on every back end
                     .ids = {bvid, bvid}});
}

namespace {

// The sources of selectedIR's database, host and sub-kind (markers 1 to 3)
// that a security group among groups may use.
ZQSTRING physicalSources(const ZQSTRING& groups) {
    // The groups text goes in last, so its own markers follow the three for the database. That
    // matches openList, which binds texts before ids.
    const ZQSTRING rel = drlist::relationship();
    return " where rztid in (select target_rztid from " + rel +
           " where relation_name='IR_TO_DR_Rel' and source_rztid in (select rztid from " +
           ZQConfiguration::getPrefix() +
           ".inforesource where isWarehouse = 0 and dbname = ? and subdbtype = ? and hostname = ? "
           "and rztid in (select distinct source_rztid from " + rel +
           " where relation_name='IR_TO_SecGR_Rel' and target_rztid in (" + groups + "))))";
}

ZQSTRING groupsOfUser() {
    // Returned without parentheses, because listFirstPhysical continues it with INTERSECT;
    // physicalSources adds the pair around the whole.
    return "select target_rztid from " + drlist::relationship() +
           " where relation_name='User_TO_SecGr_Rel' and source_rztid = ?";
}

}  // namespace

ZQRC DataResource::listFirstPhysical(InformationResource* selectedIR, DIRId& targetIRId) {
    constexpr const char* kMethod = "DataResource::listFirstPhysical";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kDRModule, kMethod);
    // The groups of the user that may also use the target; INTERSECT's legs bare.
    const ZQSTRING groups = groupsOfUser() + " INTERSECT select target_rztid from " +
                            drlist::relationship() +
                            " where relation_name='IR_TO_SecGrTar_Rel' and source_rztid = ?";
    // Five markers in this order: database, sub-kind, host, user, target. If the user is in groups
    // G1 and G2 and the target admits G2 and G3, only sources open to G2 are listed. selectedIR
    // must not be null, as it is dereferenced here.
    return openList({.label = kMethod,
                     .where = physicalSources(groups),
                     .texts = drlist::databaseOf(*selectedIR),
                     .ids = {user->getDIRId(), targetIRId}});
}

ZQRC DataResource::listFirstPhysicalSrc(InformationResource* selectedIR) {
    constexpr const char* kMethod = "DataResource::listFirstPhysicalSrc";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kDRModule, kMethod);
    // The same search without a target: any group of the user is enough, so there are four markers
    // and one id. Here too selectedIR must not be null.
    return openList({.label = kMethod,
                     .where = physicalSources(groupsOfUser()),
                     .texts = drlist::databaseOf(*selectedIR),
                     .ids = {user->getDIRId()}});
}

ZQRC DataResource::listFirstPrimary(InformationResource* IR, const ZQSTRING& BV_Status) {
    // typeofcreation holds the built-in texts of the creation types (not
    // their national-language display texts): compare with those.
    auto kind = [](createType t) { return enumTable::enumToString(zqenum::createType, t, 0); };
    const ZQSTRING rel = drlist::relationship();
    // Joined into the last creation type's parentheses only, so it narrows Warehouse tables and
    // leaves the other three types alone. Just the exact text Development lifts it; with any other
    // status the table must be the output of a step in Test or Production.
    const ZQSTRING filledInTestOrProduction =
        BV_Status == ZQSTRING("Development")
            ? ZQSTRING(" ")
            : " AND rztid in (select target_rztid from " + rel +
                  " where relation_name = 'BV_TO_Output_DR' and source_rztid in (select rztid from " +
                  ZQConfiguration::getPrefix() +
                  ".businessview where (status = 'Test' or status = 'Production')))";
    // Five markers: the owner's name, then the four creation types. Warehouse has to stay last in
    // the texts, because the last comparison is the one that carries the extra condition.
    return openList({.label = "DataResource::listFirstPrimary",
                     .where = " where irname = ? and rztid in (select source_rztid from " + rel +
                              " where relation_name='DR_TO_PrimaryKey_Rel' AND ((typeofcreation = ?) OR "
                              "(typeofcreation = ?) OR (typeofcreation = ?) OR (typeofcreation = ? " +
                              filledInTestOrProduction + "))) order by largeSchemaName,largeTableName",
                     .texts = {IR->getName(), kind(CatalogImport), kind(Manual), kind(ImportFendlerow),
                               kind(Warehouse)}});
}

ZQLIST<ZQSTRING> DataResource::definedNames(ZQRC (DataResource::*first)(), NameOf nameOf, ZQRC& rc) {
    ZQLIST<ZQSTRING> names;
    // An object of its own serves as the cursor, so a list that the caller has open on another
    // object is not disturbed.
    DataResource walker;
    // The first method opens the list and listNext continues it. Since listNext returns not found
    // at the end, rc is never 0 after the loop.
    for (rc = (walker.*first)(); rc == 0; rc = walker.listNext()) {
        const ZQSTRING value = (walker.*nameOf)();
        // Names keep the sequence of their first appearance: rows with A, A, B give A, B.
        if (!names.contains(value)) names.append(value);
    }
    // Reaching the end is success, even with no row at all. Any other failure stays in rc, and the
    // names returned with it are only those read so far.
    if (isNotFound(rc)) rc = ZQRC();
    return names;
}

// This and the two methods below pair a listFirst method with the getter of the column it sorts
// by; a mismatched pair would collect names from the wrong column.
ZQLIST<ZQSTRING> DataResource::getZQDefinedSchema(ZQRC& rc) {
    return definedNames(&DataResource::listFirstSchema, &DataResource::getSchemaName, rc);
}

ZQLIST<ZQSTRING> DataResource::getZQDefinedTableSpace(ZQRC& rc) {
    return definedNames(&DataResource::listFirstTableSpace, &DataResource::getTableSpace, rc);
}

ZQLIST<ZQSTRING> DataResource::getZQDefinedTableIndex(ZQRC& rc) {
    return definedNames(&DataResource::listFirstTableIndex, &DataResource::getTableIndex, rc);
}
