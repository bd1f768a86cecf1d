/*
 * Keeps the name of the resource a command works on and puts it into that command's reports. A
 * build from a resource takes only that name, so the step and edition in those reports keep
 * whatever values they had.
 */
#include "ZQabsIRCommand.h"

#include "InformationResource.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQabsIRCommand::ZQabsIRCommand(int executionType, int isEssential) : ZQabsCommand(executionType, isEssential) {}

ZQabsIRCommand::~ZQabsIRCommand() = default;

ZQRC ZQabsIRCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQabsIRCommand::Build");
    // A null resource leaves resourceName unchanged and still counts as success.
    if (resource) resourceName = resource->getName();
    return ZQRC();
}

void ZQabsIRCommand::reportOnResource(void (*reporter)(ZQRC&, const ZQSTRING&, int, const ZQSTRING&, int,
                                                       const FailureTokens&),
                                      ZQRC& rc, const char* method, int messageNumber) const {
    reporter(rc, ZQSTRING(method), messageNumber, stepName, static_cast<int>(editionNumber),
             {resourceName, GetTypeName()});
}

ZQRC ZQabsIRCommand::buildImport(InformationResource* resource, const char* method) {
    // The qualified call bypasses virtual dispatch, so an override of Build can use this helper
    // without calling itself again.
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0) reportOnResource(logQMDError, rc, method, srvcode::kResourceBuildFailed);
    return rc;
}
