// This machine's protocol settings for the current instance: TCP/IP,
// NetBIOS, named pipes and APPC, each read into a settings object that the
// session caches with its availability flag (137, 158, 162, 164), copied
// into the caller's object (134, 135, 157, 161, 163, 201, 202), or worked on
// by one of the class library's methods on the caller's object (the other
// codes). Two database-manager parameters of the session's cache take part:
// "SVCENAME" (the TCP/IP service name or port) and "NNAME" (the NetBIOS
// workstation name).
#include <cctype>
#include <string>

#include "cfgacache.h"
#include "cfgaprotocols.h"
#include "cfgaslots.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

constexpr const char* kReadTag = "cfgrProt";
constexpr const char* kAppcTag = "cfggAPPC";
constexpr const char* kNetbiosTag = "cfgsNetB";
constexpr int32_t kAppcValuesCode = 216;
// The APPC read's request kinds.
constexpr uint8_t kReadRequest = 1;
constexpr uint8_t kSaveRequest = 0;
// The codes that the saves and the forwarded request forward, named here
// because other operations (the profile import, code 112) reach them too.
constexpr int32_t kSaveAppcCode = 38;
constexpr int32_t kSaveLocalAppcCode = 39;
constexpr int32_t kSaveNetbiosCode = 166;
constexpr int32_t kForwardedProtocolCode = 215;

// What `query` answers in its three lowest bits is no failure.
constexpr int kQueryWarnings = 7;

// Reads a protocol's settings into the session: the cached object and its
// flag are dropped first; `local` fills a new object in local mode, the
// administration server in remote mode, none in system-only mode. A read
// that fails leaves the protocol unavailable and answers 0; one that
// succeeds caches the object and answers what `finish` makes of it.
template <class T, class Local, class Finish>
int readProtocol(cfgSession& session, T*& slot, int flag, int32_t code, sqlca& ca, Local local, Finish finish) {
    releaseProtocol(slot);
    session.localProtocols[flag] = 0;
    T* fresh = new T;
    if (!fresh) return report(ca, CFGICA_RC_NO_MEMORY, kReadTag);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = local(*fresh);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        T answer;
        rc = forwardRequest(session, code, &answer, ca);
        if (rc == 0) *fresh = answer;  // the object takes over what the answer owns
        else releaseLists(answer);
    }
    if (rc != 0) {
        releaseProtocol(fresh);
        return 0;
    }
    session.localProtocols[flag] = 1;
    slot = fresh;
    return finish(*fresh);
}

// The one-call family: locally the method on the caller's object, in
// remote mode the code forwarded with it, in system-only mode nothing.
template <class T, class Method>
int oneCall(cfgSession& session, void* data, int32_t code, sqlca& ca, Method method) {
    return byMode(session, code, data, ca, [&] { return method(*static_cast<T*>(data)); });
}

// A copy of a list of texts: an empty one for none; null when memory runs out.
cfgList<cfgString>* copyOrEmpty(cfgList<cfgString>* list) {
    return list ? list->copy() : cfgList<cfgString>::create();
}

}  // namespace

const char* dbmValue(cfgSession& session, const char* name) {
    cfgList<cfgDBMCFG>* list = session.dbmConfigList;
    if (!list) return nullptr;
    const cfgDBMCFG* parameter =
        list->find([name](const cfgDBMCFG& element) { return sameName(element.name.text(), name); });
    return parameter ? parameter->value.text() : nullptr;
}

int readTcpip(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadProtocol);
    return trace.result(readProtocol(
        session, session.localTcpip, CFG_LOCAL_TCPIP, 137, ca,
        [&](cfgbTCPIP& tcpip) { return tcpip.query(session.instanceName, session.binDirectory) & ~kQueryWarnings; },
        [&](cfgbTCPIP& tcpip) {
            const char* service = dbmValue(session, "SVCENAME");
            return service ? tcpip.setServiceName(service) : 0;
        }));
}

int readNetbios(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadProtocol);
    return trace.result(readProtocol(
        session, session.localNetbios, CFG_LOCAL_NETBIOS, 158, ca,
        [&](cfgbNETBIOS& netbios) { return netbios.getNetbValue(session.instanceName, session.binDirectory); },
        [&](cfgbNETBIOS& netbios) {
            const char* name = dbmValue(session, "NNAME");
            return name ? netbios.setNname(name) : 0;
        }));
}

int readNpipe(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadProtocol);
    return trace.result(readProtocol(
        session, session.localNpipe, CFG_LOCAL_NPIPE, 162, ca, [&](cfgbNPIPE& npipe) { return npipe.query(&ca); },
        [](cfgbNPIPE&) { return 0; }));
}

int readAppc(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadProtocol);
    return trace.result(readProtocol(
        session, session.localAppc, CFG_LOCAL_APPC, 164, ca,
        [&](cfgbAPPC& appc) {
            appc.setReqType(kReadRequest);
            return appc.getAPPCValues(session.instanceName, session.binDirectory);
        },
        [](cfgbAPPC&) { return 0; }));
}

int getProtocolFlags(cfgSession& session, void* data, int, sqlca&) {
    auto* flags = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < sizeof session.localProtocols; ++i) flags[i] = session.localProtocols[i] != 0;
    return 0;
}

int getTcpip(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceGetProtocol);
    cfgbTCPIP* cached = session.localTcpip;
    if (!cached) return trace.result(0);
    int rc = 0;
    // "SVCENAME" is a port when it starts with a digit, else a service name.
    if (const char* service = dbmValue(session, "SVCENAME")) {
        const bool port = std::isdigit(static_cast<unsigned char>(service[0])) != 0;
        cached->setServiceName(port ? "" : service);
        rc = cached->setPortNumber(port ? service : "");
    }
    auto& out = *static_cast<cfgbTCPIP*>(data);
    out.setHostName(cached->hostName);
    out.setServiceName(cached->serviceName);
    out.setPortNumber(cached->portNumber);
    out.setIpAddress(cached->ipAddress);
    return trace.result(rc);
}

int getNetbios(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceGetProtocol);
    cfgbNETBIOS* cached = session.localNetbios;
    if (!cached) return trace.result(0);
    const char* name = dbmValue(session, "NNAME");
    const int rc = name ? cached->setNname(name) : 0;
    auto& out = *static_cast<cfgbNETBIOS*>(data);
    out.setAdapter(cached->adapter);
    out.setNname(cached->nname);
    out.setHardwareAddr(cached->hardwareAddr);
    return trace.result(rc);
}

int getNpipe(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceGetProtocol);
    if (const cfgbNPIPE* cached = session.localNpipe) {
        auto& out = *static_cast<cfgbNPIPE*>(data);
        out.setComputerName(cached->computerName);
        out.setInstanceName(cached->instanceName);
    }
    return trace.result(0);
}

int getAppc(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceGetProtocol);
    const cfgbAPPC* cached = session.localAppc;
    if (!cached) return trace.result(0);
    // The caller's copy gets lists of its own: the session's go with the
    // next read or the session's end.
    cfgList<cfgString>* links = cached->linkList ? cached->linkList->copy() : nullptr;
    cfgList<cfgString>* modes = cached->modeList ? cached->modeList->copy() : nullptr;
    if ((cached->linkList && !links) || (cached->modeList && !modes)) {
        cfgList<cfgString>::release(links);
        cfgList<cfgString>::release(modes);
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kAppcTag));
    }
    auto& out = *static_cast<cfgbAPPC*>(data);
    out = *cached;
    out.linkList = links;
    out.modeList = modes;
    return trace.result(0);
}

int getAppcModes(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceGetProtocol);
    auto& out = *static_cast<cfgList<cfgString>**>(data);
    out = nullptr;
    if (!session.localAppc) return trace.result(0);
    cfgList<cfgString>* copy = copyOrEmpty(session.localAppc->modeList);
    if (!copy) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kAppcTag));
    out = copy;
    return trace.result(0);
}

int getAppcLinkHeader(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceGetProtocol);
    auto& out = *static_cast<cfgListHeader**>(data);
    out = nullptr;
    if (!session.localAppc) return trace.result(0);
    // The header alone: its nodes stay the cached object's.
    auto* header = new cfgListHeader;
    if (!header) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kAppcTag));
    if (const cfgListHeader* links = session.localAppc->linkList) {
        header->head = links->head;
        header->tail = links->tail;
        header->cursor = links->cursor;
        header->removePending = links->removePending;
        header->count = links->count;
    }
    out = header;
    return trace.result(0);
}

int addServicesEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    return trace.result(oneCall<cfgbTCPIP>(session, data, session.currentCode, ca, [&](cfgbTCPIP& tcpip) {
        const int rc = tcpip.verifyServicesEntry(session.instanceName, session.binDirectory);
        return rc != 0 ? rc : tcpip.addServicesEntry(session.instanceName, session.binDirectory);
    }));
}

int verifyServicesEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    return trace.result(oneCall<cfgbTCPIP>(session, data, session.currentCode, ca, [&](cfgbTCPIP& tcpip) {
        return tcpip.verifyServicesEntry(session.instanceName, session.binDirectory);
    }));
}

int deleteServicesEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    return trace.result(oneCall<cfgbTCPIP>(session, data, session.currentCode, ca, [&](cfgbTCPIP& tcpip) {
        return tcpip.deleteServicesEntry(session.instanceName, session.binDirectory);
    }));
}

int getPortNumber(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    return trace.result(oneCall<cfgbTCPIP>(session, data, session.currentCode, ca, [&](cfgbTCPIP& tcpip) {
        return tcpip.getPortNumber(session.instanceName, session.binDirectory);
    }));
}

int readAppcValues(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    // Forwarded as 216 also when the profile export calls it.
    return trace.result(oneCall<cfgbAPPC>(session, data, kAppcValuesCode, ca, [&](cfgbAPPC& appc) {
        return appc.getAPPCValues(session.instanceName, session.binDirectory);
    }));
}

int getIpAddress(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceProtocolCall);
    return trace.result(static_cast<cfgbTCPIP*>(data)->getIpAddress(session.instanceName, session.binDirectory));
}

int defaultTcpip(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceProtocolCall);
    return trace.result(
        static_cast<cfgbTCPIP*>(data)->cfgGetDefaultTcpip(session.instanceName, session.binDirectory));
}

int defaultNetbios(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceProtocolCall);
    return trace.result(
        static_cast<cfgbNETBIOS*>(data)->cfgGetDefaultNetbios(session.instanceName, session.binDirectory));
}

int defaultAppc(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceProtocolCall);
    return trace.result(static_cast<cfgbAPPC*>(data)->cfgGetDefaultAppc(session.instanceName, session.binDirectory));
}

int forwardProtocolRequest(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceProtocolCall);
    if (session.connectMode != CFGICA_MODE_REMOTE) return trace.result(0);
    return trace.result(forwardRequest(session, kForwardedProtocolCode, data, ca));
}

int saveNetbios(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceSaveProtocol);
    auto& netbios = *static_cast<cfgbNETBIOS*>(data);
    const std::string name = nameText(netbios.nname, sizeof netbios.nname);
    int rc = 0;
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL: {
        cfgDBMCFG scratch;
        char scratchText[2] = {};
        rc = netbios.saveLocalNetbios(&scratch, scratchText, &ca);
        break;
    }
    case CFGICA_MODE_REMOTE: rc = forwardRequest(session, kSaveNetbiosCode, data, ca); break;
    default:
        if (cfgbNETBIOS* cached = session.localNetbios) {
            cached->setAdapter(netbios.adapter);
            cached->setHardwareAddr(nameText(netbios.hardwareAddr, sizeof netbios.hardwareAddr).c_str());
            cached->setNname(name.c_str());
        }
        break;
    }
    if (rc != 0) return trace.result(rc);
    if (cfgList<cfgDBMCFG>* list = session.dbmConfigList) {
        cfgDBMCFG parameter;
        if (parameter.setName("NNAME") != 0 || parameter.setValue(name.c_str()) != 0)
            return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kNetbiosTag));
        cfgDBMCFG* held = list->find([](const cfgDBMCFG& e) { return sameName(e.name.text(), "NNAME"); });
        if (held) held->setValue(name.c_str());
        else if (!list->append(parameter)) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kNetbiosTag));
    }
    return trace.result(0);
}

int cfgApplyAppc(cfgSession& session, cfgbAPPC& appc, sqlca& ca) {
    // Code 38's request, whichever operation applies the values.
    if (session.connectMode == CFGICA_MODE_REMOTE) return forwardRequest(session, kSaveAppcCode, &appc, ca);
    if (session.connectMode != CFGICA_MODE_LOCAL) return 0;
    if (const int rc = appc.verifyAPPCValues(2)) return rc;
    appc.setReqType(kSaveRequest);
    // The local values are this machine's: the cached ones when there are.
    if (const cfgbAPPC* cached = session.localAppc) {
        appc.setLocalAdptAddr(cached->localAdptAddr);
        appc.setDefaultLLU(cached->defaultLLU);
        appc.setLocalXIDBLK(cached->localXIDBLK);
        appc.setLocalXIDNUM(cached->localXIDNUM);
        appc.setLocalCPNetId(cached->localCPNetId);
        appc.setLocalCPName(cached->localCPName);
        appc.setLocalLUNetId(cached->localLUNetId);
        appc.setLocalLUName(cached->localLUName);
        appc.setRunAPPCInQuietMode(cached->runQuietMode);
    }
    return appc.saveAppcValues(session.instanceName, session.binDirectory);
}

int saveAppc(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceSaveProtocol);
    return trace.result(cfgApplyAppc(session, *static_cast<cfgbAPPC*>(data), ca));
}

int saveLocalAppc(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceSaveProtocol);
    auto& appc = *static_cast<cfgbAPPC*>(data);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = appc.verifyAPPCValues(1);
        char scratchText[2] = {};
        if (rc == 0) rc = appc.saveLocalAppc(session.instanceName, session.binDirectory, scratchText);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, kSaveLocalAppcCode, data, ca);
    }
    // The cached values follow what was saved.
    if (rc == 0 && session.localAppc)
        rc = session.localAppc->getAPPCValues(session.instanceName, session.binDirectory);
    return trace.result(rc);
}

}  // namespace cfga
