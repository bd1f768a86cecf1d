/*
 * Queues the run of a triggered program, with a connection around it only for stored procedures.
 * There is no commit or rollback step in the list.
 */
#include "ZQConditionalCascadeCommandList.h"

#include "ZQConnectToSPDatabaseCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQRunConditionalCascadeCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQConditionalCascadeCommandList");
constexpr int kStoredProcedure = 4;
}  // namespace

ZQConditionalCascadeCommandList::ZQConditionalCascadeCommandList(int programType, const ZQSTRING& parentStepId,
                                                                 std::int32_t parentEditionNumber) {
    KernelTrace trace("ZQConditionalCascadeCommandList::Constructor");
    // One test decides both the connect and the disconnect, which keeps them paired. Program type
    // 4 gives three commands: connect, run, disconnect. Type 5, for instance, gives the run alone.
    const bool storedProcedure = programType == kStoredProcedure;
    if (storedProcedure) append(std::make_unique<ZQConnectToSPDatabaseCommand>(1, 0, 1));
    // The parent step id and edition number go straight to the command and are not kept by this
    // class.
    append(std::make_unique<ZQRunConditionalCascadeCommand>(2, 1, parentStepId, parentEditionNumber));
    if (storedProcedure) append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQConditionalCascadeCommandList::~ZQConditionalCascadeCommandList() {
    KernelTrace trace("ZQConditionalCascadeCommandList::Destructor");
}

int ZQConditionalCascadeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQConditionalCascadeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
