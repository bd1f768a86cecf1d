#include "ZQRunPostAccessCommandCommand.h"

#include "InformationResource.h"
#include "kerneltrace.h"

ZQRunPostAccessCommandCommand::ZQRunPostAccessCommandCommand(int executionType, int isEssential)
    : ZQRunSystemCommandCommand(executionType, isEssential) {
    KernelTrace trace("ZQRunPostAccessCommandCommand::Constructor");
}

ZQRunPostAccessCommandCommand::~ZQRunPostAccessCommandCommand() {
    KernelTrace trace("ZQRunPostAccessCommandCommand::Destructor");
}

ZQRC ZQRunPostAccessCommandCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRunPostAccessCommandCommand::Build";
    KernelTrace trace(kMethod);
    return buildFromSource(step, edition, &InformationResource::getPostAccCmd, kMethod);
}

ZQRC ZQRunPostAccessCommandCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQRunPostAccessCommandCommand::Build");
    return buildFromResource(resource, &InformationResource::getPostAccCmd);
}
