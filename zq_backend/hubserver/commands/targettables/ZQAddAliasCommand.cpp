/*
 * Narrows the create-alias command to one name; only Build differs, and formatting and counting
 * requests stay inherited.
 */
#include "ZQAddAliasCommand.h"

#include "kerneltrace.h"

ZQAddAliasCommand::ZQAddAliasCommand(const ZQSTRING& aliasName, int executionType, int isEssential)
    : ZQCreateAliasCommand(executionType, isEssential), aliasName(aliasName) {
    KernelTrace trace("ZQAddAliasCommand::Constructor");
}

ZQAddAliasCommand::~ZQAddAliasCommand() { KernelTrace trace("ZQAddAliasCommand::Destructor"); }

ZQRC ZQAddAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQAddAliasCommand::Build";
    KernelTrace trace(kMethod);
    // The non-null name makes the walk stop at its first match.
    return collect(step, edition, kMethod, &aliasName);
}
