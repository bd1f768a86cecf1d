// The management host of the tests and of kvtwmic: it plays the management
// service for one provider. It loads the provider's schema into a namespace,
// finds the provider's library as COM would (the registry key of the class
// identifier that the schema's `instance of __Win32Provider` names), gets
// the class factory, creates the service object and initialises it with
// the namespace. Each call runs under a client identity
// (kvt::wbem::ClientCall) on a recording sink and answers what the client
// saw. Calls may come from several threads at once (the provider's
// threading model is "Both"). When the host ends it releases the provider
// and closes the library only when DllCanUnloadNow allows it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comref.h"
#include "logon.h"
#include "wbemcli.h"

namespace wbemhost {

// The fields of an __ExtendedStatus: the call's status object, or the
// ReturnValue of an execute-method call's output parameters.
struct ExtendedStatusFields {
    bool present = false;
    LONG statusCode = 0;
    std::u16string providerName, description, operation, parameterInfo;
};

struct CallResult {
    HRESULT returned = S_OK;  // what the provider's method returned
    std::vector<kvt::wbem::ComRef<IWbemClassObject>> objects;  // indicated, in order
    bool statusSet = false;
    HRESULT status = S_OK;
    kvt::wbem::ComRef<IWbemClassObject> statusObject;
    ExtendedStatusFields extended;
    std::vector<std::string> violations;  // of the sink contract; a bound that ran out too
    // The call's outcome: its status when the method succeeded, else what it returned.
    HRESULT outcome() const { return FAILED(returned) || !statusSet ? returned : status; }
};

// How long a call whose method returned success may take to set its
// status; none: without limit.
using Bound = std::optional<std::chrono::milliseconds>;

class Host {
public:
    // S_OK and the host; else the failure and why: a schema that cannot be
    // read (WBEM_E_INVALID_PARAMETER, WBEM_E_NOT_FOUND), no provider
    // registration in it or no library registered for its class
    // (CLASS_E_CLASSNOTAVAILABLE), a library that cannot be loaded (E_FAIL),
    // or the provider's own answer.
    static HRESULT open(const std::string& schemaFile, std::unique_ptr<Host>& host, std::string& why);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    kvt::wbem::Namespace* nameSpace() const { return ns_.get(); }
    // Whether the library was closed when the host ended (for tests).
    static bool lastLibraryClosed();

    CallResult enumInstances(const win::LogonToken& who, std::u16string_view className, Bound bound = {});
    CallResult getObject(const win::LogonToken& who, std::u16string_view path, Bound bound = {});
    CallResult putInstance(const win::LogonToken& who, IWbemClassObject* instance, LONG flags,
                           IWbemContext* context, Bound bound = {});
    CallResult deleteInstance(const win::LogonToken& who, std::u16string_view path, Bound bound = {});
    CallResult execMethod(const win::LogonToken& who, std::u16string_view path, std::u16string_view method,
                          IWbemClassObject* inParameters, Bound bound = {});

private:
    Host() = default;
    template <class Call>
    CallResult run(const win::LogonToken& who, Bound bound, Call call);

    kvt::wbem::ComRef<kvt::wbem::Namespace> ns_;
    kvt::wbem::ComRef<IWbemServices> provider_;
    void* library_ = nullptr;
    HRESULT (*canUnloadNow_)(void) = nullptr;
};

// The library that the registry names for a class identifier in its text
// form ("{...}"): the default value of its InprocServer32 key; empty when
// none is registered.
std::string registeredLibrary(std::u16string_view clsid);

// Loads a provider library and calls its DllRegisterServer (or
// DllUnregisterServer); its answer, or E_FAIL (and why) when the library or
// the entry cannot be had.
HRESULT registerLibrary(const std::string& library, bool unregister, std::string& why);

}  // namespace wbemhost
