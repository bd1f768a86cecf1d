// The locked wrappers through which the server's job threads reach a table
// definition: each runs its plain method under DIRBase::semaphore, never
// without it. The release comments of this class carry two blanks.
#include "DataResource.h"

namespace {

DIRBase::SyncName wrapper(const char* name) { return {name, "  - Release"}; }

}  // namespace

ZQRC DataResource::sync_update(int updateAlterCreate) {
    return sync(wrapper("DataResource::sync_update"), [&] { return update(updateAlterCreate); });
}

ZQRC DataResource::sync_setTableCreated(int value) {
    return sync(wrapper("DataResource::sync_setTableCreated"), [&] { return setTableCreated(value); });
}

ZQRC DataResource::sync_retrieveId(DIRId& ID) {
    return sync(wrapper("DataResource::sync_retrieveId"), [&] { return retrieveId(ID); });
}

InformationResource* DataResource::sync_getInformationResource(ZQRC& rc) {
    return sync(wrapper("DataResource::sync_getInformationResource"), rc,
                [&] { return getInformationResource(rc); });
}

ZQSTRING DataResource::sync_getCreateJRIndexStatement(replTargetTableType targetTableType) {
    return syncQuiet([&] { return getCreateJRIndexStatement(targetTableType); });
}

ZQSTRING DataResource::sync_getAlterTableStmt(ZQRC& rc) {
    return sync(wrapper("DataResource::sync_getAlterTableStmt"), rc, [&] { return getAlterTableStmt(rc); });
}

void DataResource::sync_alterTableSuccessful() {
    syncQuiet([&] { alterTableSuccessful(); });
}

ZQPSORTEDLIST<Attribute>* DataResource::sync_getSortedAttributeList(ZQRC& rc) {
    return sync(wrapper("DataResource::sync_getSortedAttributeList"), rc,
                [&] { return getSortedAttributeList(rc); });
}
