#include "ZQRunPostAccessCommandCommand.h"

#include "BusinessView.h"
#include "InformationResource.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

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
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    InformationResource* source = step ? step->sync_getSourceIR(rc) : nullptr;
    if (rc != 0 || !source) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    if (!source->getPostAccCmd().empty()) commandLines.push_back(source->getPostAccCmd());
    return rc;
}

ZQRC ZQRunPostAccessCommandCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQRunPostAccessCommandCommand::Build");
    const ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc == 0 && resource && !resource->getPostAccCmd().empty()) commandLines.push_back(resource->getPostAccCmd());
    return rc;
}
