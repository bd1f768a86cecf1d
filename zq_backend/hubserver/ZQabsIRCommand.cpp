#include "ZQabsIRCommand.h"

#include "InformationResource.h"
#include "kerneltrace.h"

ZQabsIRCommand::ZQabsIRCommand(int executionType, int isEssential) : ZQabsCommand(executionType, isEssential) {}

ZQabsIRCommand::~ZQabsIRCommand() = default;

ZQRC ZQabsIRCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQabsIRCommand::Build");
    if (resource) resourceName = resource->getName();
    return ZQRC();
}
