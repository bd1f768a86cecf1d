// ZQRemoveAliasCommand (code 8, "deleteAlias"): as ZQDeleteAliasCommand, for the
// one alias of the step that the constructor names: the first alias in
// relation order whose name equals it exactly (letter case counts), one
// statement; 7358 when the step has no alias of that name, and nothing is
// sent.
#pragma once

#include "ZQDeleteAliasCommand.h"

class ZQRemoveAliasCommand : public ZQDeleteAliasCommand {
public:
    ZQRemoveAliasCommand(const ZQSTRING& aliasName, int executionType, int isEssential);
    ~ZQRemoveAliasCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;

    const ZQSTRING& GetAliasName() const { return aliasName; }

protected:
    ZQSTRING aliasName;
};
