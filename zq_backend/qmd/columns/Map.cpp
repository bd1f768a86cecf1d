/*
 * Loads, copies and deletes a single column map and translates its kind between the enum and the
 * stored text. A read binds a MapCols buffer through addTo, fetches into it by id and hands it to
 * populateProxy, which overwrites the row's fields and marks the map stored. The flag isvalid
 * carries that state. Deletion works on a temporary map and takes the row last, after the texts
 * and, when asked, the relations.
 */
#include "Map.h"

#include <sqlext.h>

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "mapcolumns.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<Map>(DIRBase::MapType);

constexpr const char* kModule = "QMDPMAP";

// Indexed by the MAPTYPEN value, so the order must follow the enum: Literal is 1 and gives
// "Literal". Rows hold these texts, so a changed spelling would make existing rows load as None.
constexpr const char* kTypeTexts[] = {"Token", "Literal", "Attribute", "None"};

ZQSTRING mapTable() { return ZQConfiguration::getPrefix() + ".MAP"; }

}  // namespace

ZQSTRING Map::typeOfMapToString(MAPTYPEN kind) {
    // The range test guards the array index: a value below 0 or above 3 yields "None" too.
    return kind >= Token && kind < None ? kTypeTexts[kind] : kTypeTexts[None];
}

Map::MAPTYPEN Map::typeOfMapFromString(const ZQSTRING& text) {
    // The loop ends before None because that is the fallback anyway; "literal" in lower case
    // matches nothing and gives None as well.
    for (int i = Token; i < None; ++i)
        if (text == ZQSTRING(kTypeTexts[i])) return static_cast<MAPTYPEN>(i);
    return None;
}

ZQRC MapCols::addTo(DIRSelect& select) {
    (void)select.addCol("typeOfMap", typeText);  // recording a column cannot fail
    (void)select.addCol("BVName", stepName);
    // The select keeps the addresses of these values and indicators, so the MapCols object must
    // outlive the fetch.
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
    --instCounter[type];
}

// The object part is that of a new map; the relations are the copy's own.
Map::Map(const Map& other) : Map() { copyValues(other); }

Map& Map::operator=(const Map& other) {
    // Self-assignment is skipped, so the expression is never assigned from itself.
    if (this != &other) copyValues(other);
    return *this;
}

void Map::copyValues(const Map& other) {
    typeOfMap = other.typeOfMap;
    isvalid = other.isvalid;
    seqNo = other.seqNo;
    attr1Flags = other.attr1Flags;
    attr2Flags = other.attr2Flags;
    BVName = other.BVName;
    expression = other.expression;  // text with its loaded and changed state
    // Set after the assignment, so that the text belongs to this map whatever owner the source
    // had.
    expression.setOwner(this);
}

// A NULL column gives its member the value of a new map.
void Map::populateProxy(const MapCols& cols) {
    typeOfMap = cols.typeText.isNull() ? None : typeOfMapFromString(cols.typeText.value());
    BVName = cols.stepName.value();
    seqNo = cols.seq.isNull() ? 0 : cols.seq.value;
    // The column is fetched as a signed integer; the cast brings back flags with the top bit set,
    // so -1 becomes 4294967295.
    attr1Flags = cols.flags1.isNull() ? 0 : static_cast<std::uint32_t>(cols.flags1.value);
    attr2Flags = cols.flags2.isNull() ? 0 : static_cast<std::uint32_t>(cols.flags2.value);
    transName = cols.trans.value();
    iAttrCRELName = cols.crel.value();
    isvalid = 1;
    longDescription.unload();
    // Both long texts are dropped, so the next use reads those of the row just loaded.
    expression.unload();
}

ZQRC Map::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "Map::retrieveId";
    // A failed read leaves the map not stored, with its earlier field values still in place.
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
    Map doomed;
    if (destroyRel != 0) {
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.destroyRelations(ID);
        // Only this branch removes the expression; a call with destroyRel 0 leaves it and the
        // relation rows behind.
        if (rc == 0) rc = doomed.expression.removeDB();
        if (rc != 0) return rc.AddComment(kMethod);
    }
    // The long description goes with the row: a map stored later under the
    // same id must not inherit it.
    doomed.id = ID;
    // With destroyRel 0 nothing was loaded, so the id assigned just above is what identifies the
    // map here.
    if (ZQRC rc = doomed.longDescription.removeDB(); rc != 0) return rc.AddComment(kMethod);
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLDeleteId(mapTable(), ID, statement);
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}
