/*
 * Ties the shared alias logic to DROP statements: the constructor fixes the kind and agent code,
 * Build collects the texts, and FormatMessage sends the one for the current repetition.
 */
#include "ZQDeleteAliasCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQDeleteAliasCommand::ZQDeleteAliasCommand(int executionType, int isEssential)
    : ZQabsAliasCommand(executionType, isEssential, AliasStatement::Drop, AGENT_DELETE_ALIAS) {
    KernelTrace trace("ZQDeleteAliasCommand::Constructor");
}

ZQDeleteAliasCommand::~ZQDeleteAliasCommand() { KernelTrace trace("ZQDeleteAliasCommand::Destructor"); }

// Same code as the constructor gives the base, which formatStatement sends.
int ZQDeleteAliasCommand::GetCommandType() const { return AGENT_DELETE_ALIAS; }

ZQRC ZQDeleteAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQDeleteAliasCommand::Build";
    KernelTrace trace(kMethod);
    // A null name asks for every alias.
    return collect(step, edition, kMethod, nullptr);
}

ZQRC ZQDeleteAliasCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDeleteAliasCommand::FormatMessage");
    return formatStatement(agent, queue);
}
