/*
 * Fills column links from a parameter table, creates the new ones and attaches their two columns.
 * Both role rules take the target through columnOf before they touch the link, so a refused target
 * leaves the link unchanged.
 */
#include "columnlinkrules.h"

#include "Attribute.h"
#include "AttributeLink.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "rulefailures.h"

namespace {

using AL = AttributeLink;

constexpr ParmRow<AL> kLinkParms[] = {
    nameRow<AL>(),
    numberRow<&AL::setLinkType>("ATLTYPE"),
    textRow<&AL::setOperatorExp>("ATLOPRX", ValueForm::Text),
    textRow<&AL::setRowExpression>("ATLROWX", ValueForm::Text),
    textRow<&AL::setLiteral1>("LITERAL1", ValueForm::Text),
    textRow<&AL::setLiteral2>("LITERAL2", ValueForm::Text),
};

// The target of a role as a column; another object (a table, say) is
// refused before it is taken for one.
Attribute* columnOf(const char* rule, ZQ_Obj& target) {
    // The check must come before the cast: static_cast does not test the object's real class, and
    // a table treated as a column would be undefined behaviour. The rule's name is passed along to
    // identify the role in the failure.
    if (target.objType != DIRBase::AttributeType) unhandledTarget(rule, DIRBase::AttributeLinkType, target.objType);
    return static_cast<Attribute*>(target.this_obj);
}

}  // namespace

void AttributeLink_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<AL>(kLinkParms, *this_obj, curr_parm);
}

ZQRC AttributeLink_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    // With isNew 0 this reports success without a write.
    if (isNew != 0) throwIfFailed(static_cast<AL&>(*this_obj).create(1));
    return ZQRC();
}

void Atlattr1_add(DIRBase*& this_obj, ZQ_Obj* target) {
    Attribute* column = columnOf("Atlattr1_add", *target);
    throwIfFailed(static_cast<AL&>(*this_obj).setAttribute1(column));
}

void Atlattr2_add(DIRBase*& this_obj, ZQ_Obj* target) {
    Attribute* column = columnOf("Atlattr2_add", *target);
    throwIfFailed(static_cast<AL&>(*this_obj).setAttribute2(column));
}
