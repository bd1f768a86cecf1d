/*
 * Narrows the delete-alias command to one name; only Build differs, and formatting and counting
 * requests stay inherited.
 */
#include "ZQRemoveAliasCommand.h"

#include "kerneltrace.h"

ZQRemoveAliasCommand::ZQRemoveAliasCommand(const ZQSTRING& aliasName, int executionType, int isEssential)
    : ZQDeleteAliasCommand(executionType, isEssential), aliasName(aliasName) {
    KernelTrace trace("ZQRemoveAliasCommand::Constructor");
}

ZQRemoveAliasCommand::~ZQRemoveAliasCommand() { KernelTrace trace("ZQRemoveAliasCommand::Destructor"); }

ZQRC ZQRemoveAliasCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRemoveAliasCommand::Build";
    KernelTrace trace(kMethod);
    // The non-null name makes the walk stop at its first match.
    return collect(step, edition, kMethod, &aliasName);
}
