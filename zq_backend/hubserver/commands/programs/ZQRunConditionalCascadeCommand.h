// ZQRunConditionalCascadeCommand (code 26, "runUDP"): has the agent run the
// triggered program of a step, the program whose outcome decides which
// steps a tree job starts next. The agent receives exactly the request of a
// program run (ZQRunUserExitCommand): only the program differs, the step's
// triggered program instead of its own. Build reads it (7028 when the step
// has none or it cannot be read, 7040 for its type); the argument string is
// the stored-procedure form for program type 4 (its failures reported by
// BuildSPArgumentString alone), otherwise the parameter text with every
// token replaced, the parent step of the constructor or none (7041).
#pragma once

#include "ZQRunUserExitCommand.h"

class ZQRunConditionalCascadeCommand : public ZQRunUserExitCommand {
public:
    ZQRunConditionalCascadeCommand(int executionType, int isEssential, const ZQSTRING& parentStepId,
                                   std::int32_t parentEditionNumber);
    ~ZQRunConditionalCascadeCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    // Fills the argument string; the failure is reported.
    virtual ZQRC BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance);
};
