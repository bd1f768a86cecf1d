// The lists of steps relative to a process: the root steps with which a run
// of the whole process starts, the steps outside it linked to it by a
// cascade, and, for a step, the steps of its own process that it cascades
// to or whose tables it reads.
#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "trace.h"

namespace {

// The steps of the process (its id the parameter).
ZQSTRING stepsOfProcess() {
    return "(select target_rztid from " + ZQConfiguration::getPrefix() +
           ".relationship where relation_name='Process_TO_BV' and source_rztid=?)";
}

// The steps linked by a cascade row (success or failure) to a step of the
// process: the listed end of such rows whose other end is in the process.
ZQSTRING cascadeLinked(const char* listed, const char* given) {
    return ZQSTRING("select ") + listed + "_rztid from " + ZQConfiguration::getPrefix() +
           ".RELATIONSHIP WHERE (relation_name = 'BV_POSTCASCADE_TO_BV' OR relation_name = 'BV_POSTCAS_TO_BVFAIL') "
           "and " +
           given + "_rztid in " + stepsOfProcess();
}

}  // namespace

ZQRC BusinessView::listFirstRootByProcessProd(Process* iprocess) {
    constexpr const char* kMethod = "BusinessView::listFirstRootByProcessProd";
    if (!iprocess) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    // Not a root: a step that a step of the process cascades to, or one
    // that writes a transient table of a source other than a LAN flat file.
    const ZQSTRING where =
        " where rztid in " + stepsOfProcess() + " and rztid not in (select target_rztid from " + prefix +
        ".relationship where (relation_name='BV_POSTCASCADE_TO_BV' OR relation_name='BV_POSTCAS_TO_BVFAIL') and  "
        "source_rztid in " +
        stepsOfProcess() + ") and rztid NOT in (select source_rztid from " + prefix +
        ".relationship where (relation_name='BV_TO_Output_DR' or relation_name='BV_TO_UDPManagedDR') and "
        "target_rztid in (select rztid from " +
        prefix + ".dataresource where persistentflag=0 and rztid in (select target_rztid from " + prefix +
        ".relationship where relation_name='IR_TO_DR_Rel' and source_rztid in (select rztid from " + prefix +
        ".inforesource where dbtype != 'Flat File LAN')))) and status='Production' ";
    const DIRId process = iprocess->getDIRId();
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstRootByProcessProd(Process * iprocess)",
                     .where = where,
                     .ids = {process, process},
                     .bareComment = true});
}

ZQRC BusinessView::listFirstCascadeExcludeByProcess(DIRId& processId) {
    constexpr const char* kMethod = "BusinessView::listFirstCascadeExcludeByProcess";
    // The union's operands stand without parentheses of their own, which
    // not every database accepts.
    const ZQSTRING where = " WHERE rztid in (" + cascadeLinked("target", "source") + " UNION " +
                           cascadeLinked("source", "target") + ") and rztid NOT IN " + stepsOfProcess() +
                           " and  (populationType <> 12 and populationType <> 13) order by name";
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstCascadeExcludeByProcess(DIRId & processId)",
                     .where = where,
                     .ids = {processId, processId, processId}});
}

ZQRC BusinessView::stepProcessList(BusinessView* parentBV, const char* member, const ZQSTRING& where,
                                   bool stepTwice, bool withComment) {
    const std::string method = std::string("BusinessView::") + member;
    if (!parentBV) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method.c_str());
    const std::string signature = method + "(BusinessView * parentBV)";
    if (getDebugQMD() > 3) traceEnter(kQmdTs, signature);
    // The step's process, read before anything of a list: an earlier list
    // of this object is over either way.
    ZQRC rc;
    const DIRId step = parentBV->getDIRId();
    const Process* process = parentBV->getProcess(rc);
    if (rc != 0) {
        closeList();
        return withComment ? rc.AddComment(ZQSTRING("Called from ") + method.c_str()) : rc;
    }
    if (!process) {
        // A step in no process has no steps of its process: the end of the
        // list without a statement.
        closeList();
        rc = qmd::failure(qmd::kNotFound, kBVModule, method.c_str(), {kBVClass, name});
        if (getDebugQMD() > 3) traceExit(kQmdTs, signature);
        return rc;
    }
    std::vector<DIRId> ids = {step};
    if (stepTwice) ids.push_back(step);
    ids.push_back(process->getDIRId());
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = where,
                     .ids = std::move(ids),
                     .entered = true});
}

namespace {

// The targets of the step's rows of the cascade relation that belong to
// the process, less notification and publication steps.
ZQSTRING cascadeInProcess(const char* relation) {
    return " WHERE rztid in (select target_rztid from " + ZQConfiguration::getPrefix() +
           ".RELATIONSHIP WHERE source_rztid = ? and relation_name = '" + relation + "' and target_rztid in " +
           stepsOfProcess() + ") and  populationType <> 12 and populationType <>13";
}

}  // namespace

ZQRC BusinessView::listFirstByPostCascadeExclude(BusinessView* parentBV) {
    return stepProcessList(parentBV, "listFirstByPostCascadeExclude", cascadeInProcess("BV_POSTCASCADE_TO_BV"), false,
                           true);
}

ZQRC BusinessView::listFirstByPostCascadeFailExclude(BusinessView* parentBV) {
    return stepProcessList(parentBV, "listFirstByPostCascadeFailExclude", cascadeInProcess("BV_POSTCAS_TO_BVFAIL"),
                           false, true);
}

ZQRC BusinessView::listFirstChildBVExclude(BusinessView* parentBV) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    const ZQSTRING where = " WHERE (rztid  <> ?) and RZTID IN ( SELECT SOURCE_RZTID FROM " + prefix +
                           ".RELATIONSHIP WHERE (RELATION_NAME = 'BV_TO_Output_DR' or "
                           "RELATION_NAME='BV_TO_UDPManagedDR') and target_rztid in (select target_rztid from " +
                           prefix + ".relationship where relation_name='BV_TO_Input_DR' and source_rztid =? )) and " +
                           "rztid in " + stepsOfProcess();
    return stepProcessList(parentBV, "listFirstChildBVExclude", where, true, false);
}
