// The starting maps of a step whose target table has columns but which has
// no map: a literal map for each column that the step has to fill, all in
// one statement.
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "bvbulk.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "createtablecolumns.h"
#include "objectids.h"
#include "qmdfailure.h"

namespace {

// A column that the step fills with a map.
struct Filled {
    DIRId id;
    ZQSTRING name;
    ZQSTRING odbcType;
};

// The column's name as its CREATE TABLE definition names it: without one
// pair of enclosing double quotes, doubled quotes made single.
ZQSTRING definitionName(const ZQSTRING& name) {
    if (name.size() < 2 || name.front() != u'"' || name.back() != u'"') return name;
    std::u16string plain;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        plain.push_back(name[i]);
        if (name[i] == u'"' && i + 2 < name.size() && name[i + 1] == u'"') ++i;
    }
    return plain;
}

// Whether something other than a map gives the column its values: it takes
// the edition number, it is a row id, or the target's definition gives it a
// default or makes it an identity column ("GENERATED ... AS IDENTITY" too).
bool filledOtherwise(const Attribute& column, const std::vector<qmd::CreateTableColumn>& definitions) {
    if (column.getIsEditionCol() != 0 || column.getODBCDataType() == ZQSTRING("ROWID")) return true;
    const qmd::CreateTableColumn* own = qmd::findColumn(definitions, definitionName(column.getName()));
    return own && (qmd::definitionHas(*own, u"NOT NULL WITH DEFAULT") || qmd::definitionHas(*own, u"IDENTITY"));
}

}  // namespace

ZQRC BusinessView::createMapsTar(DataResource* targetDR) {
    constexpr const char* kMethod = "BusinessView::createMapsTar";
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, getName()});
    if (!targetDR) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "createMapsTar"});

    // The table's columns in sequence order, judged against the CREATE
    // statement of the step's own target (none: only the edition and row-id
    // columns are left out).
    std::vector<Filled> filled;
    std::vector<qmd::CreateTableColumn> definitions;
    bool definitionsRead = false;
    Attribute column;
    ZQRC rc;
    for (rc = column.listFirstDR(targetDR); rc == 0; rc = column.listNext()) {
        if (!definitionsRead) {
            ZQRC read;
            const ZQSTRING create = getCreateStmt(read);
            if (read != 0) return read;
            definitions = qmd::createTableColumns(create);
            definitionsRead = true;
        }
        if (!filledOtherwise(column, definitions))
            filled.push_back({column.getDIRId(), column.getName(), column.getODBCDataType()});
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    if (filled.empty()) return ZQRC();  // no column to map: no statement

    std::vector<std::unique_ptr<Map>> owned;
    ZQLIST<Map*> maps;
    std::vector<DIRId> columnIds;
    for (const Filled& f : filled) {
        auto map = std::make_unique<Map>();
        rc = map->setName(f.name);
        if (rc == 0) rc = map->setBVName(getName());
        if (rc == 0) rc = map->setTypeOfMap(Map::Literal);
        if (rc == 0) rc = map->setSeqNo(static_cast<int>(owned.size()) + 1);
        if (rc == 0) rc = map->setExpression(bvbulk::literalExpression(f.odbcType));
        if (rc != 0) return rc;
        maps.append(map.get());
        owned.push_back(std::move(map));
        columnIds.push_back(f.id);
    }

    ZQOdbcConnect& c = qmd::controlConnection();
    const bvbulk::RowStamp stamp;
    SQL_TIMESTAMP_STRUCT updateTs = stamp.odbc;
    Savepoint unit(c);
    std::vector<DIRId> ids;
    rc = unit.start();
    if (rc == 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), filled.size(), ids);
    // All map rows in one statement, as far as the back end's limit on
    // parameter markers lets.
    if (rc == 0) rc = insertMapRows(maps, ids, stamp.updatedBy, updateTs, SIZE_MAX);
    if (rc == 0) rc = BVMapExpCreate(&maps, ids);
    if (rc == 0) rc = BVMapRelCreate();
    if (rc == 0) rc = MapTarAttrRelCreate(columnIds, ids);
    if (rc == 0) rc = unit.release();
    return rc;  // a failure: the savepoint's scope undid every row
}
