// The server configuration tasks (codes 19, 29, 35, 42, 43, 51, 52, 55):
// each hands its request, with an attach record of the session, to one
// server function of the class library, in every mode (55: only a local
// connection test, see below). A failure without an sqlcode leaves the
// server's texts in the session's message areas.
#include <cstring>

#include "cfgaops.h"
#include "cfgatrace.h"
#include "cfgica.h"

namespace cfga {

namespace {

// The tasks' trace numbers.
enum : uint32_t {
    kTraceGetSpm = 539,
    kTraceGetServerValues = 540,
    kTraceGenerateProfile = 541,
    kTraceUpdSpm = 542,
    kTraceUpdateKvtcomm = 543,
    kTraceTestConnect = 544,
    kTraceVerifyServer = 552,
    kTraceApplyServer = 553,
};

// The SPM and KVTCOMM requests pass task number 51.
constexpr int kSpmTask = 51;

using ServerFunction = int (*)(int, void*, const cfgAttachDasInfo*, cfgString*, cfgString*, sqlca*);

// A text and its length with the terminator (0 for an empty one).
uint64_t lengthOf(const char* text) { return *text ? std::strlen(text) + 1 : 0; }

// Steps 1 to 8 of every task: the attach record, its trace, the call and
// the server's texts.
int callServer(cfgSession& session, uint32_t function, int task, void* request, ServerFunction call, sqlca& ca,
               const char* profile = nullptr, const char* second = nullptr) {
    Trace trace(static_cast<TraceFunction>(function));
    cfgString message, help;
    SessionAttach attach(session, !profile);
    if (profile) std::memcpy(attach.profile, profile, strnlen(profile, sizeof attach.profile - 1));
    if (SQLT_WANTS_DATA(kTraceWord)) {
        const char* first = profile ? attach.profile : attach.address;
        const char* other = profile ? second : attach.instance;
        sqltData2(kTraceComponent << 16 | function, 3, lengthOf(first), first, lengthOf(other), other);
    }
    const int rc = call(task, request, &attach, &message, &help, &ca);
    if (rc != 0 && ca.sqlcode == 0) storeRemoteMessages(session, message.text(), help.text());
    return trace.result(rc);
}

template <class R, int (*F)(int, R*, const cfgAttachDasInfo*, cfgString*, cfgString*, sqlca*)>
int adapt(int task, void* request, const cfgAttachDasInfo* attach, cfgString* message, cfgString* help, sqlca* ca) {
    return F(task, static_cast<R*>(request), attach, message, help, ca);
}

template <size_t N>
void putInstance(char (&field)[N], const cfgSession& session) {
    std::memset(field, 0, N);
    std::memcpy(field, session.instanceName, strnlen(session.instanceName, N - 1));
}

}  // namespace

int serverSpmParms(cfgSession& session, void* data, int, sqlca& ca) {
    auto& request = *static_cast<cfgsUpdSPMParms*>(data);
    request.flag = 1;
    putInstance(request.instanceName, session);
    return callServer(session, kTraceGetSpm, 51, &request, adapt<cfgsUpdSPMParms, cfgGetSPMParms>, ca);
}

int serverUpdateSpmParms(cfgSession& session, void* data, int, sqlca& ca) {
    auto& request = *static_cast<cfgsUpdSPMParms*>(data);
    request.flag = 1;
    putInstance(request.instanceName, session);
    return callServer(session, kTraceUpdSpm, kSpmTask, &request.parms, adapt<cfgsSPMParms, cfgUpdSPMParms>, ca);
}

int serverValues(cfgSession& session, void* data, int, sqlca& ca) {
    auto& values = *static_cast<cfgServerValues*>(data);
    putInstance(values.instanceName, session);
    return callServer(session, kTraceGetServerValues, 29, &values, adapt<cfgServerValues, cfgGetServerValues>, ca);
}

int serverVerifyValues(cfgSession& session, void* data, int, sqlca& ca) {
    auto& values = *static_cast<cfgsUpdServerValues*>(data);
    putInstance(values.instanceName, session);
    return callServer(session, kTraceVerifyServer, 42, &values, adapt<cfgsUpdServerValues, cfgUpdServerVerify>, ca);
}

int serverApplyValues(cfgSession& session, void* data, int, sqlca& ca) {
    auto& values = *static_cast<cfgsUpdServerValues*>(data);
    putInstance(values.instanceName, session);
    return callServer(session, kTraceApplyServer, 43, &values, adapt<cfgsUpdServerValues, cfgUpdServerApply>, ca);
}

int serverGenerateProfile(cfgSession& session, void* data, int, sqlca& ca) {
    auto& request = *static_cast<cfgsGenProfile*>(data);
    return callServer(session, kTraceGenerateProfile, 19, &request, adapt<cfgsGenProfile, cfgGenerateProfile>, ca,
                      request.instance, request.fileName);
}

std::string protocolList(int32_t mask) {
    // TCP/IP first, although its bit is not the lowest.
    static constexpr struct {
        int32_t bit;
        const char* name;
    } kProtocols[] = {{2, "TCPIP"}, {1, "NETBIOS"}, {4, "APPC"}, {8, "IPXSPX"}, {16, "NPIPE"}};
    std::string value;
    for (const auto& protocol : kProtocols) {
        if (!(mask & protocol.bit)) continue;
        if (!value.empty()) value += ',';
        value += protocol.name;
    }
    return value;
}

int serverUpdateKvtcomm(cfgSession& session, void* data, int, sqlca& ca) {
    cfgReg current;
    current.setName("KVTCOMM");
    cfgChgRegVar change;
    change.current = &current;
    change.replacement.setName("KVTCOMM");
    change.replacement.setValue(protocolList(*static_cast<const int32_t*>(data)).c_str());
    change.level = 7;
    return callServer(session, kTraceUpdateKvtcomm, kSpmTask, &change, adapt<cfgChgRegVar, cfgUpdateKVTCOMM>, ca);
}

// Code 55 reaches here in local mode only: the list is tested on this
// machine, as code 94 tests it, rather than answered untested.
int serverTestConnect(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(static_cast<TraceFunction>(kTraceTestConnect));
    return trace.result(testCliList(session, &static_cast<cfgTestCliConnectList*>(data)->tests, kind, ca));
}

void clearServerValues(void* data) { *static_cast<cfgServerValues*>(data) = cfgServerValues{}; }

void clearSpmRequest(void* data) { *static_cast<cfgsUpdSPMParms*>(data) = cfgsUpdSPMParms{}; }

}  // namespace cfga
