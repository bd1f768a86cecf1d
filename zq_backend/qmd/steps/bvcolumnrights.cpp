// The steps that use one column, divided by what the logged-on user may do
// with them; the administration GUI shows them in separate folders. A
// Source list takes the steps with a map that reads the column (the map's
// input column, Attr_TO_MapIn_Rel; the map's step, BV_TO_Map), a Target
// list the steps that fill the column's table (DR_TO_Attr_Rel,
// BV_TO_Output_DR). The rights are the sets of bvrights.h:
//   NoAuth   the column's steps less those readable through their target
//   Read     the column's steps readable through their target, less those
//            the user may update
//   Update   the steps the user may update, of the column's steps
// So each step of the column is in Read, in Update, in NoAuth, or, when it
// may be updated but not read through its target, in NoAuth and Update.
#include "Attribute.h"
#include "BusinessView.h"
#include "bvmodule.h"
#include "bvrights.h"
#include "qmdfailure.h"

using namespace bvrights;

namespace {

// The column's steps (parameter: the column's id), named by column, the
// side of the step in the rows that give them; more may follow as
// " and <column> ...".
struct Steps {
    const char* column;
    ZQSTRING select;
};

Steps readingColumn() {
    return {"target_rztid", related("target_rztid", "BV_TO_Map", "source_rztid",
                                    " in (" + related("source_rztid", "Attr_TO_MapIn_Rel", "target_rztid", " = ?") +
                                        ")")};
}

Steps fillingTable() {
    return {"source_rztid", related("source_rztid", "BV_TO_Output_DR", "target_rztid",
                                    " in (" + related("source_rztid", "DR_TO_Attr_Rel", "target_rztid", " = ?") +
                                        ")")};
}

// Parameters: the column, the user, the user function.
ZQSTRING noAuth(const Steps& steps) { return stepsIn(steps.select + " EXCEPT " + readable()); }

// Parameters: the column, the user, the user function, the user.
ZQSTRING readNotUpdate(const Steps& steps) {
    return stepsIn(steps.select + " and " + steps.column + " in (" + readable() + ") EXCEPT " + updatable());
}

// Parameters: the user, the column.
ZQSTRING updatableOf(const Steps& steps) { return stepsIn(updatable() + " INTERSECT " + steps.select); }

}  // namespace

// Each list writes its enter line before its checks.

ZQRC BusinessView::listFirstAttrNoAuthSource(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrNoAuthSource";
    constexpr const char* kSignature = "BusinessView::listFirstAttrNoAuthSource(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputA, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = noAuth(readingColumn()),
                     .ids = {inputA->getDIRId(), user, right}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstAttrNoAuthTarget(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrNoAuthTarget";
    constexpr const char* kSignature = "BusinessView::listFirstAttrNoAuthTarget(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputA, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = noAuth(fillingTable()),
                     .ids = {inputA->getDIRId(), user, right}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstAttrReadSource(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrReadSource";
    constexpr const char* kSignature = "BusinessView::listFirstAttrReadSource(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    // Nobody logged on names this list by a shorter name.
    if (ZQRC rc = checkRights(kMethod, inputA, true, user, right, "BusinessView::listFirstAttrRead"); rc != 0)
        return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = readNotUpdate(readingColumn()),
                     .ids = {inputA->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstAttrReadTarget(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrReadTarget";
    constexpr const char* kSignature = "BusinessView::listFirstAttrReadTarget(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputA, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = readNotUpdate(fillingTable()),
                     .ids = {inputA->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstAttrUpdateSource(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrUpdateSource";
    constexpr const char* kSignature = "BusinessView::listFirstAttrUpdateSource(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputA, false, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = updatableOf(readingColumn()),
                     .ids = {user, inputA->getDIRId()}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstAttrUpdateTarget(Attribute* inputA) {
    constexpr const char* kMethod = "BusinessView::listFirstAttrUpdateTarget";
    constexpr const char* kSignature = "BusinessView::listFirstAttrUpdateTarget(Attribute * inputA)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputA, false, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = updatableOf(fillingTable()),
                     .ids = {user, inputA->getDIRId()}, .entered = true, .bareComment = true});
}
