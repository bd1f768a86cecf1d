// ZQRunPrepareStoredProcedureCommand (code 35, "prepareProcedure"): hands a
// step's stored-procedure program to the agent to be prepared when the step
// is promoted. Built as ZQRunUDPCommand is, its argument string always the
// stored-procedure form (BuildSPArgumentString), whatever the program type;
// there is no parent step ("0000000000", parent edition 0).
#pragma once

#include "ZQRunUserExitCommand.h"

class ZQRunPrepareStoredProcedureCommand : public ZQRunUserExitCommand {
public:
    ZQRunPrepareStoredProcedureCommand(int executionType, int isEssential);
    ~ZQRunPrepareStoredProcedureCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
    // Fills the argument string; BuildSPArgumentString reports a failure.
    virtual ZQRC BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance);
};
