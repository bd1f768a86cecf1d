// The steps using a source or target, a table or a target's tables,
// divided by what the logged-on user may do with them: read but not
// update, update, or not read. All the security rules are sub-selects over
// the relationship table inside one statement. The user is the one the
// process registered at log-on: its object id is read from that record, a
// copy, never through a user object that its owner may free.
//
// The sets, shared with the rights lists by subject, table and column
// (bvrights.h):
//   the user's groups   targets of the user's User_TO_SecGr_Rel rows
//   readable steps      steps whose target (BV_TO_TargetIR) a group of the
//                       user may write to (IR_TO_SecGrTar_Rel), where that
//                       group also holds the user function UFBVDefinitions
//   updatable steps     steps whose update group (BV_TO_UpdateSG) is one
//                       of the user's groups
// Set operations stand bare inside one IN sub-select, which both back
// ends accept ("rztid in (select ... EXCEPT select ...)").
#include <string>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "UserFunction.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "bvrights.h"
#include "loggedonuser.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "trace.h"

namespace bvrights {

namespace {
constexpr const char* kDefinitionsRight = "UFBVDefinitions";
}  // namespace

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

ZQSTRING related(const char* column, const char* relation, const char* by, const ZQSTRING& condition) {
    return ZQSTRING("select ") + column + " from " + relationship() + " where relation_name='" + relation +
           "' and " + by + condition;
}

ZQSTRING stepsIn(const ZQSTRING& steps) { return " where rztid in (" + steps + ")"; }

ZQSTRING userGroups() {
    return "select target_rztid from " + relationship() +
           " where relation_name='User_TO_SecGr_Rel' and source_rztid = ?";
}

ZQSTRING readable() {
    const ZQSTRING r = relationship();
    return "select source_rztid from " + r + " where relation_name='BV_TO_TargetIR' and target_rztid in " +
           "(select source_rztid from " + r + " where relation_name='IR_TO_SecGrTar_Rel' and target_rztid in (" +
           userGroups() + ") and target_rztid in (select target_rztid from " + r +
           " where relation_name='UserFun_TO_SecGr_Rel' and source_rztid = ?))";
}

ZQSTRING updatable() {
    return "select source_rztid from " + relationship() +
           " where relation_name='BV_TO_UpdateSG' and target_rztid in (" + userGroups() + ")";
}

ZQRC checkRights(const char* method, const void* argument, bool readsRight, DIRId& user, DIRId& right,
                 const char* noUserMethod) {
    if (!argument) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method);
    if (!loggedOnUserObjectId(user))
        return qmd::failure(qmd::kNoLoggedOnUser, kBVModule, noUserMethod ? noUserMethod : method);
    if (!readsRight) return ZQRC();
    UserFunction function;
    if (ZQRC rc = function.retrieve(kDefinitionsRight); rc != 0) return rc;
    right = function.getDIRId();
    return ZQRC();
}

void enterList(const char* signature) {
    if (getDebugQMD() > 3) traceEnter(kQmdTs, signature);
}

}  // namespace bvrights

using namespace bvrights;

namespace {

constexpr const char* kUsingRelations =
    "relation_name in ('BV_TO_Output_DR', 'BV_TO_Input_DR', 'BV_TO_UDPManagedDR')";

// The steps using a table of the source or target of the name (parameter:
// the name); more may follow as "and bv.source_rztid ...".
ZQSTRING usingNamed() {
    return "select bv.source_rztid from " + relationship() + " bv, " + ZQConfiguration::getPrefix() +
           ".dataresource dr where bv." + kUsingRelations +
           " and bv.target_rztid = dr.rztid and dr.irname = ?";
}

// The steps using the table (parameter: its id).
ZQSTRING usingTable() {
    return "select source_rztid from " + relationship() + " where " + kUsingRelations + " and target_rztid = ?";
}

// The tables of the target (parameter: its id).
ZQSTRING targetTables() {
    return "select target_rztid from " + relationship() +
           " where source_rztid = ? and relation_name = 'IR_TO_DR_Rel'";
}

// The steps writing a table of the target (parameter: its id).
ZQSTRING writingTarget() {
    return "select source_rztid from " + relationship() +
           " where relation_name = 'BV_TO_Output_DR' and target_rztid in (" + targetTables() + ")";
}

}  // namespace

// Read: readable steps among those using the tables, less the updatable.

ZQRC BusinessView::listFirstIRRead(InformationResource* inputIR) {
    constexpr const char* kMethod = "BusinessView::listFirstIRRead";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputIR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstIRRead(InformationResource * inputIR)",
                     .where = stepsIn(usingNamed() + " and bv.source_rztid in (" + readable() + ") EXCEPT " +
                                      updatable()),
                     .parms = {inputIR->getName(), user, right, user},
                     .closeOnFailure = true});
}

ZQRC BusinessView::listFirstDRRead(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRRead";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstDRRead(DataResource * inputDR)",
                     .where = stepsIn(usingTable() + " and source_rztid in (" + readable() + ") EXCEPT " +
                                      updatable()),
                     .parms = {inputDR->getDIRId(), user, right, user}});
}

ZQRC BusinessView::listFirstTargetIRRead(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTargetIRRead";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, targetir, false, user, right); rc != 0) return rc;
    // No readability test: every writer of the target's tables that the
    // user cannot update.
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTargetIRRead(InformationResource * targetir)",
                     .where = stepsIn(writingTarget() + " EXCEPT " + updatable()),
                     .parms = {targetir->getDIRId(), user}});
}

// Update: the updatable steps among those using the tables.

ZQRC BusinessView::listFirstIRUpdate(InformationResource* inputIR) {
    constexpr const char* kMethod = "BusinessView::listFirstIRUpdate";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputIR, false, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstIRUpdate(InformationResource * inputIR)",
                     .where = stepsIn(updatable() + " INTERSECT " + usingNamed()),
                     .parms = {user, inputIR->getName()},
                     .closeOnFailure = true});
}

ZQRC BusinessView::listFirstDRUpdate(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRUpdate";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, false, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstDRUpdate(DataResource * inputDR)",
                     .where = stepsIn(updatable() + " INTERSECT " + usingTable()),
                     .parms = {user, inputDR->getDIRId()}});
}

ZQRC BusinessView::listFirstTargetIRUpdate(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTargetIRUpdate";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, targetir, false, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTargetIRUpdate(InformationResource * targetir)",
                     .where = stepsIn(updatable() + " INTERSECT " + writingTarget()),
                     .parms = {user, targetir->getDIRId()}});
}

// NoAuth: the steps using the tables less the readable; updatability plays no part.

ZQRC BusinessView::listFirstIRNoAuth(InformationResource* inputIR) {
    constexpr const char* kMethod = "BusinessView::listFirstIRNoAuth";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputIR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstIRNoAuth(InformationResource * inputIR)",
                     .where = stepsIn(usingNamed() + " EXCEPT " + readable()),
                     .parms = {inputIR->getName(), user, right},
                     .closeOnFailure = true});
}

ZQRC BusinessView::listFirstDRNoAuth(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRNoAuth";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstDRNoAuth(DataResource * inputDR)",
                     .where = stepsIn(usingTable() + " EXCEPT " + readable()),
                     .parms = {inputDR->getDIRId(), user, right}});
}

ZQRC BusinessView::listFirstTargetIRNoAuth(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTargetIRNoAuth";
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, targetir, false, user, right); rc != 0) return rc;
    // The target's own write access decides for all its tables at once:
    // the "not in" tests the source of the IR_TO_DR_Rel row, the target.
    const ZQSTRING r = relationship();
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTargetIRNoAuth(InformationResource * targetir)",
                     .where = stepsIn("select source_rztid from " + r + " where " + kUsingRelations +
                                      " and target_rztid in (" + targetTables() +
                                      " and source_rztid not in (select source_rztid from " + r +
                                      " where relation_name='IR_TO_SecGrTar_Rel' and target_rztid in (" +
                                      userGroups() + ")))"),
                     .parms = {targetir->getDIRId(), user}});
}
