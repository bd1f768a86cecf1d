// The data flow of a process as the process editor draws it: the tables
// its steps read, write and have their program manage, the cascades
// between its steps and to and from steps outside it (findRelationships),
// and its steps at either end of the flow (the bottom and top lists).
#include <sqlext.h>

#include "BusinessView.h"
#include "Process.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "failure.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

constexpr const char* kFind = "BusinessView::findRelationships";

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// The steps of the process (parameter: the process's id).
ZQSTRING processSteps() {
    return "(select target_rztid from " + relationship() +
           " WHERE relation_name='Process_TO_BV' and source_rztid = ? )";
}

// One relationship row a of the relation as a row (number, source, target);
// condition continues its WHERE clause.
ZQSTRING branch(int number, const char* relation, const ZQSTRING& condition) {
    ZQSTRING head;
    head.fromLong(number);
    return "SELECT " + head + ", a.source_rztid, a.target_rztid FROM " + relationship() +
           " a WHERE a.relation_name='" + relation + "' and " + condition;
}

// A data-flow row of a step of the process.
ZQSTRING dataFlow(int number, const char* relation) {
    return branch(number, relation, "a.source_rztid in " + processSteps());
}

constexpr const char* kSuccess = "BV_POSTCASCADE_TO_BV";
constexpr const char* kFailure = "BV_POSTCAS_TO_BVFAIL";

// A cascade row of the relation whose pair has (with) or has no row of the
// other cascade relation, to a step that is neither a notification nor a
// metadata publication step; ends gives the cascade's ends in or outside
// the process.
ZQSTRING cascade(int number, const char* relation, const char* other, bool with, const ZQSTRING& ends) {
    return branch(number, relation,
                  ends + " and a.target_rztid " + (with ? "IN" : "NOT IN") + " (select target_rztid from " +
                      relationship() + " where relation_name='" + other +
                      "' and source_rztid=a.source_rztid) and a.target_rztid not in (select rztid from " +
                      ZQConfiguration::getPrefix() +
                      ".businessview where (populationType = 12 OR populationType = 13))");
}

// The three kinds of cascade between ends: success only (4), failure only
// (5), both (6, read from the failure row).
ZQSTRING cascades(const ZQSTRING& ends) {
    return cascade(4, kSuccess, kFailure, false, ends) + " UNION " + cascade(5, kFailure, kSuccess, false, ends) +
           " UNION " + cascade(6, kFailure, kSuccess, true, ends);
}

// The statement of the selection with its number of parameters (each the
// process's id); empty for a selection other than 1, 2 or 3.
ZQSTRING relationsStatement(long dataFlag, unsigned& parameters) {
    // Data flow: 3 branches of one parameter. Cascades leaving a step of the
    // process (to a step anywhere, 3 branches of one parameter) and entering
    // one from a step outside it (3 branches of two), so that a cascade
    // inside the process comes once.
    const ZQSTRING flow = dataFlow(1, "BV_TO_Input_DR") + " UNION " + dataFlow(2, "BV_TO_Output_DR") + " UNION " +
                          dataFlow(3, "BV_TO_UDPManagedDR");
    const ZQSTRING cascading = cascades("a.source_rztid in " + processSteps()) + " UNION " +
                               cascades("a.target_rztid in " + processSteps() + " and a.source_rztid not in " +
                                        processSteps());
    switch (dataFlag) {
        case 1: parameters = 3; return flow;
        case 2: parameters = 9; return cascading;
        case 3: parameters = 12; return flow + " UNION " + cascading;
        default: parameters = 0; return ZQSTRING();
    }
}

}  // namespace

ZQRC BusinessView::findRelationships(DIRId& ProcessID, long dataFlag, ZQLIST<ZQSTRING>* sourceIDList,
                                     ZQLIST<ZQSTRING>* targetIDList, ZQLIST<ZQSTRING>* relationNameFlag) {
    QmdTrace trace(
        "BusinessView::findRelationships(DIRId & ProcessID,ZQLONG dataFlag,ZQLIST<DIRId> * sourceIDList,"
        "ZQLIST<DIRId> * targetIDList,ZQLIST<ZQLONG> * relationNameFlag)");
    if (!sourceIDList || !targetIDList || !relationNameFlag)
        return qmd::failure(qmd::kNullObject, kBVModule, kFind, {kBVClass, "findRelationships"});
    unsigned parameters = 0;
    const ZQSTRING sql = relationsStatement(dataFlag, parameters);
    // No statement for a selection that names neither kind: the caller
    // learns of it before anything runs.
    if (parameters == 0) {
        ZQRC rc = makeFailure({.code = zqcode::kOdbcPrepare,
                               .secondary = kSqlNoNativeCode,
                               .domain = ZQRC::ODBC,
                               .method = kFind});
        rc.SetSystemMessage("no relations selected: the data-flow flag is 1, 2 or 3");
        return rc;
    }
    qmd::Statement statement(qmd::controlConnection());
    if (ZQRC rc = statement.prepare(sql); rc != 0) return rc;
    // The process's id at every marker.
    for (unsigned n = 1; n <= parameters; ++n)
        if (ZQRC rc = qmd::bindChars(statement, n, ProcessID.getValue(), DIRId::kLength); rc != 0) return rc;
    SQLINTEGER number = 0;
    char source[DIRId::kLength + 1] = {}, target[DIRId::kLength + 1] = {};
    SQLLEN numberInd = 0, sourceInd = 0, targetInd = 0;
    if (ZQRC rc = statement.bindCol(1, SQL_C_SLONG, &number, 0, &numberInd); rc != 0) return rc;
    if (ZQRC rc = statement.bindCol(2, SQL_C_CHAR, source, sizeof source, &sourceInd); rc != 0) return rc;
    if (ZQRC rc = statement.bindCol(3, SQL_C_CHAR, target, sizeof target, &targetInd); rc != 0) return rc;
    auto idText = [](const char* buffer) {
        DIRId id;
        id.setValue(buffer);
        return id.toString();
    };
    ZQRC rc;
    while (statement.fetch(rc) == 1) {
        if (numberInd != SQL_NULL_DATA) {
            ZQSTRING text;
            text.fromLong(number);
            relationNameFlag->append(text);
        }
        if (sourceInd != SQL_NULL_DATA) sourceIDList->append(idText(source));
        if (targetInd != SQL_NULL_DATA) targetIDList->append(idText(target));
    }
    (void)statement.free();
    return rc;
}

namespace {

// The end of a process's flow: its steps that take no table from a step
// (read no table that a step writes) and start no cascade (bottom), or
// that give no table to a step and are started by no cascade (top). The
// tables' other ends are any step of the control database.
ZQSTRING flowEnd(const char* ownRelation, const char* otherRelation, const char* cascadeEnd) {
    const ZQSTRING r = relationship();
    return " where rztid in (select target_rztid from " + r +
           " where relation_name='Process_TO_BV' and source_rztid=?) and rztid not in ( SELECT SOURCE_RZTID FROM " +
           ZQConfiguration::getPrefix() + ".RELATIONSHIP WHERE RELATION_NAME = '" + ownRelation +
           "' and target_rztid in (select target_rztid from " + r + " where relation_name='" + otherRelation +
           "' )) and rztid not in (select " + cascadeEnd + " from " + r +
           " where (relation_name='BV_POSTCASCADE_TO_BV' OR relation_name='BV_POSTCAS_TO_BVFAIL'))";
}

}  // namespace

ZQRC BusinessView::listFirstBottomByProcess(Process* iprocess) {
    constexpr const char* kMethod = "BusinessView::listFirstBottomByProcess";
    if (!iprocess) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstBottomByProcess(Process * iprocess)",
                     .where = flowEnd("BV_TO_Input_DR", "BV_TO_Output_DR", "source_rztid"),
                     .ids = {iprocess->getDIRId()}});
}

ZQRC BusinessView::listFirstTopByProcess(Process* iprocess) {
    constexpr const char* kMethod = "BusinessView::listFirstTopByProcess";
    if (!iprocess) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTopByProcess(Process * iprocess)",
                     .where = flowEnd("BV_TO_Output_DR", "BV_TO_Input_DR", "target_rztid"),
                     .ids = {iprocess->getDIRId()}});
}
