// Storing a new step: the checks, its row and its long values.
#include "BusinessView.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// The step kinds a step may have.
bool knownKind(std::uint32_t kind) { return kind <= 5 || kind == 0x10000 || kind == 0x20000; }

}  // namespace

// Looks only at the object and changes nothing, so create can call it before any SQL. The name is
// checked first because the second failure reports it.
ZQRC BusinessView::validateAttributes() {
    constexpr const char* kMethod = "BusinessView::validateAttributes";
    QmdTrace trace("BusinessView::validateAttributes()");
    if (name.empty()) return qmd::failure(qmd::kStepWithoutName, kBVModule, kMethod);
    // The kinds are compared as whole values, not as flags: 0x10000 passes, but a combination such
    // as 0x10002, which getBVTypeKernel can return, does not.
    if (!knownKind(getBVType())) return qmd::failure(qmd::kUnknownStepKind, kBVModule, kMethod, {name});
    return ZQRC();
}

// The row goes in before the long values. If one of those fails, the row is not taken back here
// and valid is not set, so a new object still counts as not stored.
ZQRC BusinessView::create(int isNew) {
    constexpr const char* kMethod = "BusinessView::create";
    QmdTrace trace(kMethod);
    if (ZQRC rc = validateAttributes(); rc != 0) return rc;
    DIRInsert insert(bvcol::table());
    rowcol::WrittenRow written(bvcol::insertSpecs(), bvcol::insertValues(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    if (ZQRC rc = SQLInsert(isNew, insert, statement); rc != 0)
        return qmd::duplicateKey(rc, kBVModule, kMethod, {kBVClass, name});
    if (ZQRC rc = storeLongValues(kMethod); rc != 0) return rc;
    valid = 1;
    renamed = 0;
    // The stored row and the object now agree, so later changes of status are measured from this
    // one.
    previousStatus = row.status;
    return ZQRC();
}

// In this order; a failure carries method, " - " and the value's role (the
// update's select statement keeps its comment's older spacing).
ZQRC BusinessView::storeLongValues(const char* method) {
    const ZQSTRING m(method);
    const std::pair<DIRString*, const char*> before[] = {
        {&createStmt, "createStmt"}, {&selectStmt, "selectStmt"},       {&insertStmt, "insertStmt"},
        {&deleteStmt, "deleteStmt"}, {&alterStmt, "alterStmt"},         {&groupByClause, "groupByClause"},
        {&euiJoinXY, "EUIJoinXYLong"}};
    const std::pair<DIRString*, const char*> after[] = {{&fromPartOfSelect, "fromPartOfSelect"},
                                                        {&updateStmt, "updateStmt"}};
    // For create this gives "BusinessView::create - createStmt"; the one exception gives
    // "BusinessView::update- selectStmt", without the first blank.
    auto comment = [&](const char* role) {
        if (m == ZQSTRING("BusinessView::update") && ZQSTRING(role) == ZQSTRING("selectStmt"))
            return ZQSTRING("BusinessView::update- selectStmt");
        return m + " - " + role;
    };
    for (const auto& [text, role] : before)
        if (ZQRC rc = text->store(); rc != 0) return rc.AddComment(comment(role));
    // The first failure ends the storing; the values before it stay written and those after it are
    // not tried.
    if (ZQRC rc = blobData.store(); rc != 0) return rc.AddComment(comment("BLOBDATA"));
    for (const auto& [text, role] : after)
        if (ZQRC rc = text->store(); rc != 0) return rc.AddComment(comment(role));
    return ZQRC();
}

// Keeps the order of storeLongValues and also removes longDescription, which that method does not
// write. It stops at the first failure and returns it without a comment naming the value.
ZQRC BusinessView::removeLongValues() {
    for (DIRString* text : {&createStmt, &selectStmt, &insertStmt, &deleteStmt, &alterStmt, &groupByClause,
                            &euiJoinXY})
        if (ZQRC rc = text->removeDB(); rc != 0) return rc;
    if (ZQRC rc = blobData.removeDB(); rc != 0) return rc;
    for (DIRString* text : {&fromPartOfSelect, &updateStmt, &longDescription})
        if (ZQRC rc = text->removeDB(); rc != 0) return rc;
    return ZQRC();
}
