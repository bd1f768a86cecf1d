// The classes the provider serves and their handlers: one row per class,
// looked up in row order by a case-blind match of the class name. Each
// class's own file fills its row through a wmiClassRegistration; until then
// a row holds wmiNotSupported and wmiNoMethods, which answer
// WBEM_E_NOT_SUPPORTED at once and leave the sink untouched.
//
// The contract of every handler: engine work runs impersonating the client
// (wmiImpersonation); objects go to the sink one per Indicate, each
// released after; the call ends with exactly one SetStatus (flags 0),
// through wmiReturnStatus when the error record holds an error, else with
// the handler's result, a null text and a null object; execute-method
// handlers put the __ExtendedStatus object into "ReturnValue" of the
// output parameters, indicate those and then set the status. The returned
// HRESULT goes to the caller unchanged.
#pragma once

#include <array>
#include <string_view>

#include "wbemcli.h"
#include "wmiErrorRecord.h"

typedef HRESULT (*wmiGetObjectHandler)(IWbemServices* ns, const BSTR path, LONG flags, IWbemContext* context,
                                       IWbemObjectSink* sink, wmiErrorRecord* err);
typedef HRESULT (*wmiPutInstanceHandler)(IWbemServices* ns, IWbemClassObject* instance, LONG flags,
                                         IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err);
typedef HRESULT (*wmiDeleteInstanceHandler)(IWbemServices* ns, const BSTR path, LONG flags, IWbemContext* context,
                                            IWbemObjectSink* sink, wmiErrorRecord* err);
typedef HRESULT (*wmiEnumInstancesHandler)(IWbemServices* ns, const BSTR className, LONG flags,
                                           IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err);
typedef HRESULT (*wmiExecMethodHandler)(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags,
                                        IWbemContext* context, IWbemClassObject* inParameters,
                                        IWbemObjectSink* sink, wmiErrorRecord* err);

// The four-handler stub (its arguments read as any of the first four
// kinds) and the execute-method stub.
HRESULT wmiNotSupported(IWbemServices* ns, void* subject, LONG flags, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err);
HRESULT wmiNoMethods(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                     IWbemClassObject* inParameters, IWbemObjectSink* sink, wmiErrorRecord* err);

struct wmiClassHandlers {
    wmiGetObjectHandler getObject = nullptr;  // null: not offered
    wmiPutInstanceHandler putInstance = nullptr;
    wmiDeleteInstanceHandler deleteInstance = nullptr;
    wmiEnumInstancesHandler enumInstances = nullptr;
    wmiExecMethodHandler execMethod = nullptr;
};

struct wmiClassEntry {
    const OLECHAR* className;
    wmiGetObjectHandler getObject;
    wmiPutInstanceHandler putInstance;
    wmiDeleteInstanceHandler deleteInstance;
    wmiEnumInstancesHandler enumInstances;
    wmiExecMethodHandler execMethod;
};

inline constexpr int kClassTableRows = 22;
extern int wmiClassCount;  // 22
extern std::array<wmiClassEntry, kClassTableRows> wmiClassTable;

// The 17 classes of embedded objects, output parameters and method results
// (not dispatched).
inline constexpr int kEmbeddedClassCount = 17;
extern const std::array<const OLECHAR*, kEmbeddedClassCount> wmiEmbeddedClassNames;

// The first row whose class name matches without regard to case; null for none.
const wmiClassEntry* wmiFindClass(std::u16string_view className);

// A class file's registration of its handlers, made when the library
// loads: every non-null handler replaces the row's stub. One registration
// may serve several rows (the three constraint classes share theirs).
struct wmiClassRegistration {
    wmiClassRegistration(std::u16string_view className, const wmiClassHandlers& handlers);
};
