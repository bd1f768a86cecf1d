// ZQExecDDLCommand (code 37, "execDDL"): has the agent run a requester's
// data-definition text on the connection an earlier command of its list
// opened: SQLStmt1 carries the text of the constructor unchanged, also an
// empty one or one of several statements; the server adds no terminator
// and checks nothing. Built from a step or a resource as its base is.
#pragma once

#include "ZQabsIRCommand.h"

class ZQExecDDLCommand : public ZQabsIRCommand {
public:
    ZQExecDDLCommand(const ZQSTRING& ddlText, int executionType, int isEssential);
    ~ZQExecDDLCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetDDLText() const { return ddlText; }

protected:
    ZQSTRING ddlText;
};
