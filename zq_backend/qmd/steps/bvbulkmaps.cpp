// New maps of a step in bulk: their rows four to a statement, then their
// expressions, step links and column links, all as one unit inside the
// caller's unit of work; and what the bulk writers of columns and maps
// share (bvbulk.h).
#include <sqlext.h>

#include <string_view>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "Map.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "bvbulk.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "failure.h"
#include "loggedonuser.h"
#include "multirowinsert.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

// Must equal the number of column names in insertMapRows and of the markers BindMapParameter binds
// for one map, n + 1 to n + 10. A new column has to be added in all three places.
constexpr unsigned kMapColumns = 10;
// A full statement of four maps carries 4 * 10 = 40 parameter markers.
constexpr std::size_t kMapRowsPerInsert = 4;
constexpr SQLULEN kUpdatedByLength = 128;
constexpr SQLULEN kNameLength = 80;
constexpr SQLULEN kShortDescriptionLength = 254;
constexpr SQLULEN kTypeLength = 10;
constexpr SQLULEN kCorrelationLength = 128;

// Compared exactly, including case and inner blanks, so an entry must be spelled as the type name
// reaches literalExpression.
constexpr std::string_view kCharacterTypes[] = {"CHAR",       "VARCHAR",         "LONG VARCHAR", "GRAPHIC",
                                                "VARGRAPHIC", "LONG VARGRAPHIC", "CLOB"};
constexpr std::string_view kZeroTypes[] = {"INTEGER", "FLOAT", "DATE", "DECIMAL",   "NUMERIC", "SMALLINT",
                                           "DOUBLE",  "TIME",  "TIMESTAMP", "BLOB", "DBCLOB"};

}  // namespace

namespace bvbulk {

// Takes the user and the time once, so that all rows written with one stamp carry the same updater
// and the same update time.
RowStamp::RowStamp() {
    loggedOnUserId(updatedBy);  // empty while nobody is logged on
    time.toOdbc(odbc);
}

// Gives an empty result the form of an ODBC execute failure with the no-data code, for operations
// such as CopyMaps that cannot count zero rows as success.
ZQRC noRowWritten(const char* method) {
    return makeFailure({.code = zqcode::kOdbcExecute, .secondary = kSqlNoData, .domain = ZQRC::ODBC, .method = method});
}

// Picks a zero literal that suits the column type: "VARCHAR" gives '0' with its quotes, "DECIMAL"
// gives a bare 0, and a type in neither table, such as "BIGINT", gives an empty string.
ZQSTRING literalExpression(const ZQSTRING& odbcType) {
    const std::string type = odbcType.toAscii();
    for (std::string_view t : kCharacterTypes)
        if (type == t) return ZQSTRING("'0'");
    for (std::string_view t : kZeroTypes)
        if (type == t) return ZQSTRING("0");
    return ZQSTRING();
}

}  // namespace bvbulk

// Binds one map's row. bindNum is the number of markers ahead of this row, not the first marker's
// number: with bindNum 10 the row takes parameters 11 to 20. ODBC keeps the addresses and reads
// the values at execution, so multiMap and updateTs must stay alive and in place until then.
ZQRC BusinessView::BindMapParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, Map* inputMap, const char* newid,
                                    std::int32_t bindNum, MultiMap_t* multiMap, SQL_TIMESTAMP_STRUCT& updateTs) {
    MultiMap_t& m = *multiMap;
    std::snprintf(m.newId, sizeof m.newId, "%s", newid);
    m.updatedBy = WideParameter(updateId);
    m.name = WideParameter(inputMap->getName());
    m.shortDescription = WideParameter(inputMap->getShortDescription());
    m.typeOfMap = WideParameter(Map::typeOfMapToString(inputMap->getTypeOfMap()));
    m.seqNo = inputMap->getSeqNo();
    m.bvName = WideParameter(getName());  // the step that runs this, whatever the map says
    m.transName = WideParameter(inputMap->getTransName());
    m.iAttrCRELName = WideParameter(inputMap->getIAttrCRELName());
    const unsigned n = static_cast<unsigned>(bindNum);
    ZQRC rc = qmd::bindChars(cursor, n + 1, m.newId, DIRId::kLength);
    if (rc == 0) rc = m.updatedBy.bind(cursor, n + 2, SQL_CHAR, kUpdatedByLength);
    if (rc == 0)
        rc = cursor.bindParameter(n + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &updateTs,
                                  0, nullptr);
    if (rc == 0) rc = m.name.bind(cursor, n + 4, SQL_VARCHAR, kNameLength);
    if (rc == 0) rc = m.shortDescription.bind(cursor, n + 5, SQL_VARCHAR, kShortDescriptionLength);
    if (rc == 0) rc = m.typeOfMap.bind(cursor, n + 6, SQL_VARCHAR, kTypeLength);
    if (rc == 0)
        rc = cursor.bindParameter(n + 7, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m.seqNo, 0, nullptr);
    if (rc == 0) rc = m.bvName.bind(cursor, n + 8, SQL_VARCHAR, kNameLength);
    if (rc == 0) rc = m.transName.bind(cursor, n + 9, SQL_VARCHAR, kNameLength);
    if (rc == 0) rc = m.iAttrCRELName.bind(cursor, n + 10, SQL_VARCHAR, kCorrelationLength);
    if (rc != 0) rc.AddComment("BusinessView::BindMapParameter");
    return rc;
}

// Needs at least as many ids as maps, and no null map: ids[i] belongs to maps[i], and neither is
// checked here.
ZQRC BusinessView::insertMapRows(ZQLIST<Map*>& maps, const std::vector<DIRId>& ids, const ZQSTRING& updateId,
                                 SQL_TIMESTAMP_STRUCT& updateTs, std::size_t rowsPerStatement) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    if (ZQRC rc = qmd::controlTable(c, "map", table); rc != 0) return rc;
    std::vector<MultiMap_t> rows(maps.entries());  // bound in place: never resized
    // The order of the column names is the order in which BindMapParameter binds its values;
    // change one and the values land in the wrong columns.
    return qmd::insertRows(
        c,
        "INSERT INTO " + table +
            " (rztid,updated_by,update_ts,name,short_description,typeofmap,seqno,bvname,transname,iAttrCRELName) "
            "VALUES",
        kMapColumns, maps.entries(),
        [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
            return BindMapParameter(s, updateId, maps[i], ids[i].getValue(), static_cast<std::int32_t>(first),
                                    &rows[i], updateTs);
        },
        rowsPerStatement);
}

// The Map objects are marked only after every row and link has been written, so a failed write
// leaves them unmarked.
ZQRC BusinessView::createMaps(ZQLIST<Map*>* mapList, ZQLIST<DIRId>* srcAList, ZQLIST<Attribute*>* tarAList) {
    std::vector<DIRId> ids;
    TimeStamp written;
    ZQRC rc = writeMaps(mapList, srcAList, tarAList, ids, written);
    if (rc == 0) markMapsCreated(mapList, ids, written);
    return rc;
}

// Pairs maps and ids by position and stops at the shorter of the two; a null list does nothing.
// The entries themselves must not be null, which writeMaps has checked.
void BusinessView::markMapsCreated(ZQLIST<Map*>* mapList, const std::vector<DIRId>& ids, const TimeStamp& written) {
    ZQSTRING updater;
    loggedOnUserId(updater);  // empty while nobody is logged on
    for (std::size_t i = 0; mapList && i < mapList->entries() && i < ids.size(); ++i)
        (*mapList)[i]->markCreated(ids[i], getName(), updater, written);
}

// On success ids holds the new id of each map in list order, and written the time stored in the
// rows; markMapsCreated needs both.
ZQRC BusinessView::writeMaps(ZQLIST<Map*>* mapList, ZQLIST<DIRId>* srcAList, ZQLIST<Attribute*>* tarAList,
                             std::vector<DIRId>& ids, TimeStamp& written) {
    constexpr const char* kMethod = "BusinessView::createMaps";
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, getName()});
    const std::size_t count = mapList ? mapList->entries() : 0;
    const std::size_t columns = tarAList ? tarAList->entries() : 0;
    // Null entries are refused before the savepoint starts, because the later steps use the
    // pointers without a test.
    for (std::size_t i = 0; i < count; ++i)
        if (!(*mapList)[i]) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "Map"});
    for (std::size_t i = 0; i < columns; ++i)
        if (!(*tarAList)[i]) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "Attribute"});

    ZQOdbcConnect& c = qmd::controlConnection();
    const bvbulk::RowStamp stamp;
    // A copy that can be changed, since stamp is const and parameter binding takes a non-const
    // address.
    SQL_TIMESTAMP_STRUCT updateTs = stamp.odbc;
    written = stamp.time;
    Savepoint unit(c);
    ZQRC rc = unit.start();
    // One block of the allocator: ids that no other writer draws.
    if (rc == 0 && count != 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), count, ids);
    if (rc == 0 && count != 0) rc = insertMapRows(*mapList, ids, stamp.updatedBy, updateTs, kMapRowsPerInsert);
    if (rc == 0 && count != 0) rc = BVMapExpCreate(mapList, ids);
    if (rc == 0) rc = BVMapRelCreate();
    // The i-th map fills the i-th column; the k-th source column feeds the
    // k-th column-to-column map.
    std::vector<DIRId> columnIds, attributeMaps;
    for (std::size_t i = 0; i < columns; ++i) columnIds.push_back((*tarAList)[i]->getDIRId());
    // Keeps only the ids of column-to-column maps, in list order. For maps of type Attribute,
    // Literal, Attribute with ids 1, 2, 3 it holds 1 and 3, so the second source column feeds map
    // 3, while the target columns are still paired with all three ids.
    for (std::size_t i = 0; i < count; ++i)
        if ((*mapList)[i]->getTypeOfMap() == Map::AttributeMap) attributeMaps.push_back(ids[i]);
    if (rc == 0) rc = MapTarAttrRelCreate(columnIds, ids);
    if (rc == 0 && srcAList && srcAList->entries() != 0) rc = MapSrcAttrRelCreate(srcAList, attributeMaps);
    // Reached only when every step succeeded; until the release, leaving the function takes back
    // the rows already inserted.
    if (rc == 0) rc = unit.release();
    return rc;  // a failure: the savepoint's scope undid every row
}
