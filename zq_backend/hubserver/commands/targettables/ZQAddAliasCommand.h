// ZQAddAliasCommand (code 6, "createAlias"): as ZQCreateAliasCommand, for the
// one alias of the step that the constructor names: the first alias in
// relation order whose name equals it exactly (letter case counts), one
// statement; 7358 when the step has no alias of that name, and nothing is
// sent.
#pragma once

#include "ZQCreateAliasCommand.h"

class ZQAddAliasCommand : public ZQCreateAliasCommand {
public:
    ZQAddAliasCommand(const ZQSTRING& aliasName, int executionType, int isEssential);
    ~ZQAddAliasCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;

    const ZQSTRING& GetAliasName() const { return aliasName; }

protected:
    ZQSTRING aliasName;
};
