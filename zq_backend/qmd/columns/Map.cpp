#include "Map.h"

#include <sqlext.h>

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "mapcolumns.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<Map>(DIRBase::MapType);

constexpr const char* kModule = "QMDPMAP";

Map::MAPTYPEN typeFromText(const ZQSTRING& text) {
    const char* const texts[] = {"Token", "Literal", "Attribute", "None"};
    for (int i = 0; i < 4; ++i)
        if (text == ZQSTRING(texts[i])) return static_cast<Map::MAPTYPEN>(i);
    return Map::None;
}

ZQSTRING mapTable() { return ZQConfiguration::getPrefix() + ".MAP"; }

}  // namespace

ZQRC MapCols::addTo(DIRSelect& select) {
    (void)select.addCol("typeOfMap", typeText);  // recording a column cannot fail
    (void)select.addCol("BVName", stepName);
    for (auto [column, n] : {std::pair{"seqNo", &seq}, {"ATTR1FLAGS", &flags1}, {"ATTR2FLAGS", &flags2}})
        (void)select.addCol(column, SQL_C_SLONG, &n->value, 0, &n->indicator);
    (void)select.addCol("transName", trans);
    (void)select.addCol("iAttrCRELName", crel);
    return ZQRC();
}

Map::Map() {
    (void)registered;
    type = MapType;
    longDescription.setName("MAPLDesc");
    expression.setName("MAPexpression");
    expression.setOwner(this);
    ++instCounter[type];
}

Map::~Map() {
    closeListing();
    --instCounter[type];
}

// A NULL column gives its member the value of a new map.
void Map::populateProxy(const MapCols& cols) {
    typeOfMap = cols.typeText.isNull() ? None : typeFromText(cols.typeText.value());
    BVName = cols.stepName.value();
    seqNo = cols.seq.isNull() ? 0 : cols.seq.value;
    attr1Flags = cols.flags1.isNull() ? 0 : static_cast<std::uint32_t>(cols.flags1.value);
    attr2Flags = cols.flags2.isNull() ? 0 : static_cast<std::uint32_t>(cols.flags2.value);
    transName = cols.trans.value();
    iAttrCRELName = cols.crel.value();
    isvalid = 1;
    longDescription.unload();
    expression.unload();
}

ZQRC Map::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "Map::retrieveId";
    isvalid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(mapTable(), "");
    MapCols cols;
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {"Map", ID.toString()});
    }
    populateProxy(cols);
    return rc;
}

ZQRC Map::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "Map::destroyId";
    if (destroyRel != 0) {
        Map doomed;
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc == 0) rc = doomed.expression.removeDB();
        if (rc != 0) return rc.AddComment(kMethod);
    }
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLDeleteId(mapTable(), ID, statement);
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

// --- listings ------------------------------------------------------------------------------

void Map::closeListing() {
    listCursor.reset();  // before the buffers it binds
    listCols.reset();
    listSelect.reset();
}

ZQRC Map::listFirstInputAttr(DIRId& inputAttrID) {
    constexpr const char* kMethod = "Map::listFirstInputAttr";
    closeListing();  // every listing starts from a fresh select
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    listCols = std::make_unique<MapCols>();
    listSelect = std::make_unique<DIRSelect>(
        ZQConfiguration::getPrefix() + ".Map",
        " where rztid in (select source_rztid from " + qmd::prefixedTable("relationship") +
            " where relation_name='Attr_TO_MapIn_Rel' and  target_rztid = ?)");
    ZQRC rc = listSelect->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                  inputAttrID.getValue(), DIRId::kLength, nullptr);
    if (rc == 0) rc = listCols->addTo(*listSelect);
    if (rc == 0) rc = SQLSelect(*listSelect, *listCursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;  // the listing stays open
    closeListing();
    return qmd::failure(qmd::kNotFound, kModule, kMethod, {"Map", inputAttrID.toString()});
}

ZQRC Map::listNext() {
    constexpr const char* kMethod = "Map::listNext";
    if (!listCursor) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    if (!listCols) return qmd::failure(qmd::kNoListCursorBuffer, kModule, kMethod);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kModule, kMethod);
    // The next map's related objects are read afresh.
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;
    closeListing();
    return qmd::failure(qmd::kNotFound, kModule, kMethod);
}
