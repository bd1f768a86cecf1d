/*
 * Collects the drop statements for a step's aliases and hands them to the agent one message at a
 * time. The statements gathered by Build set how many executions there are, and each FormatMessage
 * takes the one that repetitionCounter points at, so both depend on an earlier Build.
 */
#include "ZQDeleteAliasCommand.h"

#include "aliasstatements.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQDeleteAliasCommand::ZQDeleteAliasCommand(int executionType, int isEssential)
    : ZQabsRepeatedCommand(executionType, isEssential) {
    KernelTrace trace("ZQDeleteAliasCommand::Constructor");
}

ZQDeleteAliasCommand::~ZQDeleteAliasCommand() { KernelTrace trace("ZQDeleteAliasCommand::Destructor"); }

int ZQDeleteAliasCommand::GetCommandType() const { return AGENT_DELETE_ALIAS; }

int ZQDeleteAliasCommand::GetNumberToExecute() const { return static_cast<int>(statements.size()); }

ZQRC ZQDeleteAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQDeleteAliasCommand::Build";
    KernelTrace trace(kMethod);
    return collect(step, edition, kMethod, nullptr);
}

ZQRC ZQDeleteAliasCommand::collect(BusinessView* step, ZQBusinessEdition* edition, const char* method,
                                   const ZQSTRING* onlyName) {
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    // Tested only once the base Build has succeeded, because the walk below dereferences step; a
    // failure of the base is returned without a report from here.
    if (!step) {
        report(logQMDError, rc, method, srvcode::kAliasesNotRead);
        return rc;
    }
    const AliasWalk walk = collectAliasStatements(*step, AliasStatement::Drop, onlyName, statements);
    return reportAliasWalk(walk, AliasStatement::Drop, method, GetTypeName(), stepName,
                           static_cast<int>(editionNumber), onlyName ? *onlyName : ZQSTRING());
}

ZQRC ZQDeleteAliasCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDeleteAliasCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    // A negative counter becomes a very large index in this cast, so the single upper-bound test
    // below covers it too and yields an empty statement.
    const auto at = static_cast<std::size_t>(repetitionCounter);
    agentMessage.SetSQLStmt1(at < statements.size() ? statements[at] : ZQSTRING());
    agentMessage.SetSubCommand(AGENT_DELETE_ALIAS);
    return rc;
}
