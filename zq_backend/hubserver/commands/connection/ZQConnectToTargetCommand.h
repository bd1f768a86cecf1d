// ZQConnectToTargetCommand (code 4, "connectToTarget"): opens the agent's
// connection to the target of a step, or of a resource list's target, and
// tells the agent the schema prefix of the control tables (row "prefix" of
// component QMD; 7101 when it is missing, and nothing is sent).
//
// From a step: the step's target, its sub-type sent as stored. A step whose
// program (of type 9) works in its source database and that has no target
// connects to its source instead, whose sub-type 120 is replaced by its real
// sub-type. Otherwise a target that cannot be read is 7019.
//
// From a resource: 7018 when none is given, 7316 for a flat-file source on
// the network (database type 70), which cannot be a target.
//
// After a successful reply the target's recorded database version, server
// name and default delimiter are refreshed from what the agent reported
// (ZQConnectCommand::storeReported).
#pragma once

#include "ZQConnectCommand.h"

class ZQConnectToTargetCommand : public ZQConnectCommand {
public:
    ZQConnectToTargetCommand(int executionType, int isEssential);
    ~ZQConnectToTargetCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    void ExecuteComplete(const ZQRC& result) override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetControlQualifier() const { return controlQualifier; }

protected:
    ZQSTRING controlQualifier;
};
