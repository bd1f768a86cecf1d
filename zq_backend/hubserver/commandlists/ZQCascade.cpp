/*
 * Turns a stored step name and type into a populate request to the kernel. Populate fills in the
 * parent's identity, has the request addressed, then adds the step's name and command and sends
 * it. A failure of either call is reported under the step's name and ends the attempt without a
 * retry, so the caller must look at the result.
 */
#include "ZQCascade.h"

#include <cstdint>

#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQCascade::ZQCascade(const ZQSTRING& stepName, int cascadeKind, int stepType)
    : cascadeKind(cascadeKind), stepName(stepName), stepType(stepType) {
    KernelTrace trace("ZQCascade::Constructor");
}

ZQCascade::ZQCascade(const ZQCascade& other)
    : cascadeKind(other.cascadeKind), stepName(other.stepName), stepType(other.stepType) {
    KernelTrace trace("ZQCascade::CopyConstructor");
}

ZQCascade& ZQCascade::operator=(const ZQCascade& other) {
    KernelTrace trace("ZQCascade::AssignmentOperator");
    if (this != &other) {
        cascadeKind = other.cascadeKind;
        stepName = other.stepName;
        stepType = other.stepType;
    }
    return *this;
}

ZQCascade::~ZQCascade() { KernelTrace trace("ZQCascade::Destructor"); }

ZQRC ZQCascade::Populate(const ZQSTRING& parentId, int parentEdition, int processStepEdition) const {
    static constexpr const char* kMethod = "ZQCascade::Populate";
    KernelTrace trace(kMethod);
    ZQKernelMessage request;
    request.ParentID = parentId;
    request.ParentBVEdition = parentEdition;
    request.ProcessStepEdition = processStepEdition;
    ZQRC rc = addressToKernel(request, 0, 0);
    if (rc != 0) {
        logRunTimeError(rc, ZQSTRING(kMethod), srvcode::kCascadeNotAddressed, stepName, 0);
        return rc;
    }
    request.SetBVName(stepName);
    request.SetBENumber(0);
    // A stepType of 6 selects POPULATE_PROCESS; any other value, known or not, falls to
    // POPULATE_BV. cascadeKind has no say in it.
    request.SetCommand(stepType == kProcessType ? POPULATE_PROCESS : POPULATE_BV);
    if ((rc = request.Send()) != 0) logRunTimeError(rc, ZQSTRING(kMethod), srvcode::kCascadeNotSent, stepName, 0);
    return rc;
}
