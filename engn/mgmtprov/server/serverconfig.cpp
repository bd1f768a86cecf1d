// The database-manager configuration class. Reading switches to the named
// instance under wmiInstanceLock inside a protected region and back on
// every path; updating switches without the detach-and-retry, walks the
// context in its order and sends every recognised value in one sqlfusys,
// or none after the first value it refuses.
#include "serverconfig.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "instances.h"
#include "objectpath.h"
#include "comref.h"
#include "oleauto.h"
#include "properties.h"
#include "sqle.h"
#include "wmiClassTable.h"
#include "wmiProtectedRegion.h"
#include "wmimodule.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceGetObject = 0x1BC00037;
constexpr uint32_t kTracePutInstance = 0x1BC00039;
constexpr uint32_t kTraceBuild = 0x1BC00036;
constexpr uint32_t kTraceRead = 0x1BC00038;
constexpr uint32_t kTraceUpdate = 0x1BC0003A;
// kvtCfgGet's request flags as the provider passes them.
constexpr int32_t kCfgGetFlags = 10;

// Holds wmiInstanceLock for the span of an update.
class InstanceLock {
public:
    InstanceLock() { EnterCriticalSection(&wmiInstanceLock); }
    ~InstanceLock() { LeaveCriticalSection(&wmiInstanceLock); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
};

// Reads every parameter with the instance current: 0, or the first
// failing Put's HRESULT; an engine failure stands in the record.
HRESULT readSwitched(const char* instance, IWbemClassObject* object, struct sqlca& ca, wmiErrorRecord& err,
                     wmiInstanceSwitchBack& back) {
    wmiGetCurrentInstance(back.previous, ca, err);
    if (ca.sqlcode) return S_OK;
    back.previousRead = true;
    if (strcasecmp(back.previous, instance) != 0) {
        wmiSetCurrentInstance(instance, ca, err);
        if (ca.sqlcode) return S_OK;
        back.switched = true;
    }
    const std::span<const wmiConfigParam> params = wmiServerConfigParams();
    wmiConfigArea area(params, false);
    std::vector<kvtCfgItem> items;
    for (size_t i = 0; i < params.size(); ++i) items.push_back({params[i].token, area.slot(i), 0});
    kvtCfgRequest request{int32_t(items.size()), items.data(), kCfgGetFlags, nullptr};
    if (kvtCfgGet(SQLE_API_VERSION, &request, &ca) == -1 && ca.sqlcode == 0) ca.sqlcode = kSqlSystemFailure;
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqlfxsys", nullptr, ca);
        return S_OK;
    }
    HRESULT hr = wmiPutEngineText(object, u"Name", instance, std::strlen(instance) + 1);
    for (size_t i = 0; SUCCEEDED(hr) && i < params.size(); ++i) hr = wmiPutConfigValue(object, params[i], area.slot(i));
    return hr;
}

void report(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err,
            const struct sqlca& ca, HRESULT hr) {
    if (hr == S_OK && ca.sqlcode)
        wmiReturnStatus(ns, context, sink, err);
    else
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
}

HRESULT configGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err) {
    wmiTrace trace(kTraceGetObject);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    HRESULT hr = S_OK;
    IWbemClassObject* instance = nullptr;
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else {
        wmiImpersonation impersonation;
        hr = wmiBuildServerConfigInstance(ns, key, &instance, className, context, ca, *err);
    }
    if (instance) {
        hr = sink->Indicate(1, &instance);
        instance->Release();
    }
    report(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT configPutInstance(IWbemServices* ns, IWbemClassObject* object, LONG flags, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePutInstance);
    if (!object || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        wmiImpersonation impersonation;
        if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_UPDATE_ONLY)
            hr = wmiUpdateServerConfig(object, context, ca, *err);
        else
            hr = flags == WBEM_FLAG_CREATE_ONLY ? WBEM_E_PROVIDER_NOT_CAPABLE : WBEM_E_INVALID_PARAMETER;
    }
    report(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// The instance's name into `name` (9 bytes): false when it is absent or
// longer than an instance name, recorded.
bool requestedName(IWbemClassObject* object, char* name, struct sqlca& ca, wmiErrorRecord& err) {
    if (wmiGetStringPropertyEx(object, u"Name", name, kInstanceNameChars + 1) == wmiStringProperty::Present)
        return true;
    wmiRecordSystemError(err, ca, u"UpdateServerConfig", u"Name", kInvalidParameterCode);
    return false;
}

wmiConvertedItem convertValue(std::u16string_view name, VARIANT& value, wmiConfigArea& area, sqlfupd& item) {
    return wmiConvertContextValue(wmiServerConfigParams(), name, value, area, item);
}

const wmiClassRegistration registration(u"JQZKVT_DatabaseServerConfig",
                                        wmiClassHandlers{.getObject = configGetObject,
                                                         .putInstance = configPutInstance});

}  // namespace

HRESULT wmiReadServerConfig(const char* instance, IWbemClassObject* object, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRead);
    HRESULT hr = S_OK;
    wmiProtectedRegion region("wmiReadServerConfig", true);
    const DWORD fault = region.run([&] {
        wmiInstanceSwitchBack back;
        hr = readSwitched(instance, object, ca, err, back);
    });
    return trace.result(fault ? WBEM_E_PROVIDER_FAILURE : hr);
}

HRESULT wmiBuildServerConfigInstance(IWbemServices* ns, const char* instance, IWbemClassObject** object,
                                     const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                     wmiErrorRecord& err) {
    wmiTrace trace(kTraceBuild);
    *object = nullptr;
    ComRef<IWbemClassObject> cls, spawned;
    BSTR classText = SysAllocString(className);
    HRESULT hr = classText ? ns->GetObject(classText, 0, context, cls.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(classText);
    if (SUCCEEDED(hr)) hr = cls->SpawnInstance(0, spawned.out());
    if (SUCCEEDED(hr)) hr = wmiReadServerConfig(instance, spawned.get(), ca, err);
    if (hr == S_OK && ca.sqlcode == 0) *object = spawned.release();
    return trace.result(hr);
}

HRESULT wmiUpdateServerConfig(IWbemClassObject* object, IWbemContext* context, struct sqlca& ca,
                              wmiErrorRecord& err) {
    wmiTrace trace(kTraceUpdate);
    InstanceLock lock;
    wmiInstanceSwitchBack back;
    struct sqlca current {};
    sqlegins_api(back.previous, &current);
    back.previous[kInstanceNameChars] = '\0';
    wmiTrimName(back.previous);
    back.previousRead = current.sqlcode == 0;
    char name[kInstanceNameChars + 1] = {};
    if (!requestedName(object, name, ca, err)) return trace.result(S_OK);
    if (!back.previousRead || std::strcmp(name, back.previous) != 0) {
        if (const int rc = sqlesins(name, &ca)) ca.sqlcode = rc;
        if (ca.sqlcode) {
            wmiRecordEngineError(err, u"sqlesins", wmiWide(name).c_str(), ca);
            return trace.result(S_OK);
        }
        back.switched = true;
    }
    const std::span<const wmiConfigParam> params = wmiServerConfigParams();
    wmiConfigArea area(params, true);
    std::vector<sqlfupd> items;
    const HRESULT hr =
        wmiCollectConfigItems(context, params, convertValue, area, items, u"UpdateServerConfig", ca, err, trace);
    if (hr == S_OK && !items.empty()) {
        sqlfusys(uint16_t(items.size()), items.data(), &ca);
        if (ca.sqlcode) wmiRecordEngineError(err, u"sqlfusys", nullptr, ca);
    }
    return trace.result(hr);
}
