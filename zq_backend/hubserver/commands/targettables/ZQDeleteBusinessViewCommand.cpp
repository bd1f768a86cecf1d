/*
 * Has the step generate its DROP statement in Build and keeps the text for FormatMessage, which
 * adds it to the agent message with the subcommand. The step is not touched again after Build.
 */
#include "ZQDeleteBusinessViewCommand.h"

#include "BusinessView.h"
#include "DIRBase.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQDeleteBusinessViewCommand::ZQDeleteBusinessViewCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQDeleteBusinessViewCommand::Constructor");
}

ZQDeleteBusinessViewCommand::~ZQDeleteBusinessViewCommand() {
    KernelTrace trace("ZQDeleteBusinessViewCommand::Destructor");
}

int ZQDeleteBusinessViewCommand::GetCommandType() const { return AGENT_DELETE_BUSINESS_VIEW; }

ZQRC ZQDeleteBusinessViewCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQDeleteBusinessViewCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    // The generator runs inside DIRBase::sync, and the lambda writes its failure into the same rc
    // that is tested below.
    if (step)
        dropStatement = DIRBase::sync({kMethod, DIRBase::SyncName::AcquireOnly}, rc,
                                      [&] { return step->genDropStmt(rc); });
    // With a null step rc is still 0, so the step is tested as well; otherwise the command would
    // end without any report.
    if (rc != 0 || !step) report(logQMDError, rc, kMethod, srvcode::kDropNotMade);
    return rc;
}

ZQRC ZQDeleteBusinessViewCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDeleteBusinessViewCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(dropStatement);
    agentMessage.SetSubCommand(AGENT_DELETE_BUSINESS_VIEW);
    return rc;
}
