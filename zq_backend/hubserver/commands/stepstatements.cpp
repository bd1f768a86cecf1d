/*
 * Picks one of the step's three statement generators, runs it inside its own unit of work, and
 * hands the text back only when the generator and the commit both succeeded.
 */
#include "stepstatements.h"

#include "BusinessView.h"
#include "ControlWork.h"
#include "ZQBusinessEdition.h"

ZQSTRING tokenizedStatement(BusinessView& step, StepStatement which, const ZQBusinessEdition& edition,
                            std::int32_t editionNumber, ZQRC& rc) {
    ControlWork work;
    if (rc = work.start(); rc != 0) return ZQSTRING();
    const TimeStamp& at = edition.getScheduleTS();
    ZQSTRING text;
    switch (which) {
        case StepStatement::Select: text = step.sync_getTokenizedSelectStmt(at, editionNumber, rc); break;
        case StepStatement::Insert: text = step.sync_getTokenizedInsertStmt(at, editionNumber, rc); break;
        case StepStatement::Delete: text = step.sync_getTokenizedDeleteStmt(at, editionNumber, rc); break;
    }
    // A failed generator skips the commit, so work leaves scope uncommitted; a failed commit
    // discards the text too.
    if (rc == 0) rc = work.commit();
    return rc == 0 ? text : ZQSTRING();
}
