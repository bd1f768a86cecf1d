/*
 * Reads a source's database release and default delimiter from the reply to the connect itself, so
 * no query command is queued between connect and disconnect. The constructor keeps a pointer to
 * the connect command, and after a run the getters read that command's agent message.
 */
#include "ZQGetDatabaseReleaseCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQGetDatabaseReleaseCommandList");
}

ZQGetDatabaseReleaseCommandList::ZQGetDatabaseReleaseCommandList() {
    KernelTrace trace("ZQGetDatabaseReleaseCommandList::Constructor");
    // The list takes over the command through the unique_ptr; dataCommand is a plain pointer into
    // it, valid while the list holds the command and not to be deleted.
    dataCommand = append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQGetDatabaseReleaseCommandList::~ZQGetDatabaseReleaseCommandList() {
    KernelTrace trace("ZQGetDatabaseReleaseCommandList::Destructor");
}

int ZQGetDatabaseReleaseCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQGetDatabaseReleaseCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQGetDatabaseReleaseCommandList::GetDataCommand() const { return dataCommand; }

ZQSTRING ZQGetDatabaseReleaseCommandList::GetDatabaseRelease() const {
    KernelTrace trace("ZQGetDatabaseReleaseCommandList::GetDatabaseRelease");
    // The null test covers just the pointer; before a run the pointer is already set, and the
    // empty result comes from the message.
    return dataCommand ? ZQSTRING(dataCommand->GetAgentMessage().GetSourceDBVersion()) : ZQSTRING();
}

ZQSTRING ZQGetDatabaseReleaseCommandList::GetDefaultDelimiter() const {
    KernelTrace trace("ZQGetDatabaseReleaseCommandList::GetDefaultDelimiter");
    return dataCommand ? ZQSTRING(dataCommand->GetAgentMessage().GetDefaultDelimiter()) : ZQSTRING();
}
