#include "ZQDeleteEditionCommand.h"

#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepstatements.h"

ZQDeleteEditionCommand::ZQDeleteEditionCommand(std::int32_t editionToDelete, int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential), editionToDelete(editionToDelete) {
    KernelTrace trace("ZQDeleteEditionCommand::Constructor");
    agentCancellable = 1;
}

ZQDeleteEditionCommand::~ZQDeleteEditionCommand() { KernelTrace trace("ZQDeleteEditionCommand::Destructor"); }

int ZQDeleteEditionCommand::GetCommandType() const { return AGENT_DELETE_EDITION; }

ZQRC ZQDeleteEditionCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQDeleteEditionCommand::Build";
    KernelTrace trace(kMethod);
    if (editionToDelete == 0 && edition) editionToDelete = edition->getEditionNumber();
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (step && edition) sqlText = tokenizedStatement(*step, StepStatement::Delete, *edition, editionToDelete, rc);
    if (rc != 0 || !step || !edition)
        report(logQMDError, rc, kMethod, srvcode::kDeleteNotMade, ZQSTRING::number(editionToDelete));
    return rc;
}

ZQRC ZQDeleteEditionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDeleteEditionCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(sqlText);
    agentMessage.EditionToDelete = editionToDelete;
    agentMessage.SetSubCommand(AGENT_DELETE_EDITION);
    return rc;
}
