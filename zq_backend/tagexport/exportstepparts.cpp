/*
 * Writes the parts of a step, each tied to it by a record. export_step_parts sets the order and
 * hands the parts to their exporters; export_step_program writes just the program definition that
 * the step's instance needs. Maps and links reach their columns through export_role, which puts a
 * relation object between part and column. The exporters ask Tag_ExpList whether a part was
 * written and take from it the key list for the records. A missing related row costs a warning and
 * the part or record that needs it, while other failures are thrown as ZQRC.
 */
#include "exportstepparts.h"

#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "Map.h"
#include "NameNType.h"
#include "ProgFunc.h"
#include "Tag_ExpList.h"
#include "exportcolumns.h"
#include "exportparms.h"
#include "exportprograms.h"
#include "exportstarschemas.h"
#include "tagframes.h"

namespace {

constexpr int kStep = DIRBase::BusinessViewType, kAlias = DIRBase::BVAliasType, kMap = DIRBase::MapType,
              kLink = DIRBase::AttributeLinkType, kInstance = DIRBase::AggreFuncType,
              kProgram = DIRBase::ProgFuncType, kColumn = DIRBase::AttributeType,
              kCorrelation = DIRBase::DRCorrelationType;

using AL = AttributeLink;

// Adapts a getter that reports through rc to the one-argument form of a table row. The getter is a
// template argument, so readText<Map, &Map::getExpression> is an ordinary function. A failed read
// is thrown and cannot look like an empty text that IfNotEmpty leaves out.
template <class T, ZQSTRING (T::*text)(ZQRC&)>
ZQSTRING readText(T& object) {
    ZQRC rc;
    ZQSTRING value = (object.*text)(rc);
    throwIfFailed(rc);
    return value;
}

constexpr ExportParm<BVAlias> kAliasParms[] = {
    {u"NAME", [](BVAlias& a) { return a.getName(); }, ValueForm::LongText},
    shortDescriptionParm<BVAlias>(),
};

constexpr ExportParm<Map> kMapParms[] = {
    {u"NAME", [](Map& m) { return m.getName(); }, ValueForm::LongText},
    {u"MAPBVNAM", [](Map& m) { return m.getBVName(); }, ValueForm::LongText},
    shortDescriptionParm<Map>(),
    {u"MAPSEQNO", [](Map& m) { return tag_decimal(m.getSeqNo()); }, ValueForm::Number},
    {u"MAPTYPE", [](Map& m) { return tag_decimal(m.getTypeOfMap()); }, ValueForm::Number},
    {u"MAPEXPR", readText<Map, &Map::getExpression>, ValueForm::Text, Written::IfNotEmpty},
    {u"TRANSNAM", [](Map& m) { return m.getTransName(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"ATTR1FLG", [](Map& m) { return tag_decimal(m.getAttr1Flags()); }, ValueForm::Number},
    {u"ATTR2FLG", [](Map& m) { return tag_decimal(m.getAttr2Flags()); }, ValueForm::Number},
    {u"ATTRCREL", [](Map& m) { return m.getIAttrCRELName(); }, ValueForm::Raw, Written::IfNotEmpty},
};

constexpr ExportParm<AL> kLinkParms[] = {
    {u"NAME", [](AL& l) { return l.getName(); }, ValueForm::LongText},
    {u"ATLTYPE", [](AL& l) { return tag_decimal(l.getLinkType()); }, ValueForm::Number},
    {u"ATLDIRID", [](AL& l) { return idOf(l); }},
    {u"ATLOPRX", [](AL& l) { return l.getOperatorExp(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"ATLROWX", readText<AL, &AL::getRowExpression>, ValueForm::Text, Written::IfNotEmpty},
    {u"LITERAL1", readText<AL, &AL::getLiteral1>, ValueForm::Text, Written::IfNotEmpty},
    {u"LITERAL2", readText<AL, &AL::getLiteral2>, ValueForm::Text, Written::IfNotEmpty},
};

constexpr ExportParm<AggreFunc> kInstanceParms[] = {
    {u"PGMUNKEY", [](AggreFunc& i) { return i.getUniqueKey(); }},
};

// A part's relation object of the role, holding the part's key, and the
// records from the part to it and from it to the column.
void export_role(Tag_File& file, const TagObject& part, const Euit_ParmList& partKeys, int role, Attribute& column,
                 bool isContain) {
    Euit_ParmList columnKeys;
    Tag_ExpList::getKeys(&column, columnKeys);
    // The relation object takes the part's own key list, so in the records part and role differ by
    // type alone. For the input side of a map the order is the MAPINCOL object, the record from
    // the map to it, then the record from it to the column.
    export_relation_object(file, part, role, partKeys);
    export_relation(file, part.type, partKeys, role, partKeys, isContain);
    export_relation(file, role, partKeys, kColumn, columnKeys, isContain);
}

// A column of the link, or null with a warning when it has none or the
// column or its table is not in the control database.
Attribute* linkColumn(Tag_File& file, AL& link, const ZQSTRING& what, const char* ordinal,
                      Attribute* (AL::*column)(ZQRC&)) {
    ZQRC rc;
    Attribute* found = (link.*column)(rc);
    const ZQSTRING side = ZQSTRING(ordinal) + " column";
    // Null with rc 0 means the link has no such column, which gets its own warning here; the other
    // outcomes are left to column_in_database below.
    if (found == nullptr && rc == 0) export_warning(file, "skipping the " + what + ": it has no " + side);
    return column_in_database(file, what, "its " + side, found, rc);
}

// The map's correlation, or null; a correlation whose row is gone is left
// out with a warning.
DRCorrelation* correlationOf(Tag_File& file, Map& map) {
    ZQRC rc;
    DRCorrelation* correlation = map.getCorrelationObject(rc);
    // Null with rc 0 is a map that has no correlation: it passes throwIfFailed and is returned
    // without a warning.
    if (correlation == nullptr && DIRBase::isNotFound(rc))
        export_warning(file, "the " + describe(map, map.getName()) + " is written without its correlation: " +
                                 "the correlation is not in the control database");
    else
        throwIfFailed(rc);
    return correlation;
}

// The definition of the instance when it is in the file or built in; else
// null with a warning.
ProgFunc* definitionOf(Tag_File& file, AggreFunc& instance) {
    ZQRC rc;
    ProgFunc* definition = related_or_none(instance.getProgFunc(rc), rc);
    if (definition != nullptr) {
        Euit_ParmList definitionKeys;
        // Code 0 does not prove that the definition is in the file, so the list is asked as well;
        // otherwise the instance could get a record from a definition that is not there.
        throwIfFailed(export_UDP(file, *definition, definitionKeys));
        if (Tag_ExpList::getList().qmdInList(definition) != 0) return definition;
    }
    export_warning(file, "skipping the " + describe(instance, instance.getUniqueKey()) +
                             (definition == nullptr ? ": its program definition is not in the control database"
                                                    : ": its program definition " + definition->getName() +
                                                          " is not in the file"));
    return nullptr;
}

}  // namespace

ZQRC export_BVAlias(Tag_File& file, BVAlias& alias, const Euit_ParmList& stepKeys) {
    Euit_ParmList aliasKeys;
    if (Tag_ExpList::getList().addElem(&alias, aliasKeys) != 0) return ZQRC();
    export_objHeader(file, kAlias);
    export_parms<BVAlias>(file, kAliasParms, alias, {kAlias, alias.getName()});
    export_objFooter(file, kAlias);
    export_relation(file, kStep, stepKeys, kAlias, aliasKeys, true);
    return ZQRC();
}

ZQRC export_Map_forBV(Tag_File& file, Map& map, const Euit_ParmList& stepKeys) {
    Euit_ParmList mapKeys;
    if (Tag_ExpList::getList().addElem(&map, mapKeys) != 0) return ZQRC();
    const TagObject self{kMap, map.getName()};
    export_objHeader(file, kMap);
    export_parms<Map>(file, kMapParms, map, self);
    export_objFooter(file, kMap);
    export_relation(file, kStep, stepKeys, kMap, mapKeys, true);

    // Pairs each relation type with the getter for its column, so that both sides go through one
    // loop body.
    const struct {
        int role;
        Attribute* (Map::*column)(ZQRC&);
    } sides[] = {{NameNType2::MAPINCOL, &Map::getInputAttribute}, {NameNType2::MAPOTCOL, &Map::getOutputAttribute}};
    for (const auto& side : sides) {
        ZQRC rc;
        Attribute* found = (map.*side.column)(rc);
        Attribute* column = column_in_database(file, tag_type_name(side.role) + " side of the " + describe(map, self.name),
                                               "its column", found, rc);
        // A missing column drops that side alone; the map and its other side stay in the file. A
        // column link, in contrast, is dropped whole.
        if (column != nullptr) export_role(file, self, mapKeys, side.role, *column, true);
    }

    // The correlation's own object comes earlier, since export_step_parts does correlations before
    // maps; here just its keys are needed.
    if (DRCorrelation* correlation = correlationOf(file, map)) {
        Euit_ParmList correlationKeys;
        Tag_ExpList::getKeys(correlation, correlationKeys);
        export_relation(file, kMap, mapKeys, kCorrelation, correlationKeys, false);
    }
    return ZQRC();
}

ZQRC export_AttributeLink(Tag_File& file, AttributeLink& link, const Euit_ParmList& ownerKeys, int ownerType) {
    Tag_ExpList& list = Tag_ExpList::getList();
    // This only asks; the link is added further down, once both columns have been found. Adding it
    // here would mark a skipped link as written.
    if (list.qmdInList(&link) != 0) return ZQRC();
    const TagObject self{kLink, link.getName()};
    const ZQSTRING what = describe(link, self.name);
    Attribute* first = linkColumn(file, link, what, "first", &AL::getAttribute1);
    // The second column is not looked up when the first is missing, so a link lacking both is
    // reported for the first alone.
    Attribute* second = first ? linkColumn(file, link, what, "second", &AL::getAttribute2) : nullptr;
    if (second == nullptr) return ZQRC();

    // addElem is called for the key list it fills; its result is ignored because qmdInList has
    // already shown the link to be new.
    Euit_ParmList linkKeys;
    (void)list.addElem(&link, linkKeys);
    export_objHeader(file, kLink);
    export_parms<AL>(file, kLinkParms, link, self);
    export_objFooter(file, kLink);
    export_relation(file, ownerType, ownerKeys, kLink, linkKeys, true);
    export_role(file, self, linkKeys, NameNType2::ATLATTR1, *first, false);
    export_role(file, self, linkKeys, NameNType2::ATLATTR2, *second, false);
    return ZQRC();
}

ZQRC export_AggreFunc_forBV(Tag_File& file, AggreFunc& instance, const Euit_ParmList& stepKeys) {
    Tag_ExpList& list = Tag_ExpList::getList();
    if (list.qmdInList(&instance) != 0) return ZQRC();
    // Runs before the instance is listed, so that an instance skipped for want of its definition
    // does not count as written. It may also write the definition, which then stands ahead of the
    // instance.
    ProgFunc* definition = definitionOf(file, instance);
    if (definition == nullptr) return ZQRC();
    Euit_ParmList instanceKeys;
    (void)list.addElem(&instance, instanceKeys);
    export_objHeader(file, kInstance);
    export_parms<AggreFunc>(file, kInstanceParms, instance, {kInstance, instance.getUniqueKey()});
    export_objFooter(file, kInstance);
    Euit_ParmList definitionKeys;
    Tag_ExpList::getKeys(definition, definitionKeys);
    export_relation(file, kProgram, definitionKeys, kInstance, instanceKeys, true);
    export_relation(file, kStep, stepKeys, kInstance, instanceKeys, true);
    export_ProgParms(file, instance, instanceKeys, kInstance);
    return ZQRC();
}

void export_step_program(Tag_File& file, BusinessView& step) {
    ZQRC rc;
    // An absent instance or definition is passed over in silence here; export_step_parts and
    // definitionOf give the warnings for those cases.
    AggreFunc* instance = related_or_none(step.getAggreFunc(rc), rc);
    if (instance == nullptr) return;
    ProgFunc* definition = related_or_none(instance->getProgFunc(rc), rc);
    Euit_ParmList definitionKeys;
    if (definition != nullptr) throwIfFailed(export_UDP(file, *definition, definitionKeys));
}

void export_step_parts(Tag_File& file, BusinessView& step, const Euit_ParmList& stepKeys) {
    const TagObject self{kStep, step.getName()};
    walk_related(file, *step.getBVAliasList(), self,
                 [&](BVAlias& alias) { throwIfFailed(export_BVAlias(file, alias, stepKeys)); });
    // Correlations go before maps because export_Map_forBV writes a record to the map's
    // correlation. listNext refills this one object, so each correlation is written in full within
    // its visit.
    DRCorrelation correlation;
    walk_listing([&] { return correlation.listFirstByBV(&step); }, [&] { return correlation.listNext(); },
                 [&] { throwIfFailed(export_DRCorrelation_forBV(file, correlation, stepKeys)); });
    walk_related(file, *step.getMapList(), self, [&](Map& map) { throwIfFailed(export_Map_forBV(file, map, stepKeys)); });
    walk_related(file, *step.getAttributeLinkList(), self,
                 [&](AttributeLink& link) { throwIfFailed(export_AttributeLink(file, link, stepKeys, kStep)); });
    ZQRC rc;
    AggreFunc* instance = step.getAggreFunc(rc);
    // A not-found code leaves the step standing with a warning, null with rc 0 is a step without a
    // program and passes in silence, and another failure is thrown.
    if (instance == nullptr && DIRBase::isNotFound(rc))
        export_warning(file, "the " + describe(step, self.name) +
                                 " is written without its program instance: it is not in the control database");
    else
        throwIfFailed(rc);
    if (instance != nullptr) throwIfFailed(export_AggreFunc_forBV(file, *instance, stepKeys));
}
