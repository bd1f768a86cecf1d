// The cascades of a process: relationship rows from the process to the
// step or process that follows its run on success (..POSTCAS) or on failure
// (..POSTCAF); an unconditional cascade is both rows. The lists read the
// process cascades back, for the server and for the GUI.
#include <sqlext.h>

#include <string_view>

#include "BusinessView.h"
#include "Process.h"
#include "controlsql.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kSuccess = "Process_TO_PRPOSTCAS";
constexpr const char* kFailure = "Process_TO_PRPOSTCAF";
// The length of "Process::", before an operation's name in its method name.
constexpr std::size_t kClassPrefix = 9;

ZQRC notStored(const char* method, const ZQSTRING& name) {
    return qmd::failure(qmd::kNotStored, kProcessModule, method, {kProcessClass, name});
}

ZQRC noTarget(const char* method, const char* operation) {
    return qmd::failure(qmd::kNullObject, kProcessModule, method, {kProcessClass, operation});
}

}  // namespace

// --- inserts and removes ---------------------------------------------------------------

ZQRC Process::insertCascades(std::initializer_list<RelationCollectionBase*> rels, DIRBase* target,
                             const char* method, const char* operation) {
    if (!stored) return notStored(method, name);
    if (!target) return noTarget(method, operation);
    for (RelationCollectionBase* rel : rels) {
        ZQRC rc = rel->addDB(target, 0);
        // A cascade that exists already is no failure, and nothing was written.
        if (rc == qmd::kDuplicateTarget) rc.SetCode(0);
        if (rc != 0) return rc;  // an unconditional insert keeps its first row
    }
    return ZQRC();
}

ZQRC Process::removeCascades(std::initializer_list<RelationCollectionBase*> rels, DIRBase* target,
                             const char* method, const char* operation) {
    if (!stored) return notStored(method, name);
    if (!target) return noTarget(method, operation);
    for (RelationCollectionBase* rel : rels)
        if (ZQRC rc = rel->destroyDB(target); rc != 0) return rc;
    return ZQRC();
}

ZQRC Process::insertPostCascadeToBV(BusinessView* pcBVP) {
    return insertCascades({&stepSuccessRel}, pcBVP, "Process::insertPostCascadeToBv",
                          "insertPostCascadeToBV");
}

ZQRC Process::insertPostCascadeToBVFail(BusinessView* pcBVP) {
    return insertCascades({&stepFailureRel}, pcBVP, "Process::insertPostCascadeToBvFail",
                          "insertPostCascadeToBVFail");
}

ZQRC Process::insertPostCascadeToBVUnconditional(BusinessView* pcBVP) {
    return insertCascades({&stepSuccessRel, &stepFailureRel}, pcBVP,
                          "Process::insertPostCascadeToBvUnconditional",
                          "insertPostCascadeToBVUnconditional");
}

ZQRC Process::insertPostCascadeToPR(Process* pc) {
    return insertCascades({&processSuccessRel}, pc, "Process::insertPostCascadeToPR",
                          "insertPostCascadeToPR");
}

ZQRC Process::insertPostCascadeToPRFail(Process* pc) {
    return insertCascades({&processFailureRel}, pc, "Process::insertPostCascadeToPRFail",
                          "insertPostCascadeToPRFail");
}

ZQRC Process::insertPostCascadeToPRUnconditional(Process* pc) {
    return insertCascades({&processSuccessRel, &processFailureRel}, pc,
                          "Process::insertPostCascadeToPRUnconditional",
                          "insertPostCascadeToPRUnconditional");
}

ZQRC Process::removePostCascadeToBV(BusinessView* pcBVP) {
    return removeCascades({&stepSuccessRel}, pcBVP, "Process::removePostCascadeToBv",
                          "removePostCascadeToBV");
}

ZQRC Process::removePostCascadeToBVFail(BusinessView* pcBVP) {
    return removeCascades({&stepFailureRel}, pcBVP, "Process::removePostCascadeToBvFail",
                          "removePostCascadeToBVFail");
}

ZQRC Process::removePostCascadeToBVUnconditional(BusinessView* pcBVP) {
    return removeCascades({&stepSuccessRel, &stepFailureRel}, pcBVP,
                          "Process::removePostCascadeToBv", "removePostCascadeToBVUnconditional");
}

ZQRC Process::removePostCascadeToPR(Process* pc) {
    return removeCascades({&processSuccessRel}, pc, "Process::removePostCascadeToPR",
                          "removePostCascadeToPR");
}

ZQRC Process::removePostCascadeToPRFail(Process* pc) {
    return removeCascades({&processFailureRel}, pc, "Process::removePostCascadeToPRFail",
                          "removePostCascadeToPRFail");
}

ZQRC Process::removePostCascadeToPRUnconditional(Process* pc) {
    return removeCascades({&processSuccessRel, &processFailureRel}, pc,
                          "Process::removePostCascadeToPR", "removePostCascadeToPRUnconditional");
}

// --- lists -----------------------------------------------------------------------------

// One cascade list: the processes at the other end of parentPR's rows of
// `relation`, where parentPR stands on the `own` side. A GUI list keeps
// those whose rows with parentPR under `other` exist (`otherTest` "in") or
// do not ("not in"); a server list instead keeps those with an activated
// schedule.
struct Process::CascadeList {
    const char* method;
    const char* own;  // the column of parentPR's id
    const char* relation;
    const char* otherTest = nullptr;  // null: a server list
    const char* other = nullptr;
};

namespace {

const char* otherSide(const char* own) {
    return std::string_view(own) == "source_rztid" ? "target_rztid" : "source_rztid";
}

}  // namespace

ZQRC Process::listCascades(const CascadeList& l, Process* parentPR) {
    const ZQSTRING calledFrom = ZQSTRING("Called from ") + l.method;
    if (!parentPR) return noTarget(l.method, l.method + kClassPrefix);
    ZQSTRING r;
    if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", r); rc != 0)
        return rc.AddComment(calledFrom);
    const char* far = otherSide(l.own);
    // The ids of the processes at the far end of parentPR's rows of a relation.
    auto ends = [&](const char* relation) {
        return ZQSTRING("select ") + far + " from " + r + " WHERE " + l.own +
               " = ? and relation_name = '" + relation + "'";
    };
    ZQSTRING where = " WHERE rztid in (" + ends(l.relation);
    if (l.otherTest)
        where += ZQSTRING(" and ") + far + " " + l.otherTest + " (" + ends(l.other) + "))";
    else
        where += ZQSTRING(") and scheduleActivated=1");
    auto select = std::make_unique<DIRSelect>(proccol::table(), where);
    // parentPR's id stands for every marker.
    listParm = parentPR->getDIRId();
    const unsigned markers = l.otherTest ? 2 : 1;
    for (unsigned i = 1; i <= markers; ++i)
        (void)select->addParm(i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                              listParm.getValue(), DIRId::kLength, nullptr);
    return openList(std::move(select), l.method, calledFrom);
}

ZQRC Process::listFirstByPostCascade(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascade",
                         .own = "source_rztid",
                         .relation = kSuccess},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeFail(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeFail",
                         .own = "source_rztid",
                         .relation = kFailure},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeGUI",
                         .own = "source_rztid",
                         .relation = kSuccess,
                         .otherTest = "not in",
                         .other = kFailure},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeFailGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeFailGUI",
                         .own = "source_rztid",
                         .relation = kFailure,
                         .otherTest = "not in",
                         .other = kSuccess},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeUnconditionalGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeUnconditionalGUI",
                         .own = "source_rztid",
                         .relation = kFailure,
                         .otherTest = "in",
                         .other = kSuccess},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeFromGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeFromGUI",
                         .own = "target_rztid",
                         .relation = kSuccess,
                         .otherTest = "not in",
                         .other = kFailure},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeFromFailGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeFromFailGUI",
                         .own = "target_rztid",
                         .relation = kFailure,
                         .otherTest = "not in",
                         .other = kSuccess},
                        parentPR);
}

ZQRC Process::listFirstByPostCascadeFromUnconditionalGUI(Process* parentPR) {
    return listCascades({.method = "Process::listFirstByPostCascadeFromUnconditionalGUI",
                         .own = "target_rztid",
                         .relation = kFailure,
                         .otherTest = "in",
                         .other = kSuccess},
                        parentPR);
}
