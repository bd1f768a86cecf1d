// JQZKVT_DatabaseServer: the instances of this machine as the registry
// lists them, with their running state. The methods start and stop an
// instance by running the engine's start and stop commands as the client,
// quiesce and unquiesce it, and make it the process's current instance.
// Every method runs with the instance current, under wmiInstanceLock; all
// but SetCurrentInstance switch the previous one back.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "RegistryKey.h"
#include "instances.h"
#include "methodoutput.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "sqle.h"
#include "startprocess.h"
#include "wmiClassTable.h"
#include "wmiProtectedRegion.h"
#include "wmimodule.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceEnum = 0x1BC0003B;
constexpr uint32_t kTraceBuild = 0x1BC0003C;
constexpr uint32_t kTraceExecMethod = 0x1BC0003D;
constexpr uint32_t kTraceGetObject = 0x1BC00040;
constexpr uint32_t kTraceQuiesce = 0x1BC00042;
constexpr uint32_t kTraceUnquiesce = 0x1BC00044;
// The quiesce request's names: at most 255 bytes of text.
constexpr size_t kQuiesceNameBytes = 256;

constexpr const char16_t* kProfilesText = u"Software\\JQZ\\KVT\\PROFILES";
// The command line's buffer: 256 wide characters with the terminator.
constexpr size_t kCommandLineUnits = 255;

const char16_t* const kMethods[] = {u"Start", u"Stop", u"SetCurrentInstance", u"Quiesce", u"UnQuiesce"};
enum Method { Start, Stop, SetCurrent, Quiesce, UnQuiesce };

std::u16string wide(const char* text) { return wmiWide(text); }

HRESULT putText(IWbemClassObject* object, const char16_t* name, const std::u16string& text) {
    Variant value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocStringLen(text.data(), UINT(text.size()));
    return object->Put(name, 0, &value, 0);
}

HRESULT putInt(IWbemClassObject* object, const char16_t* name, int32_t number) {
    Variant value;
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
    return object->Put(name, 0, &value, 0);
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

}  // namespace

HRESULT wmiBuildDatabaseServer(IWbemServices* ns, const char* name, IWbemClassObject** instance,
                               const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                               wmiErrorRecord& err) {
    wmiTrace trace(kTraceBuild);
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
    if (name[0] && name[0] != ' ') {
        char trimmed[kKeyBytes];
        std::snprintf(trimmed, sizeof trimmed, "%s", name);
        wmiTrimName(trimmed);
        if (FAILED(hr = putText(object.get(), u"Name", wide(trimmed)))) return trace.result(hr);
    }
    int32_t status = wmiServerUnknown;
    if (const int rc = wmiGetServerStatus(name, &status)) {
        wmiRecordSystemError(err, ca, u"GetDatabaseServerStatus", nullptr, DWORD(rc));
    } else {
        hr = putInt(object.get(), u"Status", status);
    }
    if (SUCCEEDED(hr) && ca.sqlcode == 0) *instance = object.release();
    return trace.result(hr);
}

namespace {

// Ends a GetObject or EnumInstances call: the kind's status when the
// record holds an error, else the result.
void report(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err, HRESULT hr) {
    if (hr == S_OK && wmiHoldsError(*err)) {
        wmiReturnStatus(ns, context, sink, err);
        return;
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
}

HRESULT serverGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err) {
    wmiTrace trace(kTraceGetObject);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    HRESULT hr = wmiParseObjectPath(path, className, key);
    IWbemClassObject* instance = nullptr;
    if (SUCCEEDED(hr) && wmiCheckInstanceName(key, u"RegOpenKeyEx", ca, *err)) {
        wmiImpersonation impersonation;
        zqwin::RegistryKey registry;
        const int rc = registry.open(std::u16string(kProfilesText) + u"\\" + wide(key));
        if (rc == zqwin::kErrorFileNotFound)
            hr = WBEM_E_NOT_FOUND;
        else if (rc)
            wmiRecordSystemError(*err, ca, u"RegOpenKeyEx", nullptr, DWORD(rc));
        else
            hr = wmiBuildDatabaseServer(ns, key, &instance, className, context, ca, *err);
    }
    if (instance) {
        hr = sink->Indicate(1, &instance);
        instance->Release();
    }
    report(ns, context, sink, err, hr);
    return trace.result(hr);
}

// Whether the enumeration lists the instance: not the administration
// server, and one whose node type can be read and serves more than clients.
bool listed(const std::string& name, const char* adminServer) {
    if (adminServer && name == adminServer) return false;
    if (name.size() > kInstanceNameChars) return false;
    int16_t nodeType = 0;
    return wmiGetNodeType(name.c_str(), &nodeType) == 0 && nodeType != kClientOnlyNode;
}

HRESULT serverEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                            IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        wmiImpersonation impersonation;
        const char* adminServer = wmiGetAdminServerName();
        zqwin::RegistryKey profiles;
        std::vector<std::u16string> names;
        int rc = profiles.open(kProfilesText);
        if (rc == 0) rc = profiles.subKeys(names);
        if (rc) wmiRecordSystemError(*err, ca, profiles.isOpen() ? u"RegEnumKeyEx" : u"RegOpenKeyEx", kProfilesText,
                                     DWORD(rc));
        for (const std::u16string& key : names) {
            std::string name = wmiNarrow(key);
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (!listed(name, adminServer)) continue;
            IWbemClassObject* instance = nullptr;
            hr = wmiBuildDatabaseServer(ns, name.c_str(), &instance, className, context, ca, *err);
            if (FAILED(hr) || ca.sqlcode) break;
            hr = sink->Indicate(1, &instance);
            instance->Release();
        }
    }
    report(ns, context, sink, err, hr);
    return trace.result(hr);
}

// The command line of a start or stop: "<command>.exe DATA NOMSG" and the
// options; false when it would not fit its 256 wide characters.
bool commandLineOf(const char16_t* command, const std::u16string& options, std::u16string& line) {
    line = std::u16string(command) + u".exe DATA NOMSG";
    if (!options.empty()) line += u" " + options;
    return line.size() <= kCommandLineUnits;
}

// Start and Stop: runs the command as the client with the key current.
HRESULT runCommand(int method, const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err,
                   const wmiTrace& trace) {
    const char16_t* command = method == Start ? u"kvtstart" : u"kvtstop";
    std::u16string options;
    if (in) {
        Variant value;
        const HRESULT hr = in->Get(u"Options", 0, &value, nullptr, nullptr);
        if (FAILED(hr)) return hr;
        if (V_VT(&value) == VT_BSTR && V_BSTR(&value)) options.assign(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
    }
    std::u16string line;
    if (!commandLineOf(command, options, line)) {
        // Longer options are refused whole: a cut line would run another command.
        wmiRecordSystemError(err, ca, command, u"Options", kInvalidParameterCode);
        return S_OK;
    }
    const char* install = std::getenv("KVT_INSTALL_PATH");
    const std::string program = std::string(install ? install : "") + "/bin/" + wmiNarrow(command);
    DWORD pid = 0, exitCode = 0;
    wmiStartProcessAsClient(program, line, {std::string("KVTINSTANCE=") + key}, ca, err, &pid, &exitCode);
    if (ca.sqlcode) return S_OK;
    if (wmiReadCommandResult(command, pid, key, &ca) != 0) ca.sqlcode = int32_t(exitCode);
    if (ca.sqlcode) {
        trace.error(60, ca.sqlcode);
        wmiRecordEngineError(err, command, line.c_str(), ca);
    }
    return S_OK;
}

// Undoes the method's switch of the current instance and leaves the lock,
// in the clean-up order.
struct MethodLock {
    bool entered = false;
    bool switched = false;
    bool previousRead = false;
    char previous[kInstanceNameChars + 1] = {};
    void enter() {
        EnterCriticalSection(&wmiInstanceLock);
        entered = true;
    }
    void end() {
        if (switched && previousRead) {
            struct sqlca ca {};
            sqlesins(previous, &ca);
        }
        switched = false;
        if (entered) LeaveCriticalSection(&wmiInstanceLock);
        entered = false;
    }
    ~MethodLock() { end(); }
};

// A name of the quiesce request: null when absent; false for one too long
// (refused rather than cut: a cut name would admit another user).
bool quiesceName(IWbemClassObject* in, const char16_t* property, char* buffer, char** name) {
    *name = nullptr;
    if (!in) return true;
    buffer[0] = '\0';
    const wmiStringProperty got = wmiGetStringPropertyEx(in, property, buffer, kQuiesceNameBytes);
    if (got == wmiStringProperty::Present) *name = buffer;
    return got != wmiStringProperty::TooLong;
}

int wmiInstanceQuiesce(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceQuiesce);
    char instance[kKeyBytes], user[kQuiesceNameBytes], group[kQuiesceNameBytes];
    std::snprintf(instance, sizeof instance, "%s", key);
    LONG immediate = 0, force = 0;
    if (in) {
        (void)wmiGetIntProperty(in, u"Immediate", &immediate);
        (void)wmiGetIntProperty(in, u"Force", &force);
    }
    kvtInstanceQuiesceRequest request{instance, nullptr, nullptr, uint32_t(immediate), uint32_t(force)};
    for (const auto& [property, buffer, name] : {std::tuple{u"UserName", user, &request.user},
                                                 std::tuple{u"GroupName", group, &request.group}}) {
        if (!quiesceName(in, property, buffer, name)) {
            wmiRecordSystemError(err, ca, u"kvtInstanceQuiesce", property, kInvalidParameterCode);
            return trace.result(0);
        }
    }
    if (kvtInstanceQuiesce(SQLE_API_VERSION, &request, &ca) == -1 && ca.sqlcode == 0) ca.sqlcode = kSqlSystemFailure;
    if (ca.sqlcode) wmiRecordEngineError(err, u"kvtInstanceQuiesce", nullptr, ca);
    return trace.result(0);
}

int wmiInstanceUnquiesce(const char* key, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceUnquiesce);
    char instance[kKeyBytes];
    std::snprintf(instance, sizeof instance, "%s", key);
    kvtInstanceUnquiesceRequest request{instance};
    if (kvtInstanceUnquiesce(SQLE_API_VERSION, &request, &ca) == -1 && ca.sqlcode == 0) ca.sqlcode = kSqlSystemFailure;
    if (ca.sqlcode) wmiRecordEngineError(err, u"kvtInstanceUnquiesce", nullptr, ca);
    return trace.result(0);
}

HRESULT runMethod(int method, const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err,
                  MethodLock& lock, const wmiTrace& trace) {
    switch (method) {
        case Start:
        case Stop: return runCommand(method, key, in, ca, err, trace);
        case SetCurrent: lock.switched = false; return S_OK;  // the switch is the method's work
        case Quiesce: wmiInstanceQuiesce(key, in, ca, err); return S_OK;
        default: wmiInstanceUnquiesce(key, ca, err); return S_OK;
    }
}

HRESULT serverExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                         IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceExecMethod);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    wmiImpersonation impersonation;
    MethodLock lock;
    wmiMethodOutput output;
    HRESULT hr = S_OK;
    const int which = wmiMatchMethod(method, kMethods, 5);
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    if (which < 0) {
        if (method) trace.error(5, std::u16string_view(method));
        hr = WBEM_E_NOT_SUPPORTED;
    }
    if (SUCCEEDED(hr)) hr = wmiParseObjectPath(path, className, key);
    if (SUCCEEDED(hr)) hr = output.open(ns, className, kMethods[which], context, trace, 10);
    if (SUCCEEDED(hr)) {
        lock.enter();
        wmiProtectedRegion region("wmiDatabaseServerMethod", false);
        const DWORD fault = region.run([&] {
            wmiGetCurrentInstance(lock.previous, ca, *err);
            lock.previousRead = ca.sqlcode == 0;
            std::memset(&ca, 0, sizeof ca);
            wmiResetErrorRecord(*err);
            if (!lock.previousRead || !sameIgnoringCase(lock.previous, key)) {
                wmiSetCurrentInstance(key, ca, *err);
                if (wmiHoldsError(*err)) {
                    hr = output.deliver(ns, context, sink, err, trace);
                    return;
                }
                lock.switched = true;
            }
            hr = runMethod(which, key, in, ca, *err, lock, trace);
            if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
        });
        if (fault) hr = WBEM_E_PROVIDER_FAILURE;
    }
    impersonation.revert();
    lock.end();
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(WBEM_S_NO_ERROR);
}

const wmiClassRegistration registration(u"JQZKVT_DatabaseServer",
                                        wmiClassHandlers{.getObject = serverGetObject,
                                                         .enumInstances = serverEnumInstances,
                                                         .execMethod = serverExecMethod});

}  // namespace
