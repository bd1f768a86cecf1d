// ZQabsIRCommand: the base of the commands that work on one source or
// target (an InformationResource): commits, rollbacks, disconnects, file and
// import commands. Besides the step form of Build that every command has,
// the lists that work on a resource rather than a step build each command
// from the resource; the base takes its name.
#pragma once

#include "ZQabsCommand.h"

class InformationResource;

class ZQabsIRCommand : public ZQabsCommand {
public:
    ZQabsIRCommand(int executionType, int isEssential);
    ~ZQabsIRCommand() override;

    using ZQabsCommand::Build;
    // The resource's name when a resource is given; success.
    virtual ZQRC Build(InformationResource* resource);

    const ZQSTRING& GetResourceName() const { return resourceName; }

protected:
    ZQSTRING resourceName;
};
