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
    // A report of this command about its resource: method, step, edition,
    // the resource's name as token 1 and the type name as token 2.
    void reportOnResource(void (*reporter)(ZQRC&, const ZQSTRING&, int, const ZQSTRING&, int,
                                           const FailureTokens&),
                          ZQRC& rc, const char* method, int messageNumber) const;

    // The base's build as the import commands run it: a failure is
    // reported as 7017 under their method name.
    ZQRC buildImport(InformationResource* resource, const char* method);

    ZQSTRING resourceName;
};
