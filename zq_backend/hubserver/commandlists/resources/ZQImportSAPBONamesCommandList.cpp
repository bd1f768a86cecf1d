/*
 * Fetches the names of an SAP source's business objects with one queued command and no input. The
 * command stays in the list after the run, and the getter reads the names from its message.
 */
#include "ZQImportSAPBONamesCommandList.h"

#include "ZQImportSAPBONamesCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportSAPBONamesCommandList");
}

ZQImportSAPBONamesCommandList::ZQImportSAPBONamesCommandList() {
    KernelTrace trace("ZQImportSAPBONamesCommandList::Constructor");
    // Condition 0 is met at once, as no command stands before this one that could have failed.
    dataCommand = append(std::make_unique<ZQImportSAPBONamesCommand>(0, 1));
}

ZQImportSAPBONamesCommandList::~ZQImportSAPBONamesCommandList() {
    KernelTrace trace("ZQImportSAPBONamesCommandList::Destructor");
}

int ZQImportSAPBONamesCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportSAPBONamesCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportSAPBONamesCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQBOName> ZQImportSAPBONamesCommandList::GetSAPBONameList() const {
    KernelTrace trace("ZQImportSAPBONamesCommandList::GetSAPBONameList");
    // The element type is the one that the business object details list takes as input, so this
    // result can be passed on to it.
    return dataCommand ? dataCommand->GetAgentMessage().GetBONameList() : RWTValSlist<ZQBOName>();
}
