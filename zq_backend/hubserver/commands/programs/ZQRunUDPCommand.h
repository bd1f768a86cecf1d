// ZQRunUDPCommand (code 26, "runUDP"): has the agent run the program of a
// step (the step's program instance) when the step is populated or
// replaced. Build reads the program (ZQRunUserExitCommand::takeProgram)
// and its argument string: for a stored procedure (program type 4) the
// self-delimiting string of BuildSPArgumentString (7042 on a failure), for
// any other type the instance's parameter text with every token replaced
// for the run (7041 on a failure), with the parent step of the constructor
// or, without one, none (ZQRunUserExitCommand::ParentIdForRun).
#pragma once

#include "ZQRunUserExitCommand.h"

class ZQRunUDPCommand : public ZQRunUserExitCommand {
public:
    ZQRunUDPCommand(int executionType, int isEssential, const ZQSTRING& parentStepId, std::int32_t parentEditionNumber);
    ~ZQRunUDPCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    // Fills the argument string; the failure is reported.
    virtual ZQRC BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance);
};
