/*
 * Fetches the capture schemas of a source through three queued commands, of which the middle one
 * holds the answer. The constructor remembers that command, and the getter later reads the schema
 * list from its agent message, so the list object must outlive the run for the result to be read.
 */
#include "ZQImportCaptureSchemasCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportCaptureSchemasCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportCaptureSchemasCommandList");
}

ZQImportCaptureSchemasCommandList::ZQImportCaptureSchemasCommandList() {
    KernelTrace trace("ZQImportCaptureSchemasCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // Only this command's pointer is kept, because its reply carries the data; the list owns the
    // command itself.
    dataCommand = append(std::make_unique<ZQImportCaptureSchemasCommand>(0, 1));
    // Condition 2 closes the source even when the import has failed.
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportCaptureSchemasCommandList::~ZQImportCaptureSchemasCommandList() {
    KernelTrace trace("ZQImportCaptureSchemasCommandList::Destructor");
}

int ZQImportCaptureSchemasCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportCaptureSchemasCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportCaptureSchemasCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQSTRING> ZQImportCaptureSchemasCommandList::GetCaptureSchemaList() const {
    KernelTrace trace("ZQImportCaptureSchemasCommandList::GetCaptureSchemaList");
    // Returned by value, so the caller's list does not depend on the lifetime of this object.
    return dataCommand ? dataCommand->GetAgentMessage().CaptureSchemaList : RWTValSlist<ZQSTRING>();
}
