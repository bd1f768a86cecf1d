// ZQConnectToJRControlCommand (code 4, "connectToTarget"): opens the
// agent's connection to the replication control server of a replication
// step, sent to the agent as an ordinary target connection with the schema
// prefix of the control tables (row "prefix" of component QMD; 7101 when it
// is missing). The connection data come from the step itself; no resource
// is held, so a successful connect writes nothing back. The integer its
// constructor takes first is kept and not read.
#pragma once

#include "ZQConnectCommand.h"

class ZQConnectToJRControlCommand : public ZQConnectCommand {
public:
    ZQConnectToJRControlCommand(int controlDatabaseFlag, int executionType, int isEssential);
    ~ZQConnectToJRControlCommand() override;

    using ZQConnectCommand::Build;
    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    void ExecuteComplete(const ZQRC& result) override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetControlQualifier() const { return controlQualifier; }

protected:
    ZQSTRING controlQualifier;
};
