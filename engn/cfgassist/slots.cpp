// The session's slots at its end, and the release codes: each takes the
// list or block itself, accepts null and answers 0.
#include "cfgaops.h"
#include "cfgaprotocols.h"
#include "cfgaslots.h"
#include "cfgatrace.h"

namespace cfga {

void releasePlainElement(void* element) { cfgFree(element); }

void releaseParameterElement(void* element) {
    auto* parameter = static_cast<cfgParm*>(element);
    parameter->value.~cfgString();
    parameter->name.~cfgString();
    cfgFree(element);
}

namespace {

template <class T>
void releaseList(cfgList<T>*& slot) {
    cfgList<T>::release(slot);
    slot = nullptr;
}

template <class T>
void releaseObject(T*& slot) {
    delete slot;
    slot = nullptr;
}

}  // namespace

void releaseSlots(cfgSession& s) {
    releaseList(s.dbmConfigList);
    releaseList(s.dbConfigList);
    releaseList(s.systemOdbcList);
    releaseList(s.userOdbcList);
    releaseList(s.systemCliList);
    releaseList(s.userCliList);
    releaseObject(s.profile);
    releaseList(s.instanceList);
    releaseList(s.systemList);
    releaseList(s.dbDirList);
    releaseList(s.dcsList);
    releaseList(s.nodeDirList);
    releaseList(s.adminNodeDirList);
    releaseList(s.userRegList);
    releaseList(s.instanceRegList);
    releaseList(s.globalRegList);
    // The protocol settings are plain blocks; the APPC lists they own go first.
    releaseProtocol(s.localTcpip);
    releaseProtocol(s.localNetbios);
    releaseProtocol(s.localIpxspx);
    releaseProtocol(s.localNpipe);
    releaseProtocol(s.localAppc);
}

int releasePlainList(cfgSession&, void* data, int, sqlca&) {
    cfgListRelease(static_cast<cfgListHeader*>(data), &releasePlainElement);
    return 0;
}

int releaseNodeList(cfgSession&, void* data, int, sqlca&) {
    cfgList<cfgNode>::release(static_cast<cfgList<cfgNode>*>(data));
    return 0;
}

int releaseStringList(cfgSession&, void* data, int, sqlca&) {
    cfgList<cfgString>::release(static_cast<cfgList<cfgString>*>(data));
    return 0;
}

int releaseAliasList(cfgSession&, void* data, int, sqlca&) {
    cfgList<cfgAlias>::release(static_cast<cfgList<cfgAlias>*>(data));
    return 0;
}

int releaseParameterList(cfgSession&, void* data, int, sqlca&) {
    cfgListRelease(static_cast<cfgListHeader*>(data), &releaseParameterElement);
    return 0;
}

int releaseCliDsn(cfgSession&, void* data, int, sqlca&) {
    delete static_cast<cfgCliDsn*>(data);
    return 0;
}

int releaseBlock(cfgSession&, void* data, int, sqlca&) {
    cfgFree(data);
    return 0;
}

int releaseCliDsnList(cfgSession&, void* data, int, sqlca&) {
    cfgList<cfgCliDsn>::release(static_cast<cfgList<cfgCliDsn>*>(data));
    return 0;
}

}  // namespace cfga
