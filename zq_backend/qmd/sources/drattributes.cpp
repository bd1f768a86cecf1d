// The columns of a stored table: added one at a time or in bulk (with the
// relation rows tying them to the table), read by name, given in sequence
// order, counted and deleted; and the rule that moves the ALTER counter
// when columns are added to a target that already exists in test or
// production.
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "DataTypeConversion.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "drmodule.h"
#include "loggedonuser.h"
#include "multirowinsert.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "RelationCollectionBase.h"

namespace {

constexpr unsigned kColumnMarkers = 27;
constexpr std::size_t kRowsPerInsert = 4;
constexpr SQLULEN kUpdatedByLength = 128;

// The ODBC type of a column of an owner of that sub-kind: record files and
// hierarchical databases keep binary character data as graphic types.
ZQRC setOdbcType(Attribute& column, const sdbType& subtype) {
    ZQSTRING odbc = DataTypeConversion::convertToODBC(column.getNativeDataType(), subtype);
    const bool graphicOwner = subtype == IR_SDBTYPE_QORB || subtype == IR_SDBTYPE_YKW;
    if (graphicOwner && column.getIsText() == 0) {
        static const std::pair<const char*, const char*> kGraphic[] = {
            {"CHAR", "GRAPHIC"}, {"VARCHAR", "VARGRAPHIC"}, {"LONG VARCHAR", "LONG VARGRAPHIC"}};
        for (const auto& [from, to] : kGraphic) {
            if (odbc != ZQSTRING(from)) continue;
            odbc = to;
            if (ZQRC rc = column.setIsText(1); rc != 0) return rc;
            break;
        }
    }
    return column.setODBCDataType(odbc);
}

// Runs sql with the table's id bound as parameter 1.
ZQRC runWithId(ZQOdbcConnect& c, const ZQSTRING& sql, const DIRId& id) {
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

}  // namespace

// The bound values of one column row of the bulk insert, in one of the
// statement's row places; alive, and never moved, until the statement has
// run. Each row of a later group takes the same place again, its texts in
// the same buffers while they fit, so that the statement's bindings hold
// and only the values change.
struct MultiAttr_t {
    char newId[DIRId::kLength + 1] = {};
    WideParameter name, shortDescription, drName, nativeDataType, odbcDataType, elmntName, transName, largeName,
        colType;
    SQLINTEGER scale = 0, precDigits = 0, isText = 0, isNull = 0, offset = 0, segLevel = 0, uomType = 0,
               uomValue = 0, seqNo = 0, ordinalNo = 0, isEditionCol = 0, colLength = 0;
};

// The values every row of one bulk insert holds alike, converted once and
// bound from one place for all of them.
struct MultiAttrShared_t {
    WideParameter updatedBy, irName, schemaName, tableName;
    SQL_TIMESTAMP_STRUCT updateTs{};
};

namespace {

// The row's parameter positions (1 to 27) of its own texts and integers;
// the id (1), the shared texts and the update time (3) apart. A failure of
// a position marked quiet is returned without a comment. A text is bound
// with its column's width in characters, or its own length where that is
// longer.
struct TextParameter {
    unsigned position;
    WideParameter MultiAttr_t::*field;
    bool quiet;
    SQLULEN width;
};
struct IntegerParameter {
    unsigned position;
    SQLINTEGER MultiAttr_t::*field;
};
constexpr TextParameter kTexts[] = {
    {4, &MultiAttr_t::name, true, 80},          {5, &MultiAttr_t::shortDescription, true, 254},
    {7, &MultiAttr_t::drName, false, 80},       {8, &MultiAttr_t::nativeDataType, false, 40},
    {9, &MultiAttr_t::odbcDataType, false, 40}, {16, &MultiAttr_t::elmntName, false, 8},
    {20, &MultiAttr_t::transName, true, 80},    {23, &MultiAttr_t::largeName, false, 128},
    {25, &MultiAttr_t::colType, true, 1},
};
struct SharedTextParameter {
    unsigned position;
    WideParameter MultiAttrShared_t::*field;
};
constexpr SharedTextParameter kSharedTexts[] = {
    {6, &MultiAttrShared_t::irName},
    {21, &MultiAttrShared_t::schemaName},
    {22, &MultiAttrShared_t::tableName},
};
constexpr IntegerParameter kIntegers[] = {
    {10, &MultiAttr_t::scale},    {11, &MultiAttr_t::precDigits}, {12, &MultiAttr_t::isText},
    {13, &MultiAttr_t::isNull},   {14, &MultiAttr_t::offset},     {15, &MultiAttr_t::segLevel},
    {17, &MultiAttr_t::uomType},  {18, &MultiAttr_t::uomValue},   {19, &MultiAttr_t::seqNo},
    {24, &MultiAttr_t::ordinalNo}, {26, &MultiAttr_t::isEditionCol}, {27, &MultiAttr_t::colLength},
};

}  // namespace

InformationResource* DataResource::storedOwner(const char* method, ZQRC& rc) {
    rc = ZQRC();
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kDRModule, method, {kDRClass, row.tableName});
        return nullptr;
    }
    InformationResource* owner = informationResourceRel->getFirst(rc);
    if (rc == 0 && !owner) rc = qmd::failure(qmd::kNotStored, kDRModule, method, {kDRClass, row.tableName});
    return rc == 0 ? owner : nullptr;
}

ZQRC DataResource::createAttribute(Attribute* new_Attr, int byPassODBC) {
    constexpr const char* kMethod = "DataResource::createAttribute";
    ZQRC rc;
    InformationResource* owner = storedOwner(kMethod, rc);
    if (!owner) return rc;
    if (!new_Attr) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "Attribute"});
    const sdbType subtype =
        owner->getSubdbType() == IR_SDBTYPE_WEB ? owner->getRealDBType() : owner->getSubdbType();
    rc = new_Attr->setIRName(row.irName);
    if (rc == 0) rc = new_Attr->setLargeDRSchemaName(row.schemaName);
    if (rc == 0) rc = new_Attr->setLargeDRTableName(row.tableName);
    if (rc == 0) rc = new_Attr->create(owner->getDbType(), subtype, owner->getisWarehouse(), 1, byPassODBC);
    if (rc == 0) rc = attributeList->addDB(new_Attr, 0);
    if (rc != 0) return rc.AddComment(kMethod);
    return incrementLastColSeqNmAlter(1);
}

ZQRC DataResource::BindAttrParameter(ZQOdbcCursor& cursor, MultiAttrShared_t& shared, Attribute& inputAttr,
                                     const char* newid, unsigned bindNum, MultiAttr_t& m) {
    std::snprintf(m.newId, sizeof m.newId, "%s", newid);
    m.shortDescription.assign(inputAttr.getShortDescription());
    m.nativeDataType.assign(inputAttr.getNativeDataType());
    m.odbcDataType.assign(inputAttr.getODBCDataType());
    m.elmntName.assign(inputAttr.getElmntName());
    m.transName.assign(inputAttr.getTransName());
    m.largeName.assign(inputAttr.getName());
    m.colType.assign(inputAttr.getColType());
    m.scale = inputAttr.getScale();
    m.precDigits = inputAttr.getPrecDigits();
    m.isText = inputAttr.getIsText();
    m.isNull = inputAttr.getIsNull();
    m.offset = inputAttr.getOffset();
    m.segLevel = inputAttr.getSegLevel();
    m.uomType = inputAttr.getUomType();
    m.uomValue = inputAttr.getUomValue();
    m.seqNo = inputAttr.getSeqNo();
    m.ordinalNo = inputAttr.getOrdinalNo();
    m.isEditionCol = inputAttr.getIsEditionCol();
    m.colLength = inputAttr.getColLength();

    ZQRC rc = qmd::bindChars(cursor, bindNum + 1, m.newId, DIRId::kLength);
    if (rc == 0) rc = shared.updatedBy.bind(cursor, bindNum + 2, SQL_CHAR, kUpdatedByLength);
    if (rc == 0)
        rc = cursor.bindParameter(bindNum + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                  &shared.updateTs, 0, nullptr);
    if (rc != 0) return rc;
    for (const SharedTextParameter& t : kSharedTexts) {
        rc = (shared.*t.field).bind(cursor, bindNum + t.position, SQL_VARCHAR);
        if (rc != 0) return rc.AddComment("Attribute::create");
    }
    for (const TextParameter& t : kTexts) {
        WideParameter& text = m.*t.field;
        rc = text.bind(cursor, bindNum + t.position, SQL_VARCHAR,
                       std::max<SQLULEN>(t.width, static_cast<SQLULEN>(text.length()) / sizeof(char16_t)));
        if (rc != 0) return t.quiet ? rc : rc.AddComment("Attribute::create");
    }
    for (const IntegerParameter& n : kIntegers) {
        rc = cursor.bindParameter(bindNum + n.position, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &(m.*n.field), 0, nullptr);
        if (rc != 0) return rc.AddComment("Attribute::create");
    }
    return rc;
}

ZQRC DataResource::createAttributes(ZQLIST<Attribute*>* attList) {
    constexpr const char* kMethod = "DataResource::createAttributes";
    ZQRC rc;
    InformationResource* owner = storedOwner(kMethod, rc);
    if (!owner) return rc;
    const std::size_t count = attList ? attList->entries() : 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!(*attList)[i]) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "Attribute"});
    const sdbType ownSubtype = owner->getSubdbType();
    if (owner->getisWarehouse() != 0 && ownSubtype != IR_SDBTYPE_FFLOCAL && ownSubtype != IR_SDBTYPE_FFREMOTE) {
        const std::uint32_t limit = InformationResource::getTrgAttrNameLenMax(ownSubtype, rc);
        if (rc != 0) return rc;
        for (std::size_t i = 0; i < count; ++i)
            if ((*attList)[i]->getName().size() > limit)
                return qmd::failure(qmd::kTableNameTooLong, kDRModule, kMethod,
                                    {"column", row.tableName, ZQSTRING::number(limit)});
    }
    const sdbType subtype = ownSubtype == IR_SDBTYPE_WEB ? owner->getRealDBType() : ownSubtype;
    for (std::size_t i = 0; i < count; ++i)
        if (rc = setOdbcType(*(*attList)[i], subtype); rc != 0) return rc;

    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING columns, relationship, updateId;
    rc = qmd::controlTable(c, "attribute", columns);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc != 0) return rc.AddComment(kMethod);
    loggedOnUserId(updateId);  // empty while nobody is logged on
    MultiAttrShared_t shared{WideParameter(updateId), WideParameter(row.irName), WideParameter(row.schemaName),
                             WideParameter(row.tableName)};
    TimeStamp().toOdbc(shared.updateTs);  // one update time for every row

    // All rows and their relation rows, or none: the ids come as one block
    // of the control database's allocator, which no other writer draws.
    Savepoint unit(c);
    std::vector<DIRId> ids;
    // One place for each row of a statement, bound in place: never resized.
    std::vector<MultiAttr_t> rows(std::min(count, kRowsPerInsert));
    rc = unit.start();
    if (rc == 0 && count != 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), count, ids);
    const SqlDialect& sql = c.dialect();
    const ZQSTRING head =
        "INSERT INTO " + columns + " (" +
        sql.columnList({"rztid", "updated_by", "update_ts", "name", "short_description", "irname", "drname",
                        "nativeDataType", "ODBCDataType", "scale", "precDigits", "isText", "isNull", "offset",
                        "segLevel", "elmntName", "uomType", "uomValue", "seqNo", "transName",
                        "largeDRSchemaName", "largeDRTableName", "largeName", "ordinalNo", "col_Type",
                        "isEditionCol", "colLength"}) +
        ") VALUES";
    if (rc == 0 && count != 0)
        rc = qmd::insertRows(
            c, head, kColumnMarkers, count,
            [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
                return BindAttrParameter(s, shared, *(*attList)[i], ids[i].getValue(), first,
                                         rows[first / kColumnMarkers]);
            },
            kRowsPerInsert);
    // Every column row of the table without its relation row gets one,
    // rows left by an earlier call included.
    if (rc == 0) {
        RelationCollectionBase::noteRowsChanged();
        qmd::Statement link(c);
        rc = link.prepare("INSERT INTO " + relationship +
                          " (relation_name, source_rztid, target_rztid) SELECT 'DR_TO_Attr_Rel', ?, atab.rztid FROM " +
                          columns +
                          " atab WHERE atab.irname = ? AND atab.largedrschemaname = ? AND atab.largedrtablename = ?"
                          " AND atab.rztid NOT IN (SELECT target_rztid FROM " +
                          relationship + " WHERE relation_name = 'DR_TO_Attr_Rel' AND source_rztid = ?)");
        WideParameter irName(row.irName), schema(row.schemaName), table(row.tableName);
        if (rc == 0) rc = qmd::bindChars(link, 1, id.getValue(), DIRId::kLength);
        if (rc == 0) rc = irName.bind(link, 2, SQL_VARCHAR, 80);
        if (rc == 0) rc = schema.bind(link, 3, SQL_VARCHAR, maxSchemaNameLength);
        if (rc == 0) rc = table.bind(link, 4, SQL_VARCHAR, maxTableNameLength);
        if (rc == 0) rc = qmd::bindChars(link, 5, id.getValue(), DIRId::kLength);
        if (rc == 0) rc = link.executeIgnoreNDF();
    }
    if (rc == 0) rc = unit.release();
    if (rc != 0) return rc.AddComment(kMethod);  // the savepoint's scope undid every row
    for (std::size_t i = 0; i < count; ++i) (*attList)[i]->markCreated(ids[i]);
    // The relation rows are new: the collection reads them on its next use.
    attributeList->unload();
    return incrementLastColSeqNmAlter(static_cast<std::uint32_t>(count));
}

ZQRC DataResource::incrementLastColSeqNmAlter(std::uint32_t numAttr) {
    // The highest state of the steps that write the table.
    int status = 0;
    ZQRC rc;
    for (BusinessView* step = businessViewOutputList->getFirst(rc); rc == 0 && step && status != BusinessView::Production;
         step = businessViewOutputList->getNext(rc))
        if (step->getStatus() == BusinessView::Production || step->getStatus() == BusinessView::Test)
            status = step->getStatus();
    if (DIRBase::isNotFound(rc)) rc = ZQRC();
    const bool existingTarget = status >= BusinessView::Test && row.createTarTab != 0 && row.tableCreated != 0;
    if (rc != 0 || !existingTarget || numAttr == 0) return rc;
    row.lastColSeqNmAlter += static_cast<std::int32_t>(numAttr);
    return update(1);
}

ZQRC DataResource::retrieveAttribute(const ZQSTRING& attr_name, Attribute* new_Attr) {
    constexpr const char* kMethod = "DataResource::retrieveAttribute";
    ZQRC rc;
    if (!storedOwner(kMethod, rc)) return rc;
    if (!new_Attr) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "Attribute"});
    rc = new_Attr->retrieve(row.irName, getName(), attr_name);
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQPSORTEDLIST<Attribute>* DataResource::getSortedAttributeList(ZQRC& rc) {
    sortedAttributeList->clear();
    rc = ZQRC();
    (void)attributeList->entries(rc);  // loads the collection
    if (rc != 0) {
        rc.AddComment("Dataresource::getSortedAttributeList");
        return sortedAttributeList.get();
    }
    for (Attribute* column = attributeList->getFirst(rc); rc == 0 && column; column = attributeList->getNext(rc))
        sortedAttributeList->insert(column);
    if (DIRBase::isNotFound(rc)) rc = ZQRC();
    return sortedAttributeList.get();
}

std::int32_t DataResource::getAttributeCount() {
    ZQRC dropped;  // a failed load is not reported: the count is what the collection holds
    return attributeList->entries(dropped);
}

ZQRC DataResource::destroyAttributes() {
    ZQRC rc;
    RelationCollection<Attribute>* columns = getAttributeList(rc);
    // The catalog history records each column; its first failure stops it,
    // and the rows go whatever it returned.
    for (Attribute* column = columns ? columns->getFirst(rc) : nullptr; rc == 0 && column;
         column = columns->getNext(rc)) {
        DIRId columnId = column->getDIRId();
        rc = column->bxwInsert(columnId, column, this);
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING attributes, relationship;
    rc = qmd::controlTable(c, "attribute", attributes);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    const ZQSTRING ofTable = " where relation_name='DR_TO_Attr_Rel' and source_rztid = ?";
    if (rc == 0)
        rc = runWithId(c, "DELETE FROM " + attributes + " where rztid in (select target_rztid from " + relationship +
                              ofTable + ")",
                       id);
    if (rc != 0) return rc.AddComment("Called from BusinessView::destroyAttributes");
    RelationCollectionBase::noteRowsChanged();
    return runWithId(c, "DELETE FROM " + relationship + ofTable, id);
}
