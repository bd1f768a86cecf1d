// The database configuration class. The alias is resolved in whatever
// instance is current; both engine calls hold wmiInstanceLock. The update
// walks the context in its order through wmiConvertDatabaseConfigValue
// (kwf_password's value is wiped once converted and never traced) and
// sends every recognised value in one sqlfudb, or none.
#include "databaseconfig.h"

#include <cstring>
#include <vector>

#include "comref.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "wmiClassTable.h"
#include "wmimodule.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// Reads and updates one database's configuration by pairing rows of a parameter table with slots
// of a wmiConfigArea and giving the engine a list of token and pointer items. A get goes from the
// path's key through the instance builder to the reader, which fills a spawned object. A put takes
// only the alias from the object; the new values come from the call's context. The items point
// into the area, so the area has to outlive the engine call. Engine failures come back as S_OK
// with a sqlcode, which report turns into the final status.
constexpr uint32_t kTraceGetObject = 0x1BC00037;
constexpr uint32_t kTracePutInstance = 0x1BC00039;
constexpr uint32_t kTraceBuild = 0x1BC00030;
constexpr uint32_t kTraceRead = 0x1BC00031;
constexpr uint32_t kTraceConvert = 0x1BC00033;
constexpr uint32_t kTraceUpdate = 0x1BC00035;
// An alias: at most 8 characters and the terminator.
constexpr size_t kAliasBytes = 9;

// Holds the section for one scope, so an early return cannot leave it locked. Copying is deleted
// because a second destructor would leave the section once too often.
class InstanceLock {
public:
    InstanceLock() { EnterCriticalSection(&wmiInstanceLock); }
    ~InstanceLock() { LeaveCriticalSection(&wmiInstanceLock); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
};

void report(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err,
            const struct sqlca& ca, HRESULT hr) {
    // The error record is returned only when the HRESULT has nothing to say; any other hr wins
    // over the sqlcode. With both at 0 the sink is completed with S_OK.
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
    // The length is tested on the whole key: 8 characters give 8 >= 9, false, and go on; 9
    // characters are refused before the engine sees them.
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else if (std::strlen(key) >= kAliasBytes) {
        // Never cut to another alias.
        wmiRecordSystemError(*err, ca, u"GetObjectAsync", u"Name", kInvalidParameterCode);
    } else {
        wmiImpersonation impersonation;
        // The instance stays null on a failed HRESULT and on an engine error alike, so the null
        // test below covers both.
        hr = wmiBuildDatabaseConfigInstance(ns, key, &instance, className, context, ca, *err);
        if (instance) {
            hr = sink->Indicate(1, &instance);
            instance->Release();
        }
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
        char alias[kAliasBytes] = {};
        // Any outcome but Present is refused. Name is tested before the flags, so a call wrong in
        // both is reported for its Name. Only an update is accepted, as a configuration exists
        // with its database and is not created here.
        if (wmiGetStringPropertyEx(object, u"Name", alias, sizeof alias) != wmiStringProperty::Present)
            wmiRecordSystemError(*err, ca, u"PutInstanceAsync", u"Name", kInvalidParameterCode);
        else if (flags != WBEM_FLAG_UPDATE_ONLY)
            hr = WBEM_E_INVALID_PARAMETER;
        else
            hr = wmiUpdateDatabaseConfig(alias, context, ca, *err);
    }
    report(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// Only get and put are given; the remaining handlers keep their defaults.
const wmiClassRegistration registration(u"JQZKVT_DatabaseConfig",
                                        wmiClassHandlers{.getObject = configGetObject,
                                                         .putInstance = configPutInstance});

}  // namespace

HRESULT wmiReadDatabaseConfig(const char* alias, IWbemClassObject* object, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRead);
    const std::span<const wmiConfigParam> params = wmiDatabaseConfigParams();
    wmiConfigArea area(params, false);
    std::vector<sqlfupd> items;
    // The slot follows the row's index in params, not the item's position. If row 3 is NotRead,
    // row 4 becomes items[3] but still uses slot 4, and the put loop below finds it there by the
    // same index.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].read != wmiReadKind::NotRead) items.push_back({params[i].token, area.slot(i)});
    {
        // The lock covers the engine call alone; recording and the puts run after it is released,
        // so other users of the instance wait no longer than needed.
        InstanceLock lock;
        sqlfxdb(alias, uint16_t(items.size()), items.data(), &ca);
    }
    // Returns before anything is put, so no object is filled from slots the engine did not
    // complete.
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqlfxdb", nullptr, ca);
        return trace.result(S_OK);
    }
    // The length passed includes the terminator. The first put that fails ends the loop, and its
    // HRESULT is the result.
    HRESULT hr = wmiPutEngineText(object, u"Name", alias, std::strlen(alias) + 1);
    for (size_t i = 0; SUCCEEDED(hr) && i < params.size(); ++i) hr = wmiPutConfigValue(object, params[i], area.slot(i));
    return trace.result(hr);
}

HRESULT wmiBuildDatabaseConfigInstance(IWbemServices* ns, const char* alias, IWbemClassObject** object,
                                       const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                       wmiErrorRecord& err) {
    wmiTrace trace(kTraceBuild);
    *object = nullptr;
    ComRef<IWbemClassObject> cls, spawned;
    // SysAllocString may return null; that becomes WBEM_E_OUT_OF_MEMORY, and SysFreeString accepts
    // the null.
    BSTR classText = SysAllocString(className);
    HRESULT hr = classText ? ns->GetObject(classText, 0, context, cls.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(classText);
    if (SUCCEEDED(hr)) hr = cls->SpawnInstance(0, spawned.out());
    if (SUCCEEDED(hr)) hr = wmiReadDatabaseConfig(alias, spawned.get(), ca, err);
    // Ownership passes to the caller only on full success. Otherwise spawned keeps the object and
    // the caller's pointer stays null.
    if (hr == S_OK && ca.sqlcode == 0) *object = spawned.release();
    return trace.result(hr);
}

wmiConvertedItem wmiConvertDatabaseConfigValue(std::u16string_view name, VARIANT& value, wmiConfigArea& area,
                                               sqlfupd& item) {
    wmiTrace trace(kTraceConvert);
    const auto params = wmiDatabaseConfigParams();
    // The row may be used as an index only after the outcome is known to be Converted, hence the
    // order of the test below. NotRead is also what keeps the password out of the trace: giving
    // that row a read kind would write its value there. The name's length is passed in bytes, so 5
    // characters count as 10.
    const wmiConvertedItem converted = wmiConvertContextValue(params, name, value, area, item);
    // Every converted value but the password's.
    if (converted.outcome == wmiConvertOutcome::Converted && params[size_t(converted.row)].read != wmiReadKind::NotRead)
        trace.data2(2, name.size() * sizeof(char16_t), name.data(), wmiUpdateWidth(params[size_t(converted.row)]),
                    item.ptrvalue);
    trace.result(int32_t(converted.outcome));
    return converted;
}

HRESULT wmiUpdateDatabaseConfig(const char* alias, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceUpdate);
    const std::span<const wmiConfigParam> params = wmiDatabaseConfigParams();
    wmiConfigArea area(params, true);
    std::vector<sqlfupd> items;
    const HRESULT hr = wmiCollectConfigItems(context, params, wmiConvertDatabaseConfigValue, area, items,
                                             u"UpdateDatabaseConfig", ca, err, trace);
    // One failed conversion keeps the whole update from the engine, so no part of it is applied.
    // An empty list is a success without a call.
    if (hr == S_OK && !items.empty()) {
        {
            InstanceLock lock;
            sqlfudb(alias, uint16_t(items.size()), items.data(), &ca);
        }
        if (ca.sqlcode) wmiRecordEngineError(err, u"sqlfupd", nullptr, ca);
    }
    return trace.result(hr);
}
