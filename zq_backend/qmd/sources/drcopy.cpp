// Copies of a table definition: the settings alone under a new name (copy),
// or stored with its columns and keys into another source or target
// (deepCopy, deepCopy2) as one unit of work. The new columns take their ids
// from the control database's allocator, in the order of the source
// columns' sequence numbers and ids, and every value is bound.
#include <sqlext.h>

#include <memory>
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "drlistquery.h"
#include "drmodule.h"
#include "loggedonuser.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "relationrows.h"

namespace {

constexpr const char* kCopy = "DataResource::copy";
constexpr const char* kDeepCopy = "DataResource::deepCopy";
// The widths given when the updater and the target name are bound in CopyAttributes.
constexpr SQLULEN kUpdatedByLength = 128;
constexpr SQLULEN kIRNameLength = 80;

// The ids of the table's columns by sequence number, then id.
ZQRC columnIds(ZQOdbcConnect& c, const ZQSTRING& attribute, const DIRId& table, std::vector<DIRId>& ids) {
    // Rows arrive one at a time through the bound buffer, which has one byte more than an id for
    // the terminating zero. A table without columns leaves ids empty and is no failure. The order
    // matters to CopyAttributes, which pairs old and new ids by position.
    qmd::Statement s(c);
    char id[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    ZQRC rc = s.prepare("SELECT a.rztid FROM " + attribute + " a WHERE a.rztid IN (SELECT target_rztid FROM " +
                        drlist::relationship() +
                        " WHERE relation_name = 'DR_TO_Attr_Rel' AND source_rztid = ?) ORDER BY a.seqno, a.rztid" +
                        c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(s, 1, table.getValue(), DIRId::kLength);
    if (rc == 0) rc = s.bindCol(1, SQL_C_CHAR, id, sizeof id, &indicator);
    if (rc != 0) return rc;
    while (s.fetch(rc) == 1) ids.emplace_back(ZQSTRING(id));
    return rc;
}

// A list of new key maps, freed with it.
struct KeyMaps {
    // The list holds bare pointers, so this vector must live until createKeyMaps has returned.
    // Growing the vector moves only the unique_ptrs, and the pointers already in the list stay
    // good.
    std::vector<std::unique_ptr<KeyMap>> owned;
    ZQLIST<KeyMap*> list;
    ZQRC add(std::int32_t orderNo) {
        owned.push_back(std::make_unique<KeyMap>());
        list.append(owned.back().get());
        return owned.back()->setOrderNo(orderNo);
    }
};

// The id of the new table's column that has the name of the old column.
ZQRC columnOfCopy(Attribute* old, const ZQSTRING& irname, const ZQSTRING& drname, ZQLIST<DIRId>& ids) {
    // The lookup goes by name because the copied columns have new ids and nothing records which
    // old column each came from. It therefore works only after CopyAttributes has stored the new
    // columns. Ids are appended in call order, so the id at a position belongs to the key map
    // added at the same position.
    if (!old) return qmd::failure(qmd::kNullObject, kDRModule, kDeepCopy, {kDRClass, "Attribute"});
    Attribute copied;
    ZQRC rc = copied.retrieve(irname, drname, old->getName());
    if (rc == 0) ids.append(copied.getDIRId());
    return rc;
}

}  // namespace

ZQRC DataResource::copySettings(DataResource* src, const ZQSTRING& schema, const ZQSTRING& table) {
    // Every stored setting but those that tell this definition's own state.
    const DRRecord own = row;
    row = src->row;
    row.created = own.created;
    row.lastColSeqNmCreate = own.lastColSeqNmCreate;
    row.lastColSeqNmAlter = own.lastColSeqNmAlter;
    row.tableCreated = own.tableCreated;
    row.highestStatus = own.highestStatus;
    row.captureSchema = own.captureSchema;
    row.archLevel = own.archLevel;
    row.decimalSymbol = own.decimalSymbol;
    // The names go back too, so the setters below start from this object's own names and not from
    // the source's.
    row.schemaName = own.schemaName;
    row.tableName = own.tableName;
    ZQRC rc = setSchemaName(schema);
    if (rc == 0) rc = setTableName(table);
    if (rc == 0) rc = setShortDescription(src->getShortDescription());
    if (rc != 0) return rc;
    // The long description and the two statements are held outside the row, so the row assignment
    // did not bring them. Each is read with its own rc and set here only when the read succeeded.
    const ZQSTRING description = src->getLongDescription(rc);
    if (rc != 0) return rc;
    setLongDescription(description);
    const ZQSTRING create = src->createStmt.getValue(rc);
    if (rc != 0) return rc;
    createStmt.setValue(create);
    const ZQSTRING alter = src->alterStmt.getValue(rc);
    if (rc == 0) alterStmt.setValue(alter);
    return rc;
}

ZQRC DataResource::copy(DataResource* src, ZQSTRING new_DRName) {
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kDRModule, kCopy, {kDRClass});
    // Without a dot the copy stays in the schema this object already has. The name is split at the
    // first dot only: "A.B.C" gives schema "A" and table "B.C".
    ZQSTRING schema = row.schemaName;
    ZQSTRING table = new_DRName;
    if (const std::size_t dot = new_DRName.find(u'.'); dot != ZQSTRING::npos) {
        schema = ZQSTRING(new_DRName.substr(0, dot));
        table = ZQSTRING(new_DRName.substr(dot + 1));
    }
    ZQRC rc;
    // Reached with an empty schema for a name such as ".T", or when this object has no schema of
    // its own; the configured prefix then stands in.
    if (schema.empty()) schema = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc == 0) rc = copySettings(src, schema, table);
    if (rc != 0) return rc;
    // The bytes are asked for only once their length was read, and both are handed on together
    // after the settings are in place.
    const long length = src->getSAPParamLength(rc);
    const unsigned char* bytes = rc == 0 ? src->getSAPParam(rc) : nullptr;
    if (rc != 0) return rc.AddComment("DataResource::Copy");
    return setSAPParam(length, bytes);
}

ZQRC DataResource::copy(DataResource* src, ZQSTRING new_largeSchemaName, ZQSTRING new_largeTableName) {
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kDRModule, kCopy, {kDRClass});
    // The names are taken as given: a dot in the table name does not split it, and an empty schema
    // is not replaced by the configured prefix.
    return copySettings(src, new_largeSchemaName, new_largeTableName);
}

ZQRC DataResource::deepCopy(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR) {
    // With nullopt the copy keeps the create-table setting that copySettings took from the source,
    // while deepCopy2 overrides it.
    return copyStored(src, newDRName, newIR, std::nullopt);
}

ZQRC DataResource::deepCopy2(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR,
                             int newCreateTarTab) {
    return copyStored(src, newDRName, newIR, newCreateTarTab);
}

// Both deep copies end here. The settings are copied in memory first, and the database is written
// only inside the savepoint, so a failure in the first part leaves nothing to roll back.
ZQRC DataResource::copyStored(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR,
                              std::optional<int> createTarTab) {
    if (!src || newDRName.empty() || !newIR) return qmd::failure(qmd::kNoCopySource, kDRModule, kDeepCopy);
    // The columns and keys are read from the database through the source's id, so a source that
    // exists only in memory cannot be copied deeply.
    if (!src->stored) return qmd::failure(qmd::kCopySourceNotStored, kDRModule, kDeepCopy);
    // A file's name keeps its dots.
    ZQRC rc = newIR->getDbType() == IR_DBTYPE_FLATFILE ? copy(src, ZQSTRING(), newDRName) : copy(src, newDRName);
    if (rc != 0) return rc.AddComment(kDeepCopy);
    // Set before createDataResource, so that the value is already in this object when it is
    // stored.
    if (createTarTab) rc = setCreateTarTab(*createTarTab);
    if (rc != 0) return rc;

    Savepoint unit(qmd::controlConnection());
    rc = unit.start();
    // The table comes first: the columns and keys that follow are linked to this object's id.
    if (rc == 0) rc = newIR->createDataResource(this);
    if (rc == 0) rc = copyDependants(src);
    if (rc == 0) rc = unit.release();
    if (rc == 0) return rc;
    (void)unit.rollback();  // the failure reported is the one that stopped the copy
    stored = 0;             // nothing of the copy stays
    return rc;
}

// Runs inside the savepoint of copyStored and stops at the first failure. Columns must precede the
// keys, since the key pairs find their new columns by name in the copied table.
ZQRC DataResource::copyDependants(DataResource* src) {
    ZQRC rc;
    RelationCollection<Attribute>* columns = src->getAttributeList(rc);
    const std::size_t count = rc == 0 && columns ? columns->entries(rc) : 0;
    if (rc != 0) return rc;
    const ZQSTRING irname = getIRName();
    const ZQSTRING qualified = getName();
    // A local copy, because CopyAttributes takes its ids by non-const reference.
    DIRId from = src->getDIRId();
    if (count > 0) rc = CopyAttributes(irname, row.schemaName, row.tableName, from, id);
    if (rc == 0 && src->primaryKeyRel->getFirst(rc) && rc == 0) rc = copyPrimaryKeys(src, this, irname, qualified);
    if (rc == 0 && src->foreignKeyList->entries(rc) > 0 && rc == 0)
        rc = copyForeignKeys(src, this, irname, qualified);
    return rc;
}

ZQRC DataResource::CopyAttributes(const ZQSTRING& irname, const ZQSTRING& newschemaname,
                                  const ZQSTRING& newtablename, DIRId& srcdrid, DIRId& trgdrid) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING attribute;
    std::vector<DIRId> oldIds, newIds;
    ZQRC rc = qmd::controlTable(c, "attribute", attribute);
    if (rc == 0) rc = columnIds(c, attribute, srcdrid, oldIds);
    // A source without columns ends here with success, before any id is allocated.
    if (rc != 0 || oldIds.empty()) return rc;
    // One request covers all columns. The loop below relies on newIds having an entry for each old
    // id, at the same index.
    rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), oldIds.size(), newIds);
    if (rc != 0) return rc;

    // Each column's row again, with the new id, updater, time, owner and
    // names, and without the old table's short name.
    const SqlDialect& d = c.dialect();
    // The same text serves as insert list and select list, so a column added here is carried over
    // on both sides and the positions cannot drift apart.
    const ZQSTRING kept = d.columnList({"name", "nativeDataType", "ODBCDataType", "scale", "short_description",
                                        "precDigits", "isText", "isNull", "offset", "segLevel", "elmntName",
                                        "uomType", "uomValue", "seqNo", "transName", "largename", "ordinalNo",
                                        "col_type", "isEditionCol", "colLength"});
    qmd::Statement insert(c);
    // Markers 1 to 6 fill rztid, updated_by, update_ts, irname, largedrschemaname and
    // largedrtablename; the literal '' between the fourth and fifth is drname. Marker 7 is the old
    // id in the WHERE clause. Adding a column before kept shifts the bindings below.
    rc = insert.prepare("INSERT INTO " + attribute + " (" +
                        d.columnList({"rztid", "updated_by", "update_ts", "irname", "drname", "largedrschemaname",
                                      "largedrtablename"}) +
                        ", " + kept + ") SELECT ?, ?, ?, ?, '', ?, ?, " + kept + " FROM " + attribute +
                        " WHERE rztid = ?");
    ZQSTRING user;
    loggedOnUserId(user);  // empty while nobody is logged on
    // The statement is executed many times with these values, so they are declared outside the
    // loop and must outlive it.
    WideParameter updatedBy(user), owner(irname), schema(newschemaname), table(newtablename);
    SQL_TIMESTAMP_STRUCT now{};
    TimeStamp().toOdbc(now);  // one update time for every row
    DIRId newId, oldId;       // bound: each row sets them
    // The address of the id's text is bound once, and execute reads what stands there at that
    // moment. The assignments in the loop must therefore write into these same two objects.
    if (rc == 0) rc = qmd::bindChars(insert, 1, newId.getValue(), DIRId::kLength);
    if (rc == 0) rc = updatedBy.bind(insert, 2, SQL_CHAR, kUpdatedByLength);
    // 19 is the length of "yyyy-mm-dd hh:mm:ss", and 0 means no fractional digits.
    if (rc == 0)
        rc = insert.bindParameter(3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &now, 0,
                                  nullptr);
    if (rc == 0) rc = owner.bind(insert, 4, SQL_VARCHAR, kIRNameLength);
    if (rc == 0) rc = schema.bind(insert, 5, SQL_VARCHAR, maxSchemaNameLength);
    if (rc == 0) rc = table.bind(insert, 6, SQL_VARCHAR, maxTableNameLength);
    if (rc == 0) rc = qmd::bindChars(insert, 7, oldId.getValue(), DIRId::kLength);
    std::vector<RELACols_t> links;
    // For three columns the insert runs three times and three links are collected. A link added
    // after a failed insert does no harm, since the relation rows are written only when rc is
    // still 0.
    for (std::size_t i = 0; rc == 0 && i < oldIds.size(); ++i) {
        newId = newIds[i];
        oldId = oldIds[i];
        rc = insert.execute();
        links.emplace_back("DR_TO_Attr_Rel", trgdrid, newIds[i]);
    }
    if (rc == 0) rc = qmd::insertRelationRows(c, links);
    if (rc == 0) attributeList->unload();  // its rows are new
    return rc;
}

ZQRC DataResource::copyPrimaryKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                                   const ZQSTRING& newdrname) {
    ZQRC rc;
    PrimaryKey* old = srcres->primaryKeyRel->getFirst(rc);
    // A source without a primary key is no failure.
    if (rc != 0 || !old) return rc;
    PrimaryKey key;
    rc = key.setName(old->getName());
    // The key is stored before its pairs, which createKeyMaps then adds to it.
    if (rc == 0) rc = tarres->createPrimaryKey(&key);
    if (rc != 0) return rc;
    KeyMaps maps;
    ZQLIST<DIRId> columns;
    KeyMap pair;
    // The walk ends by a failing rc, normally kNotFound. Failures inside the body return at once,
    // so they cannot be overwritten by listNext.
    for (rc = pair.listFirstByRef(old); rc == 0; rc = pair.listNext()) {
        rc = maps.add(pair.getOrderNo());
        Attribute* column = rc == 0 ? pair.getPrimaryKeyAttribute(rc) : nullptr;
        if (rc == 0) rc = columnOfCopy(column, newirname, newdrname, columns);
        if (rc != 0) return rc;
    }
    if (rc != qmd::kNotFound) return rc;
    // A key without column pairs stays as created, and createKeyMaps is not called with empty
    // lists.
    return maps.list.entries() == 0 ? ZQRC() : key.createKeyMaps(&maps.list, &columns);
}

ZQRC DataResource::copyForeignKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                                   const ZQSTRING& newdrname, bool pairsRequired) {
    // This object is the cursor over the source's foreign keys, so each copy is built in a
    // separate ForeignKey.
    ForeignKey old;
    DIRId table = srcres->getDIRId();
    ZQRC rc;
    for (rc = old.listFirstByDR(table); rc == 0; rc = old.listNext()) {
        ForeignKey key;
        rc = key.setName(old.getName());
        // The copy refers to the parent key of the key it copies.
        PrimaryKey* parent = rc == 0 ? old.getPrimaryKey(rc) : nullptr;
        if (rc == 0) rc = tarres->createForeignKey(&key, parent);
        if (rc != 0) return rc;
        KeyMaps maps;
        // Three lists run in parallel with the key maps: entry i of each belongs to pair i. The
        // parent columns keep their old ids, because the parent table is not copied; only the
        // table's own columns are looked up in the copy.
        ZQLIST<DIRId> parentColumns, columns;
        KeyMap pair;
        for (rc = pair.listFirstByRef(&old); rc == 0; rc = pair.listNext()) {
            rc = maps.add(pair.getOrderNo());
            Attribute* parentColumn = rc == 0 ? pair.getPrimaryKeyAttribute(rc) : nullptr;
            if (rc == 0 && !parentColumn)
                rc = qmd::failure(qmd::kNullObject, kDRModule, kDeepCopy, {kDRClass, "Attribute"});
            if (rc == 0) parentColumns.append(parentColumn->getDIRId());
            Attribute* column = rc == 0 ? pair.getForeignKeyAttribute(rc) : nullptr;
            if (rc == 0) rc = columnOfCopy(column, newirname, newdrname, columns);
            if (rc != 0) return rc;
        }
        if (rc != qmd::kNotFound) return rc;
        // With pairsRequired, createKeyMaps is called even for a key without pairs and its result
        // decides; otherwise such a key is kept without them.
        if (pairsRequired || maps.list.entries() > 0) rc = key.createKeyMaps(&maps.list, &parentColumns, &columns);
        if (rc != 0) return rc;
    }
    // Running out of keys is the normal end, also when the source had none.
    return rc == qmd::kNotFound ? ZQRC() : rc;
}
