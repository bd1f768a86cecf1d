/*
 * Gathers alias statements through the walk in aliasstatements and serves them one per repetition;
 * the subclasses call collect from Build and formatStatement from FormatMessage.
 */
#include "ZQabsAliasCommand.h"

#include "kernelreport.h"
#include "servercodes.h"

ZQabsAliasCommand::ZQabsAliasCommand(int executionType, int isEssential, AliasStatement which, int agentCode)
    : ZQabsRepeatedCommand(executionType, isEssential), which_(which), agentCode_(agentCode) {}

int ZQabsAliasCommand::GetNumberToExecute() const { return static_cast<int>(statements.size()); }

ZQRC ZQabsAliasCommand::collect(BusinessView* step, ZQBusinessEdition* edition, const char* method,
                                const ZQSTRING* onlyName) {
    // Runs before the walk because the report below uses stepName and editionNumber, which are
    // inherited state.
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (!step) {
        report(logQMDError, rc, method, srvcode::kAliasesNotRead);
        return rc;
    }
    const AliasWalk walk = collectAliasStatements(*step, which_, onlyName, statements);
    // Also called after a good walk, for which it logs nothing and returns 0.
    return reportAliasWalk(walk, which_, method, GetTypeName(), stepName, static_cast<int>(editionNumber),
                           onlyName ? *onlyName : ZQSTRING());
}

ZQRC ZQabsAliasCommand::formatStatement(ZQDBAgent& agent, ZQMessageQ& queue) {
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    const auto at = static_cast<std::size_t>(repetitionCounter);
    // A counter past the last statement gives an empty text instead of an out-of-range read.
    agentMessage.SetSQLStmt1(at < statements.size() ? statements[at] : ZQSTRING());
    agentMessage.SetSubCommand(agentCode_);
    return rc;
}
