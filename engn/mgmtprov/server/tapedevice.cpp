// JQZKVT_TapeBackupDevice: a tape drive named by the path's key, which the
// provider neither lists nor checks. GetObject answers an instance of any
// name; the methods initialise the tape with a block size, position it or
// rewind it through the engine's tape calls, and a refusal travels in
// "ReturnValue" as a code of the command-line message set.
#include <cstring>

#include "methodoutput.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "sqlopipe.h"
#include "wmiClassTable.h"
#include "wmimodule.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceSpawnNamed = 0x1BC000C3;
constexpr uint32_t kTraceExecMethod = 0x1BC000C4;
constexpr uint32_t kTraceGetObject = 0x1BC000C5;
constexpr uint32_t kTraceInitTape = 0x1BC000C6;
constexpr uint32_t kTraceSetPosition = 0x1BC000C8;

// The device name in the engine's text: at most 256 bytes with its terminator.
constexpr size_t kDeviceBytes = 256;

const char16_t* const kMethods[] = {u"SetTapePosition", u"InitTape", u"Rewind"};
enum Method { SetTapePosition, InitTape, Rewind };

// The tape call's result as a code of the command-line message set.
int32_t tapeSqlcode(int result) {
    switch (result) {
        case 90: return 1057;
        case 92: return 1058;
        case 91: return 1059;
        default: return 1060;
    }
}

void recordTape(int result, const char16_t* operation, const char16_t* parameter, struct sqlca& ca,
                wmiErrorRecord& err) {
    ca.sqlcode = tapeSqlcode(result);
    wmiRecordCommandError(err, operation, parameter, ca.sqlcode);
}

int wmiInitTape(IWbemClassObject* in, const char* device, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceInitTape);
    LONG blockSize = 0;
    if (in) (void)wmiGetIntProperty(in, u"BlockSize", &blockSize);
    if (const int rc = sqloInitTape(device, uint32_t(blockSize))) {
        trace.error(10, rc);
        recordTape(rc, u"InitTape", u"BlockSize", ca, err);
    }
    return trace.result(0);
}

int wmiSetTapePosition(const char* device, uint32_t position, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceSetPosition);
    if (const int rc = sqloSetTapePosition(device, position)) {
        trace.error(10, rc);
        recordTape(rc, u"SetTapePosition", u"Position", ca, err);
    }
    return trace.result(0);
}

// The class and the device of a path; a path without a quoted key names
// the device with an empty name.
HRESULT parseTapePath(const OLECHAR* path, OLECHAR* className, OLECHAR* device) {
    const HRESULT hr = wmiParseObjectPathW(path, className, device);
    if (SUCCEEDED(hr) && !className[0]) return wmiParseObjectPath(path, className, nullptr);
    return hr;
}

}  // namespace

HRESULT wmiSpawnNamedInstance(IWbemServices* ns, const OLECHAR* name, IWbemClassObject** instance,
                              const OLECHAR* className, IWbemContext* context) {
    wmiTrace trace(kTraceSpawnNamed);
    *instance = nullptr;
    ComRef<IWbemClassObject> cls, object;
    BSTR classText = SysAllocString(className);
    HRESULT hr = classText ? ns->GetObject(classText, 0, context, cls.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(classText);
    if (FAILED(hr)) {
        trace.error(10, hr);
        return trace.result(hr);
    }
    if (FAILED(hr = cls->SpawnInstance(0, object.out()))) {
        trace.error(20, hr);
        return trace.result(hr);
    }
    Variant value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(name);
    if (FAILED(hr = object->Put(u"Name", 0, &value, 0))) return trace.result(hr);
    *instance = object.release();
    return trace.result(S_OK);
}

namespace {

HRESULT tapeGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                      wmiErrorRecord*) {
    wmiTrace trace(kTraceGetObject);
    if (!path || !sink || !ns) return trace.result(WBEM_E_INVALID_PARAMETER);
    OLECHAR className[kPathWorkUnits] = {};
    OLECHAR device[kPathWorkUnits] = {};
    HRESULT hr = parseTapePath(path, className, device);
    IWbemClassObject* instance = nullptr;
    if (SUCCEEDED(hr)) {
        wmiImpersonation impersonation;
        hr = wmiSpawnNamedInstance(ns, device, &instance, className, context);
    }
    if (SUCCEEDED(hr)) {
        hr = sink->Indicate(1, &instance);
        instance->Release();
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(hr);
}

// Runs the method on the device (8-bit), recording a refusal.
void runTapeMethod(int method, IWbemClassObject* in, const char* device, struct sqlca& ca, wmiErrorRecord& err) {
    wmiImpersonation impersonation;
    if (method == InitTape) {
        wmiInitTape(in, device, ca, err);
    } else if (method == SetTapePosition) {
        LONG position = 0;
        if (in) (void)wmiGetIntProperty(in, u"Position", &position);
        wmiSetTapePosition(device, uint32_t(position), ca, err);
    } else {
        wmiSetTapePosition(device, 0, ca, err);
    }
}

HRESULT tapeExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                       IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceExecMethod);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    OLECHAR className[kPathWorkUnits] = {};
    OLECHAR device[kPathWorkUnits] = {};
    HRESULT hr = parseTapePath(path, className, device);
    const int which = wmiMatchMethod(method, kMethods, 3);
    wmiMethodOutput output;
    if (SUCCEEDED(hr) && which < 0) {
        if (method) trace.error(10, std::u16string_view(method));
        hr = WBEM_E_NOT_SUPPORTED;
    }
    if (SUCCEEDED(hr)) hr = output.open(ns, className, kMethods[which], context, trace, 20);
    if (SUCCEEDED(hr)) {
        char name[kDeviceBytes] = {};
        struct sqlca ca {};
        if (WideCharToMultiByte(CP_ACP, 0, device, -1, name, int(kDeviceBytes), nullptr, nullptr) == 0 && device[0]) {
            // A name that does not fit is refused rather than cut: a cut
            // name would name another device.
            wmiRecordBadPath(*err, ca, u"ExecMethodAsync", u"Name");
        } else {
            runTapeMethod(which, in, name, ca, *err);
        }
        hr = output.deliver(ns, context, sink, err, trace);
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(WBEM_S_NO_ERROR);
}

const wmiClassRegistration registration(u"JQZKVT_TapeBackupDevice",
                                        wmiClassHandlers{.getObject = tapeGetObject, .execMethod = tapeExecMethod});

}  // namespace
