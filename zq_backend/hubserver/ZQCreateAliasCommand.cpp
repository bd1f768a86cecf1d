/*
 * Turns the aliases of a step into create statements and puts them into the agent message, one per
 * repetition. Build has to come first: it fills statements, whose size is the number of
 * executions, and FormatMessage then picks the entry at repetitionCounter.
 */
#include "ZQCreateAliasCommand.h"

#include "aliasstatements.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQCreateAliasCommand::ZQCreateAliasCommand(int executionType, int isEssential)
    : ZQabsRepeatedCommand(executionType, isEssential) {
    KernelTrace trace("ZQCreateAliasCommand::Constructor");
}

ZQCreateAliasCommand::~ZQCreateAliasCommand() { KernelTrace trace("ZQCreateAliasCommand::Destructor"); }

int ZQCreateAliasCommand::GetCommandType() const { return AGENT_CREATE_ALIAS; }

int ZQCreateAliasCommand::GetNumberToExecute() const { return static_cast<int>(statements.size()); }

ZQRC ZQCreateAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQCreateAliasCommand::Build";
    KernelTrace trace(kMethod);
    return collect(step, edition, kMethod, nullptr);
}

// Does the work of Build, which passes its own name as method for the reports and null as
// onlyName; the final report gets a null onlyName as an empty name.
ZQRC ZQCreateAliasCommand::collect(BusinessView* step, ZQBusinessEdition* edition, const char* method,
                                   const ZQSTRING* onlyName) {
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (!step) {
        report(logQMDError, rc, method, srvcode::kAliasesNotRead);
        return rc;
    }
    const AliasWalk walk = collectAliasStatements(*step, AliasStatement::Create, onlyName, statements);
    return reportAliasWalk(walk, AliasStatement::Create, method, GetTypeName(), stepName,
                           static_cast<int>(editionNumber), onlyName ? *onlyName : ZQSTRING());
}

ZQRC ZQCreateAliasCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCreateAliasCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    const auto at = static_cast<std::size_t>(repetitionCounter);
    // With two statements, counters 0 and 1 select them, and 2 gives an empty statement instead of
    // a read past the end.
    agentMessage.SetSQLStmt1(at < statements.size() ? statements[at] : ZQSTRING());
    agentMessage.SetSubCommand(AGENT_CREATE_ALIAS);
    return rc;
}
