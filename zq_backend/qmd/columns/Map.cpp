#include "Map.h"

#include <sqlext.h>

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<Map>(DIRBase::MapType);

constexpr const char* kModule = "QMDPMAP";

Map::MAPTYPEN typeFromText(const ZQSTRING& text) {
    const char* const texts[] = {"Token", "Literal", "Attribute", "None"};
    for (int i = 0; i < 4; ++i)
        if (text == ZQSTRING(texts[i])) return static_cast<Map::MAPTYPEN>(i);
    return Map::None;
}

// One integer result column with its indicator.
struct Number {
    SQLINTEGER value = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    bool isNull() const { return indicator == SQL_NULL_DATA; }
};

}  // namespace

Map::Map() {
    (void)registered;
    type = MapType;
    longDescription.setName("MAPLDesc");
    ++instCounter[type];
}

Map::~Map() { --instCounter[type]; }

ZQRC Map::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "Map::retrieveId";
    isvalid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(ZQConfiguration::getPrefix() + ".MAP", "");
    WideColumn typeText(10), stepName(80), trans(80), crel(128);
    Number seq, flags1, flags2;
    (void)select.addCol("typeOfMap", typeText);  // recording a column cannot fail
    (void)select.addCol("BVName", stepName);
    for (auto [column, n] : {std::pair{"seqNo", &seq}, {"ATTR1FLAGS", &flags1}, {"ATTR2FLAGS", &flags2}})
        (void)select.addCol(column, SQL_C_SLONG, &n->value, 0, &n->indicator);
    (void)select.addCol("transName", trans);
    (void)select.addCol("iAttrCRELName", crel);
    ZQRC rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {"Map", ID.toString()});
    }
    // A NULL column gives its member the value of a new map.
    typeOfMap = typeText.isNull() ? None : typeFromText(typeText.value());
    BVName = stepName.value();
    seqNo = seq.isNull() ? 0 : seq.value;
    attr1Flags = flags1.isNull() ? 0 : static_cast<std::uint32_t>(flags1.value);
    attr2Flags = flags2.isNull() ? 0 : static_cast<std::uint32_t>(flags2.value);
    transName = trans.value();
    iAttrCRELName = crel.value();
    isvalid = 1;
    longDescription.unload();
    return rc;
}
