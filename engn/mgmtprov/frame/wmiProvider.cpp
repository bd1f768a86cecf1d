#include "wmiProvider.h"

#include <cstring>
#include <string_view>

#include "objectpath.h"
#include "oleauto.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

using mgmtprov::wmiTrace;

namespace {

constexpr uint32_t kTraceEnum = 0x1BC2000A;
constexpr uint32_t kTraceDelete = 0x1BC2000B;
constexpr uint32_t kTraceExec = 0x1BC2000C;
constexpr uint32_t kTraceGet = 0x1BC2000D;
constexpr uint32_t kTraceInitialize = 0x1BC2000F;
constexpr uint32_t kTracePut = 0x1BC20010;
// The dispatch's class-name buffer.
constexpr size_t kClassNameUnits = 256;

// The call's error record, zero-filled before the handler runs; what the
// handler left in it is freed when the call is over.
struct CallRecord {
    wmiErrorRecord err{};
    ~CallRecord() { wmiResetErrorRecord(err); }
};

HRESULT rejected(const wmiTrace& trace) {
    trace.error(10, WBEM_E_INVALID_PARAMETER);
    return trace.result(WBEM_E_INVALID_PARAMETER);
}

// The class named by a path, into a buffer of kClassNameUnits; false for a
// path longer than the parser's work buffer or a class name too long for
// the dispatch's buffer (refused, never cut into another name).
bool classOfPath(const BSTR path, char16_t (&className)[kClassNameUnits]) {
    if (wmiPathLength(path) > kMaxPathUnits) return false;
    char16_t whole[kPathWorkUnits];
    (void)wmiParseObjectPath(path, whole, nullptr);
    const size_t n = std::char_traits<char16_t>::length(whole);
    if (n >= kClassNameUnits) return false;
    std::memcpy(className, whole, (n + 1) * sizeof(char16_t));
    return true;
}

bool classOfName(const OLECHAR* name, char16_t (&className)[kClassNameUnits]) {
    size_t n = 0;
    while (n < kClassNameUnits && name[n] != 0) ++n;
    if (n >= kClassNameUnits) return false;
    std::memcpy(className, name, n * sizeof(char16_t));
    className[n] = 0;
    return true;
}

// A class that no row serves ends at once with success, so that a waiting
// client is not left without a status.
HRESULT unknownClass(IWbemObjectSink* sink, const wmiTrace& trace) {
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return trace.result(WBEM_S_NO_ERROR);
}

}  // namespace

HRESULT wmiCreateProvider(REFIID iid, void** object) {
    wmiProvider* provider = wmiNew<wmiProvider>();
    if (!provider) return E_OUTOFMEMORY;
    const HRESULT hr = provider->QueryInterface(iid, object);
    if (FAILED(hr)) wmiDelete(provider);
    return hr;
}

wmiProvider::wmiProvider() { wmiObjectCount.fetch_add(1); }

wmiProvider::~wmiProvider() {
    if (IWbemServices* ns = nameSpace()) ns->Release();
    wmiObjectCount.fetch_sub(1);
}

HRESULT wmiProvider::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IWbemServices) *object = static_cast<IWbemServices*>(this);
    else if (iid == IID_IUnknown || iid == IID_IWbemProviderInit) *object = static_cast<IWbemProviderInit*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG wmiProvider::AddRef() { return static_cast<ULONG>(references_.fetch_add(1) + 1); }

ULONG wmiProvider::Release() {
    const LONG left = references_.fetch_sub(1) - 1;
    if (left == 0) wmiDelete(this);
    return static_cast<ULONG>(left);
}

HRESULT wmiProvider::Initialize(LPWSTR, LONG, LPWSTR, LPWSTR, IWbemServices* services, IWbemContext*,
                                IWbemProviderInitSink* sink) {
    wmiTrace trace(kTraceInitialize);
    if (services) services->AddRef();
    if (IWbemServices* previous = namespace_.exchange(services, std::memory_order_acq_rel)) previous->Release();
    if (sink) sink->SetStatus(WBEM_S_INITIALIZED, 0);
    return trace.result(WBEM_S_NO_ERROR);
}

HRESULT wmiProvider::GetObjectAsync(const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink) {
    wmiTrace trace(kTraceGet);
    IWbemServices* ns = nameSpace();
    char16_t className[kClassNameUnits];
    if (!path || !sink || !ns || !classOfPath(path, className)) return rejected(trace);
    trace.data(10, className);
    const wmiClassEntry* entry = wmiFindClass(className);
    if (!entry) return unknownClass(sink, trace);
    CallRecord call;
    return trace.result(entry->getObject(ns, path, flags, context, sink, &call.err));
}

HRESULT wmiProvider::PutInstanceAsync(IWbemClassObject* instance, LONG flags, IWbemContext* context,
                                      IWbemObjectSink* sink) {
    wmiTrace trace(kTracePut);
    IWbemServices* ns = nameSpace();
    if (!instance || !sink || !ns) return rejected(trace);
    VARIANT value;
    VariantInit(&value);
    char16_t className[kClassNameUnits];
    const bool named = SUCCEEDED(instance->Get(u"__Class", 0, &value, nullptr, nullptr)) &&
                       V_VT(&value) == VT_BSTR && classOfName(V_BSTR(&value), className);
    VariantClear(&value);
    if (!named) return rejected(trace);
    trace.data(10, className);
    const wmiClassEntry* entry = wmiFindClass(className);
    if (!entry) return unknownClass(sink, trace);
    CallRecord call;
    return trace.result(entry->putInstance(ns, instance, flags, context, sink, &call.err));
}

HRESULT wmiProvider::DeleteInstanceAsync(const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink) {
    wmiTrace trace(kTraceDelete);
    IWbemServices* ns = nameSpace();
    char16_t className[kClassNameUnits];
    if (!path || !sink || !ns || !classOfPath(path, className)) return rejected(trace);
    trace.data(10, className);
    const wmiClassEntry* entry = wmiFindClass(className);
    if (!entry) return unknownClass(sink, trace);
    CallRecord call;
    return trace.result(entry->deleteInstance(ns, path, flags, context, sink, &call.err));
}

HRESULT wmiProvider::CreateInstanceEnumAsync(const BSTR name, LONG flags, IWbemContext* context,
                                             IWbemObjectSink* sink) {
    wmiTrace trace(kTraceEnum);
    IWbemServices* ns = nameSpace();
    char16_t className[kClassNameUnits];
    if (!name || !sink || !ns || !classOfName(name, className)) return rejected(trace);
    trace.data(1, className);
    const wmiClassEntry* entry = wmiFindClass(className);
    if (!entry) return unknownClass(sink, trace);
    CallRecord call;
    return trace.result(entry->enumInstances(ns, name, flags, context, sink, &call.err));
}

HRESULT wmiProvider::ExecMethodAsync(const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                                     IWbemClassObject* inParameters, IWbemObjectSink* sink) {
    wmiTrace trace(kTraceExec);
    IWbemServices* ns = nameSpace();
    char16_t className[kClassNameUnits];
    if (!path || !method || !sink || !ns || !classOfPath(path, className)) return rejected(trace);
    trace.data(10, className);
    trace.data(2, std::u16string_view(method, wmiPathLength(method)));
    const wmiClassEntry* entry = wmiFindClass(className);
    if (!entry) return unknownClass(sink, trace);
    CallRecord call;
    return trace.result(entry->execMethod(ns, path, method, flags, context, inParameters, sink, &call.err));
}

// The slots that serve nothing.
HRESULT wmiProvider::OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::CancelAsyncCall(IWbemObjectSink*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT wmiProvider::QueryObjectSink(LONG, IWbemObjectSink**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT wmiProvider::GetObject(const BSTR, LONG, IWbemContext*, IWbemClassObject**, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT wmiProvider::DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::CreateInstanceEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT wmiProvider::ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemClassObject**,
                                IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
