#include "ZQImportYXNDataCommandList.h"

#include "ZQImportYXNDataCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportYXNDataCommandList");
}

ZQImportYXNDataCommandList::ZQImportYXNDataCommandList() {
    KernelTrace trace("ZQImportYXNDataCommandList::Constructor");
    dataCommand = append(std::make_unique<ZQImportYXNDataCommand>(0, 1));
}

ZQImportYXNDataCommandList::~ZQImportYXNDataCommandList() {
    KernelTrace trace("ZQImportYXNDataCommandList::Destructor");
}

int ZQImportYXNDataCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportYXNDataCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportYXNDataCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQYXNData> ZQImportYXNDataCommandList::GetYXNDataList() const {
    KernelTrace trace("ZQImportYXNDataCommandList::GetYXNDataList");
    return dataCommand ? dataCommand->GetAgentMessage().GetYXNDataList() : RWTValSlist<ZQYXNData>();
}

void ZQImportYXNDataCommandList::GetYXNDataList(ZQSTRING& sourceUserId) const {
    KernelTrace trace("ZQImportYXNDataCommandList::GetYXNDataList");
    sourceUserId = dataCommand ? dataCommand->GetAgentMessage().GetSourceDBUserid() : ZQSTRING();
}
