#include "ZQRunPreAccessCommandCommand.h"

#include "BusinessView.h"
#include "InformationResource.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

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
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    InformationResource* source = step ? step->sync_getSourceIR(rc) : nullptr;
    if (rc != 0 || !source) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    if (!source->getPreAccCmd().empty()) commandLines.push_back(source->getPreAccCmd());
    return rc;
}

ZQRC ZQRunPreAccessCommandCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQRunPreAccessCommandCommand::Build");
    const ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc == 0 && resource && !resource->getPreAccCmd().empty()) commandLines.push_back(resource->getPreAccCmd());
    return rc;
}
