/*
 * Fetches the details of named SAP business objects with a single queued command, whose message
 * the getter reads after the run. With no connect, commit or disconnect around it, the list has no
 * cleanup step to run after a failure.
 */
#include "ZQImportSAPBODetailsCommandList.h"

#include "ZQImportSAPBODetailsCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportSAPBODetailsCommandList");
}

ZQImportSAPBODetailsCommandList::ZQImportSAPBODetailsCommandList(RWTValSlist<ZQBOName> names) {
    KernelTrace trace("ZQImportSAPBODetailsCommandList::Constructor");
    // The names are copied into the command, so the parameter may end with the constructor; the
    // command belongs to the list and dataCommand just points to it.
    dataCommand = append(std::make_unique<ZQImportSAPBODetailsCommand>(names, 0, 1));
}

ZQImportSAPBODetailsCommandList::~ZQImportSAPBODetailsCommandList() {
    KernelTrace trace("ZQImportSAPBODetailsCommandList::Destructor");
}

int ZQImportSAPBODetailsCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportSAPBODetailsCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportSAPBODetailsCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQBONode> ZQImportSAPBODetailsCommandList::GetSAPBODetailsList() const {
    KernelTrace trace("ZQImportSAPBODetailsCommandList::GetSAPBODetailsList");
    // Here the message is read through a getter, and the nodes are returned by value.
    return dataCommand ? dataCommand->GetAgentMessage().GetBONodeList() : RWTValSlist<ZQBONode>();
}
