#include "ZQRunUDPCommand.h"

#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The program type of a stored procedure.
constexpr int kStoredProcedure = 4;

}  // namespace

ZQRunUDPCommand::ZQRunUDPCommand(int executionType, int isEssential, const ZQSTRING& parentStepId,
                                 std::int32_t parentEditionNumber)
    : ZQRunUserExitCommand(executionType, isEssential, parentStepId, parentEditionNumber) {
    KernelTrace trace("ZQRunUDPCommand::Constructor");
}

ZQRunUDPCommand::~ZQRunUDPCommand() { KernelTrace trace("ZQRunUDPCommand::Destructor"); }

ZQRC ZQRunUDPCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRunUDPCommand::Build";
    KernelTrace trace(kMethod);
    UDPInstance* instance = nullptr;
    const ZQRC rc = takeProgram(step, edition, kMethod, instance);
    if (rc != 0) return rc;
    return BuildArgumentString(step, edition, instance);
}

ZQRC ZQRunUDPCommand::BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance) {
    static constexpr const char* kMethod = "ZQRunUDPCommand::BuildArgumentString";
    KernelTrace trace(kMethod);
    ZQRC rc;
    if (programType == kStoredProcedure) {
        argumentString = BuildSPArgumentString(step, edition, instance, rc);
        if (rc != 0) report(logQMDError, rc, kMethod, srvcode::kProcedureArgumentsNotMade);
        return rc;
    }
    return substituteArguments(step, edition, instance, kMethod);
}
