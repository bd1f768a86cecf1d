// ZQabsRepeatedCommand: the base of the commands that send one request per
// element of a list (aliases, grants, system commands): GetNumberToExecute
// says how many, and the subclass's FormatMessage puts the element at the
// repetition counter into the request. Each repetition is a run of its own
// with its own command start and end records. The counter only grows: a
// second Execute of the same command sends nothing. ExecuteComplete is not
// called.
//
// A failed repetition does not stop the others, and the command's result
// is the first failure: an element that failed is not hidden behind later
// ones that succeeded. Without a failure it is the last repetition's result
// (with its warning flag), success when none ran. The fetch-failed flag is
// not consulted: a mode of 3 never runs.
#pragma once

#include "ZQabsIRCommand.h"

class ZQabsRepeatedCommand : public ZQabsIRCommand {
public:
    ZQabsRepeatedCommand(int executionType, int isEssential);
    ~ZQabsRepeatedCommand() override;

    ZQRC Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed, int fetchFailed) override;
    virtual ZQRC Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed);
    // How many requests the command sends.
    virtual int GetNumberToExecute() const = 0;

    int GetRepetitionCounter() const { return repetitionCounter; }

protected:
    std::int32_t repetitionCounter = 0;
};
