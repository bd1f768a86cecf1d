#include "ZQRunConditionalCascadeCommand.h"

#include "BusinessView.h"
#include "DIRBase.h"
#include "TrigFunc.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The program type of a stored procedure.
constexpr int kStoredProcedure = 4;

}  // namespace

ZQRunConditionalCascadeCommand::ZQRunConditionalCascadeCommand(int executionType, int isEssential,
                                                               const ZQSTRING& parentStepId,
                                                               std::int32_t parentEditionNumber)
    : ZQRunUserExitCommand(executionType, isEssential, parentStepId, parentEditionNumber) {
    KernelTrace trace("ZQRunConditionalCascadeCommand::Constructor");
}

ZQRunConditionalCascadeCommand::~ZQRunConditionalCascadeCommand() {
    KernelTrace trace("ZQRunConditionalCascadeCommand::Destructor");
}

ZQRC ZQRunConditionalCascadeCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRunConditionalCascadeCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    // The step's relations have no locked entry for the triggered program.
    TrigFunc* program =
        step ? DIRBase::sync({kMethod, DIRBase::SyncName::AcquireOnly}, rc, [&] { return step->getTrigFunc(rc); })
             : nullptr;
    if (rc != 0 || !program) {
        report(logQMDError, rc, kMethod, srvcode::kTriggeredProgramNotRead);
        return rc;
    }
    rc = readProgram(*program, kMethod, srvcode::kTriggeredProgramNotRead);
    if (rc != 0) return rc;
    return BuildArgumentString(step, edition, program);
}

ZQRC ZQRunConditionalCascadeCommand::BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition,
                                                         UDPInstance* instance) {
    static constexpr const char* kMethod = "ZQRunConditionalCascadeCommand::BuildArgumentString";
    KernelTrace trace(kMethod);
    if (programType != kStoredProcedure) return substituteArguments(step, edition, instance, kMethod);
    ZQRC rc;
    argumentString = BuildSPArgumentString(step, edition, instance, rc);
    return rc;
}
