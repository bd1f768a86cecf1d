#include "exportcolumns.h"

#include "Attribute.h"
#include "DataResource.h"
#include "KeyMap.h"
#include "NameNType.h"
#include "PrimaryKey.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "tagframes.h"

namespace {

using A = Attribute;

constexpr int kTable = DIRBase::DataResourceType, kColumn = DIRBase::AttributeType,
              kPrimaryKey = DIRBase::PrimaryKeyType, kKeyMap = DIRBase::KeyMapType;

// The lines before the key lines.
constexpr ExportParm<A> kColumnParms[] = {
    {u"NAME", [](A& c) { return c.getName(); }, ValueForm::LongText},
    shortDescriptionParm<A>(),
    longDescriptionParm<A>(),
    {u"DATATYPE", [](A& c) { return c.getODBCDataType(); }},
    {u"LENGTH", [](A& c) { return tag_decimal(c.getPrecDigits()); }, ValueForm::Number},
    {u"SCALE", [](A& c) { return tag_decimal(c.getScale()); }, ValueForm::Number},
    {u"POSNO", [](A& c) { return tag_decimal(c.getSeqNo()); }, ValueForm::Number},
    {u"NULLS", [](A& c) { return yesWhenOne(c.getIsNull()); }, ValueForm::Flag},
    {u"ISTEXT", [](A& c) { return yesWhenOne(c.getIsText()); }, ValueForm::Flag},
};

// The lines after them.
constexpr ExportParm<A> kColumnTailParms[] = {
    {u"NATIVEDT", [](A& c) { return c.getNativeDataType(); }, ValueForm::Text},
    {u"OFFSET", [](A& c) { return tag_decimal(c.getOffset()); }, ValueForm::Number},
    {u"ORDINAL", [](A& c) { return tag_decimal(c.getOrdinalNo()); }, ValueForm::Number},
    {u"COLTYPE", [](A& c) { return c.getColType(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"EDTNCOL", [](A& c) { return yesNo(c.getIsEditionCol()); }, ValueForm::Flag},
};

constexpr ExportParm<DIRBase> kKeyParms[] = {
    {u"NAME", [](DIRBase& k) { return k.getName(); }, ValueForm::LongText},
    shortDescriptionParm<DIRBase>(),
    {u"KEYID", [](DIRBase& k) { return idOf(k); }},
};

constexpr ExportParm<KeyMap> kKeyMapParms[] = {
    {u"NAME", [](KeyMap& m) { return m.getName(); }, ValueForm::LongText},
    shortDescriptionParm<KeyMap>(),
    {u"MAPSEQNO", [](KeyMap& m) { return tag_decimal(m.getOrderNo()); }, ValueForm::Number},
    {u"MAPID", [](KeyMap& m) { return idOf(m); }},
};

// One side of a key map: its column (read through side), or null.
Attribute* sideColumn(Tag_File& file, KeyMap& map, int side, Attribute* (KeyMap::*column)(ZQRC&)) {
    const ZQSTRING what = tag_type_name(side) + " side of the RZTKYMAP " + map.getName() + " (" + idOf(map) + ")";
    ZQRC rc;
    Attribute* found = (map.*column)(rc);
    return column_in_database(file, what, "its column", found, rc);
}

}  // namespace

ZQRC export_Attribute(Tag_File& file, Attribute& column, const Euit_ParmList& tableKeys) {
    Euit_ParmList columnKeys;
    if (Tag_ExpList::getList().addElem(&column, columnKeys) != 0) return ZQRC();
    const TagObject self{kColumn, column.getName()};
    export_objHeader(file, kColumn);
    export_parms<A>(file, kColumnParms, column, self);
    export_key_lines(file, columnKeys, self);
    export_parms<A>(file, kColumnTailParms, column, self);
    export_objFooter(file, kColumn);
    export_relation(file, kTable, tableKeys, kColumn, columnKeys, true);
    return ZQRC();
}

void export_key_object(Tag_File& file, DIRBase& key) {
    export_objHeader(file, key.getType());
    export_parms<DIRBase>(file, kKeyParms, key, {key.getType(), key.getName()});
    export_objFooter(file, key.getType());
}

Attribute* column_in_database(Tag_File& file, const ZQSTRING& what, const ZQSTRING& whose, Attribute* found,
                              const ZQRC& rc) {
    if (found == nullptr && DIRBase::isNotFound(rc)) {
        export_warning(file, "skipping the " + what + ": " + whose + " is not in the control database");
        return nullptr;
    }
    throwIfFailed(rc);
    if (found == nullptr) return nullptr;
    ZQRC tableRc;
    const DataResource* table = found->getDataResource(tableRc);
    if (table == nullptr && (tableRc == 0 || DIRBase::isNotFound(tableRc))) {
        export_warning(file, "skipping the " + what + ": the table of " + whose + " " + found->getName() +
                                 " is not in the control database");
        return nullptr;
    }
    throwIfFailed(tableRc);
    return found;
}

void export_key_maps(Tag_File& file, DIRBase& key, const Euit_ParmList& keyKeys) {
    KeyMap map;
    walk_listing([&] { return map.listFirstByRef(&key); }, [&] { return map.listNext(); },
                 [&] { throwIfFailed(export_KeyMap(file, map, keyKeys, key.getType())); });
}

ZQRC export_PrimaryKey(Tag_File& file, PrimaryKey& key, const Euit_ParmList& tableKeys) {
    Euit_ParmList keyKeys;
    if (Tag_ExpList::getList().addElem(&key, keyKeys) != 0) return ZQRC();
    export_key_object(file, key);
    export_key_maps(file, key, keyKeys);
    export_relation(file, kTable, tableKeys, kPrimaryKey, keyKeys, true);
    return ZQRC();
}

ZQRC export_KeyMap(Tag_File& file, KeyMap& map, const Euit_ParmList& keyKeys, int keyType) {
    Euit_ParmList mapKeys;
    if (Tag_ExpList::getList().addElem(&map, mapKeys) != 0) return ZQRC();
    const TagObject self{kKeyMap, map.getName()};
    export_objHeader(file, kKeyMap);
    export_parms<KeyMap>(file, kKeyMapParms, map, self);
    export_objFooter(file, kKeyMap);
    const struct {
        int kind;
        Attribute* (KeyMap::*column)(ZQRC&);
    } sides[] = {{NameNType2::MAPPCOL, &KeyMap::getPrimaryKeyAttribute},
                 {NameNType2::MAPFCOL, &KeyMap::getForeignKeyAttribute}};
    for (const auto& side : sides) {
        Attribute* column = sideColumn(file, map, side.kind, side.column);
        if (column == nullptr) continue;
        Euit_ParmList columnKeys;
        Tag_ExpList::getKeys(column, columnKeys);
        export_objHeader(file, side.kind);
        export_key_lines(file, mapKeys, self);
        export_objFooter(file, side.kind);
        export_relation(file, side.kind, mapKeys, kColumn, columnKeys, true);
        export_relation(file, kKeyMap, mapKeys, side.kind, mapKeys, true);
    }
    export_relation(file, keyType, keyKeys, kKeyMap, mapKeys, true);
    return ZQRC();
}
