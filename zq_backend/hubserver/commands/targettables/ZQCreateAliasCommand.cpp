/*
 * Ties the shared alias logic to CREATE statements: the constructor fixes the kind and agent code,
 * Build collects the texts, and FormatMessage sends the one for the current repetition.
 */
#include "ZQCreateAliasCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQCreateAliasCommand::ZQCreateAliasCommand(int executionType, int isEssential)
    : ZQabsAliasCommand(executionType, isEssential, AliasStatement::Create, AGENT_CREATE_ALIAS) {
    KernelTrace trace("ZQCreateAliasCommand::Constructor");
}

ZQCreateAliasCommand::~ZQCreateAliasCommand() { KernelTrace trace("ZQCreateAliasCommand::Destructor"); }

// Same code as the constructor gives the base, which formatStatement sends.
int ZQCreateAliasCommand::GetCommandType() const { return AGENT_CREATE_ALIAS; }

ZQRC ZQCreateAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQCreateAliasCommand::Build";
    KernelTrace trace(kMethod);
    // A null name asks for every alias.
    return collect(step, edition, kMethod, nullptr);
}

ZQRC ZQCreateAliasCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCreateAliasCommand::FormatMessage");
    return formatStatement(agent, queue);
}
