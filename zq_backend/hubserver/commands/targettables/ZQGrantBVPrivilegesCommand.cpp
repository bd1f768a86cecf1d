/*
 * Collects the step's GRANT statements in Build and sends them one per repetition. The size of the
 * list is the number of repetitions, and the inherited repetitionCounter selects the statement
 * that FormatMessage puts in the message.
 */
#include "ZQGrantBVPrivilegesCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQGrantBVPrivilegesCommand::ZQGrantBVPrivilegesCommand(int executionType, int isEssential)
    : ZQabsRepeatedCommand(executionType, isEssential) {
    KernelTrace trace("ZQGrantBVPrivilegesCommand::Constructor");
}

ZQGrantBVPrivilegesCommand::~ZQGrantBVPrivilegesCommand() {
    KernelTrace trace("ZQGrantBVPrivilegesCommand::Destructor");
}

int ZQGrantBVPrivilegesCommand::GetCommandType() const { return AGENT_GRANT_BV_PRIVILEGE; }

int ZQGrantBVPrivilegesCommand::GetNumberToExecute() const { return static_cast<int>(statements.size()); }

ZQRC ZQGrantBVPrivilegesCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQGrantBVPrivilegesCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    // Building again replaces the earlier statements instead of adding to them, and a failure
    // below leaves the list empty, so no request is counted.
    statements.clear();
    if (step) {
        const ZQLIST<ZQSTRING> grants = step->sync_getGrantStatementList(rc);
        if (rc == 0)
            for (const ZQSTRING& grant : grants) statements.push_back(grant);
    }
    if (rc != 0 || !step) report(logQMDError, rc, kMethod, srvcode::kGrantsNotMade);
    return rc;
}

ZQRC ZQGrantBVPrivilegesCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQGrantBVPrivilegesCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    const auto at = static_cast<std::size_t>(repetitionCounter);
    // With three statements, counters 0 to 2 select one each; a counter of 3 or more gives an
    // empty text instead of reading past the end of the vector.
    agentMessage.SetSQLStmt1(at < statements.size() ? statements[at] : ZQSTRING());
    agentMessage.SetSubCommand(AGENT_GRANT_BV_PRIVILEGE);
    return rc;
}
