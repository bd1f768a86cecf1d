#include "ZQRunPreAccessCommandCommand.h"

#include "InformationResource.h"
#include "kerneltrace.h"

ZQRunPreAccessCommandCommand::ZQRunPreAccessCommandCommand(int executionType, int isEssential)
    : ZQRunSystemCommandCommand(executionType, isEssential) {
    KernelTrace trace("ZQRunPreAccessCommandCommand::Constructor");
}

ZQRunPreAccessCommandCommand::~ZQRunPreAccessCommandCommand() {
    KernelTrace trace("ZQRunPreAccessCommandCommand::Destructor");
}

ZQRC ZQRunPreAccessCommandCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRunPreAccessCommandCommand::Build";
    KernelTrace trace(kMethod);
    return buildFromSource(step, edition, &InformationResource::getPreAccCmd, kMethod);
}

ZQRC ZQRunPreAccessCommandCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQRunPreAccessCommandCommand::Build");
    return buildFromResource(resource, &InformationResource::getPreAccCmd);
}
