/*
 * Applies the tag file's column-map rules to a Map: parameters reach its setters through a
 * constant table, and relations attach a correlation, an input column and an output column. The
 * two column rules share one class check, which reports a wrong target under the name of the
 * calling rule. A failing setter result is thrown, except for a duplicate row when the correlation
 * is set.
 */
#include "maprules.h"

#include "Attribute.h"
#include "DRCorrelation.h"
#include "Map.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"

namespace {

// The parameters of "RZTBVMAP"; "MAPBVNAM" is its key only.
constexpr ParmRow<Map> kMapParms[] = {
    nameRow<Map>(),
    shortDescriptionRow<Map>(),
    numberRow<&Map::setSeqNo>("MAPSEQNO"),
    numberRow<&Map::setTypeOfMap>("MAPTYPE"),
    textRow<&Map::setExpression>("MAPEXPR", ValueForm::Text),
    textRow<&Map::setTransName>("TRANSNAM", ValueForm::Text),
    numberRow<&Map::setAttr1Flags>("ATTR1FLG"),
    numberRow<&Map::setAttr2Flags>("ATTR2FLG"),
    textRow<&Map::setIAttrCRELName>("ATTRCREL", ValueForm::Raw),
};

// The role's column; another class's object is never taken for one.
Attribute* roleColumn(const char* rule, const ZQ_Obj& target) {
    if (target.objType != DIRBase::AttributeType) unhandledTarget(rule, DIRBase::MapType, target.objType);
    return static_cast<Attribute*>(target.this_obj);
}

}  // namespace

void Map_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<Map>(kMapParms, *this_obj, curr_parm);
}

void Map_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& map = static_cast<Map&>(*this_obj);
    if (target->objType != DIRBase::DRCorrelationType)
        unhandledTarget("Map_addRel", DIRBase::MapType, target->objType);
    // The map takes the correlation's id, not the object. DuplicateRowOnly narrows the tolerance:
    // a duplicate-target code from the class is still thrown here.
    const DIRId correlation = target->this_obj->getDIRId();
    throwIfFailed(relateTolerant([&] { return map.setCorrelationName(correlation); }, Tolerated::DuplicateRowOnly));
}

void Mapincol_add(DIRBase*& this_obj, ZQ_Obj* target) {
    throwIfFailed(static_cast<Map&>(*this_obj).setInputAttribute(roleColumn("Mapincol_add", *target)));
}

void Mapotcol_add(DIRBase*& this_obj, ZQ_Obj* target) {
    throwIfFailed(static_cast<Map&>(*this_obj).setOutputAttribute(roleColumn("Mapotcol_add", *target)));
}
