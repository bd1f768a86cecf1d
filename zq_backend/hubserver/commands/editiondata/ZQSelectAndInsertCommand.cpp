#include "ZQSelectAndInsertCommand.h"

#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepstatements.h"

ZQSelectAndInsertCommand::ZQSelectAndInsertCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQSelectAndInsertCommand::Constructor");
    agentCancellable = 1;
}

ZQSelectAndInsertCommand::~ZQSelectAndInsertCommand() { KernelTrace trace("ZQSelectAndInsertCommand::Destructor"); }

int ZQSelectAndInsertCommand::GetCommandType() const { return AGENT_SELECT_AND_INSERT_EDITION; }

ZQRC ZQSelectAndInsertCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQSelectAndInsertCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    dataRequired = 0;
    if (step && edition)
        sqlText = tokenizedStatement(*step, StepStatement::Insert, *edition, edition->getEditionNumber(), rc);
    if (rc != 0 || !step || !edition) report(logQMDError, rc, kMethod, srvcode::kInsertNotMade);
    return rc;
}

ZQRC ZQSelectAndInsertCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQSelectAndInsertCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(sqlText);
    agentMessage.DataRequiredFlag = dataRequired;
    agentMessage.SetSubCommand(AGENT_SELECT_AND_INSERT_EDITION);
    return rc;
}
