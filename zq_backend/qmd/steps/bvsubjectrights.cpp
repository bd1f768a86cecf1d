// The steps of a subject and the steps that read or fill one table,
// divided by what the logged-on user may do with them; the administration
// GUI shows them in separate folders. The rights are the sets of
// bvrights.h, evaluated by the database inside the list's one statement:
//   Read     (subject) the subject's steps less those the user may update;
//            (table) the table's steps readable through their target, less
//            those the user may update
//   Update   (subject) the steps the user may update, of the subject;
//            (table) every step of the table, whoever is logged on
//   NoAuth   (table) the table's steps less those readable through their
//            target and less those in a subject that has a group of the user
// A Source list takes the steps reading the table (BV_TO_Input_DR), a
// Target list those filling it (BV_TO_Output_DR; for Update also those
// whose program manages it, BV_TO_UDPManagedDR).
#include <memory>

#include "BusinessView.h"
#include "DataResource.h"
#include "bvmodule.h"
#include "bvrights.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "qmdfailure.h"

using namespace bvrights;

namespace {

constexpr const char* kReads = "relation_name = 'BV_TO_Input_DR'";
constexpr const char* kFills = "relation_name = 'BV_TO_Output_DR'";
constexpr const char* kFillsOrManages = "relation_name in ('BV_TO_Output_DR', 'BV_TO_UDPManagedDR')";

// The steps using the table by the relations (parameter: the table's id);
// more may follow as " and source_rztid ...".
ZQSTRING usingTable(const char* relations) {
    return "select source_rztid from " + relationship() + " where " + relations + " and target_rztid = ?";
}

// The subject's steps (parameter: the subject's id).
ZQSTRING subjectSteps() { return related("target_rztid", "COLL_TO_BV", "source_rztid", " = ?"); }

// The steps of a subject that has a group of the user (parameter: the
// user's id).
ZQSTRING subjectAccess() {
    return related("target_rztid", "COLL_TO_BV", "source_rztid",
                   " in (" + related("source_rztid", "COLL_TO_SG", "target_rztid", " in (" + userGroups() + ")") +
                       ")");
}

// NoAuth: the table's steps that neither their target nor a subject open
// to the user (parameters: the table, the user, the user function, the
// user).
ZQSTRING noAuth(const char* relations) {
    return stepsIn(usingTable(relations)) + " and rztid not in (" + readable() + ") and rztid not in (" +
           subjectAccess() + ")";
}

// Read: the table's steps readable through their target, less the
// updatable (parameters as for NoAuth).
ZQSTRING readNotUpdate(const char* relations) {
    return stepsIn(usingTable(relations) + " and source_rztid in (" + readable() + ") EXCEPT " + updatable());
}

// The subject lists look for the user only once the frame has given up the
// earlier list: without one, that list is closed and 3834 is returned.
ZQRC nobodyForSubject(qmd::ListCursor& list, const char* signature, const char* method) {
    enterList(signature);
    list.close();
    return qmd::failure(qmd::kNoLoggedOnUser, kBVModule, method);
}

}  // namespace

ZQRC BusinessView::listFirstBySubjectRead(DIRId& collId) {
    constexpr const char* kSignature = "BusinessView::listFirstBySubjectRead(DIRId & collId)";
    DIRId user;
    if (!loggedOnUserObjectId(user))
        return nobodyForSubject(list, kSignature, "BusinessView::listFirstSubjectRead");
    return openList({.method = "BusinessView::listFirstBySubjectRead",
                     .signature = kSignature,
                     .where = stepsIn(subjectSteps() + " EXCEPT " + updatable()),
                     .ids = {collId, user}});
}

ZQRC BusinessView::listFirstBySubjectUpdate(DIRId& collId) {
    constexpr const char* kSignature = "BusinessView::listFirstBySubjectUpdate(DIRId & collId)";
    DIRId user;
    if (!loggedOnUserObjectId(user))
        return nobodyForSubject(list, kSignature, "BusinessView::listFirstSubjectUpdate");
    return openList({.method = "BusinessView::listFirstBySubjectUpdate",
                     .signature = kSignature,
                     .where = stepsIn(updatable() + " INTERSECT " + subjectSteps()),
                     .ids = {user, collId}});
}

// The table lists write their enter line before their checks.

ZQRC BusinessView::listFirstDRNoAuthSource(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRNoAuthSource";
    constexpr const char* kSignature = "BusinessView::listFirstDRNoAuthSource(DataResource * inputDR)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = noAuth(kReads),
                     .ids = {inputDR->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstDRNoAuthTarget(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRNoAuthTarget";
    constexpr const char* kSignature = "BusinessView::listFirstDRNoAuthTarget(DataResource * inputDR)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = noAuth(kFills),
                     .ids = {inputDR->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstDRReadSource(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRReadSource";
    constexpr const char* kSignature = "BusinessView::listFirstDRReadSource(DataResource * inputDR)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = readNotUpdate(kReads),
                     .ids = {inputDR->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstDRReadTarget(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRReadTarget";
    constexpr const char* kSignature = "BusinessView::listFirstDRReadTarget(DataResource * inputDR)";
    enterList(kSignature);
    DIRId user, right;
    if (ZQRC rc = checkRights(kMethod, inputDR, true, user, right); rc != 0) return rc;
    return openList({.method = kMethod, .signature = kSignature, .where = readNotUpdate(kFills),
                     .ids = {inputDR->getDIRId(), user, right, user}, .entered = true, .bareComment = true});
}

// The Update lists by table look at no user: every step of the table.

ZQRC BusinessView::listFirstDRUpdateSource(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRUpdateSource";
    constexpr const char* kSignature = "BusinessView::listFirstDRUpdateSource(DataResource * inputDR)";
    enterList(kSignature);
    if (!inputDR) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    return openList({.method = kMethod, .signature = kSignature, .where = stepsIn(usingTable(kReads)),
                     .ids = {inputDR->getDIRId()}, .entered = true, .bareComment = true});
}

ZQRC BusinessView::listFirstDRUpdateTarget(DataResource* inputDR) {
    constexpr const char* kMethod = "BusinessView::listFirstDRUpdateTarget";
    constexpr const char* kSignature = "BusinessView::listFirstDRUpdateTarget(DataResource * inputDR)";
    enterList(kSignature);
    if (!inputDR) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    return openList({.method = kMethod, .signature = kSignature, .where = stepsIn(usingTable(kFillsOrManages)),
                     .ids = {inputDR->getDIRId()}, .entered = true, .bareComment = true});
}
