// ZQDeleteJRSubscriptionCommand (code 41, "deleteJRSubscription"): removes
// a replication step's subscription: SQLStmt1 carries the statements that
// delete it from the replication control server's tables, SQLStmt2 those
// that delete it at the source, both as the step gives them.
//
// A request that cannot be addressed is reported by the base (7159) and
// once more by this command under its own method name.
#pragma once

#include "ZQabsCommand.h"

class ZQDeleteJRSubscriptionCommand : public ZQabsCommand {
public:
    ZQDeleteJRSubscriptionCommand(int executionType, int isEssential);
    ~ZQDeleteJRSubscriptionCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, then code 41 and the two texts.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetControlSQL() const { return controlSQL; }
    const ZQSTRING& GetSourceSQL() const { return sourceSQL; }

protected:
    ZQSTRING controlSQL;
    ZQSTRING sourceSQL;
};
