// The find dialog's step searches. The find builder writes the conditions
// (checked literals only; the mode numbers turned into mode texts; integer
// and time-stamp columns compared through their text form, the same on
// every back end) as one group, then the restriction to the steps of a
// process or of a subject's processes, whose one marker takes that object's
// id. The step object is the cursor over the found steps, in name order.
// Without a process searched, it lists each found step once per process
// that holds it (within a subject, once per process of the subject), and
// the caller's process object runs the processes' search over the same
// pairs in the same order beside it (Process::listFirstByStepFind), so
// that each row loads a step and a process that holds that very step.
#include <cstdlib>

#include "BusinessView.h"
#include "Process.h"
#include "Subject.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "findcondition.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr findType kModeAttribute = 22;

// The mode's number as the mode's text ("None" for anything else).
ZQSTRING modeText(findType identifier, const ZQSTRING& value) {
    if (identifier != kModeAttribute) return value;
    const long number = std::atol(value.toAscii().c_str());
    return bvcol::statusText(bvenum::isStatus(number) ? static_cast<std::int32_t>(number) : 0);
}

const FindConditionForm kForm{
    .qmdClass = kBVClass, .module = kBVModule, .stepForm = true, .translate = modeText, .table = "businessview"};

const SqlDialect& dialect() { return qmd::controlConnection().dialect(); }

}  // namespace

ZQSTRING BusinessView::buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                         int, ZQRC& rc) {
    QmdTrace trace("BusinessView::buildFindInfoBase");
    return buildFindCondition(kForm, dialect(), findList, AndSeparator, rc);
}

ZQRC BusinessView::buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                                ZQSTRING& whereClause) {
    QmdTrace trace("BusinessView::buildWhereIn");
    return ::buildWhereIn(kForm, dialect(), newCompValue, KVTColumn, OperEx, whereClause);
}

ZQRC BusinessView::buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                                     ZQSTRING& whereClause) {
    QmdTrace trace("BusinessView::buildWhereBetween");
    return ::buildWhereBetween(kForm, dialect(), newCompValue, KVTColumn, OperEx, whereClause);
}

ZQRC BusinessView::listFirstByFind(ZQLIST<SearchCriteria*>*, int, int) {
    QmdTrace trace("BusinessView::listFirstByFind");
    return ZQRC();
}

ZQRC BusinessView::openFind(const StepFind& find, Process& retProcess) {
    ZQRC rc;
    const SearchCondition condition =
        buildSearchCondition(kForm, dialect(), find.findList, find.andSeparator,
                             find.subject ? SearchRestriction::StepsOfSubject : SearchRestriction::StepsOfProcess,
                             find.within, rc);
    findPaired = false;
    if (rc != 0) {
        closeList();  // a refused condition leaves no list open
        return rc.AddComment(find.method);
    }
    if (find.within && !find.withinStored) {
        closeList();
        return qmd::failure(qmd::kNotStored, kBVModule, find.method, {kBVClass, name});
    }
    // Within one process the caller knows the process: each step once, and
    // retProcess is not touched.
    const bool paired = find.subject || !find.within;
    std::vector<DIRId> ids;
    ZQSTRING pairs;
    if (paired) {
        ZQSTRING r;
        if (rc = qmd::controlTable(qmd::controlConnection(), "relationship", r); rc != 0) return rc.AddComment(find.method);
        pairs = " bv join (select distinct target_rztid as foundid, source_rztid as ownerid from " + r +
                " where relation_name = 'Process_TO_BV'";
        if (find.within) {
            pairs += " and source_rztid in (select target_rztid from " + r +
                     " where relation_name = 'COLL_TO_Process' and source_rztid = ?)";
            ids.push_back(find.within->getDIRId());
        }
        pairs += u") p on p.foundid = bv.rztid";
    }
    if (find.within) ids.push_back(find.within->getDIRId());
    rc = openList({.method = find.method,
                   .signature = find.signature,
                   .where = pairs + condition.text() + (paired ? " ORDER BY NAME, rztid, p.ownerid " : " ORDER BY NAME "),
                   .ids = ids});
    if (rc != 0 || !paired) return rc;
    findPaired = true;
    return retProcess.listFirstByStepFind(condition);
}

ZQRC BusinessView::listFirstByFindProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                          int, Process* iprocess, Process& retProcess) {
    return openFind({.method = "BusinessView::listFirstByFindProcess",
                     .signature = "BusinessView::listFirstByFindProcess(ZQLIST<SearchCriteria*> * findList,const "
                                  "ZQBOOL AndSeparator,int caseSensitive,Process * iprocess,Process & "
                                  "retProcess)",
                     .findList = findList,
                     .andSeparator = AndSeparator,
                     .within = iprocess,
                     .withinStored = iprocess && iprocess->isValid(),
                     .subject = false},
                    retProcess);
}

ZQRC BusinessView::listFirstByFindSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                          int, Subject* isub, Process& retProcess) {
    return openFind({.method = "BusinessView::listFirstByFindSubject",
                     .signature = "BusinessView::listFirstByFindSubject(ZQLIST<SearchCriteria*> * findList,const "
                                  "ZQBOOL AndSeparator,int caseSensitive,Subject * isub,Process & "
                                  "retProcess)",
                     .findList = findList,
                     .andSeparator = AndSeparator,
                     .within = isub,
                     .withinStored = isub && isub->isValid(),
                     .subject = true},
                    retProcess);
}

ZQRC BusinessView::listNextByFindInfo(Process& retProcess) {
    constexpr const char* kMethod = "BusinessView::listNextByFindInfo";
    QmdTrace trace(kMethod);
    if (ZQRC rc = checkListOpen(kMethod); rc != 0) return rc;
    ZQRC rc = listNext();
    if (rc == qmd::kNotFound) {
        findPaired = false;
        return qmd::failure(qmd::kNotFound, kBVModule, kMethod);
    }
    if (rc != 0 || !findPaired) return rc;
    return retProcess.listNextByStepFind();
}
