/*
 * Turns a step's sorted maps into typed column records. Maps are filtered by kind first, then the
 * attribute of the wanted side is fetched, and its types are converted under the metadata lock.
 */
#include "commandcolumns.h"

#include "Attribute.h"
#include "BusinessView.h"
#include "ControlWork.h"
#include "Map.h"
#include "ZQPSORTEDLIST.h"
#include "servercodes.h"

namespace {

// One token, one literal and one other map, each with its columns, give one record on the input
// side and two on the output side.
bool skipped(Map::MAPTYPEN kind, MapSide side) {
    return kind == Map::Token || (side == MapSide::Input && kind == Map::Literal);
}

}  // namespace

ZQRC typedColumnRecord(const Attribute& column, ZQAttributeData& record) {
    // Must be started before the first getter and held past the conversions. The commit's result
    // is returned, so a filled record can still come back as a failure.
    ControlWork lock(ControlWork::LockOnly);
    if (ZQRC rc = lock.start(); rc != 0) return rc;
    const ZQSTRING odbcType = column.getODBCDataType();
    record.SQLType = static_cast<int>(Attribute::convertToSQLSym(odbcType, column.getIsText()));
    record.CType = static_cast<int>(Attribute::convertToCSym(odbcType));
    record.Scale = column.getScale();
    record.PrecDigits = column.getPrecDigits();
    record.IsNull = column.getIsNull();
    return lock.commit();
}

ZQRC appendMapColumns(BusinessView& step, MapSide side, RWTValSlist<ZQAttributeData>& columns, int& failedMap) {
    failedMap = 0;
    ZQRC rc;
    ZQPSORTEDLIST<Map>* maps = step.sync_getSortedMapList(rc);
    // No list and no error means success with nothing appended.
    if (rc != 0 || !maps) return rc;
    for (std::size_t i = 0; i < maps->entries(); ++i) {
        Map& map = *(*maps)[i];
        if (skipped(map.getTypeOfMap(), side)) continue;
        const Attribute* column =
            side == MapSide::Input ? map.sync_getInputAttribute(rc) : map.sync_getOutputAttribute(rc);
        if (rc != 0 || (!column && side == MapSide::Output)) {
            failedMap = side == MapSide::Input ? srvcode::kInputColumnNotRead : srvcode::kOutputColumnNotRead;
            return rc;
        }
        if (!column) continue;
        ZQAttributeData record;
        // failedMap is still 0 here, so a caller cannot tell this failure from an unreadable map
        // list.
        if (rc = typedColumnRecord(*column, record); rc != 0) return rc;
        columns.append(record);
    }
    return rc;
}
