// JQZKVT_Trigger: the triggers of the database the provider's connection
// is open on, read from SYSCAT.TRIGGERS (request 21); dropped by DROP
// TRIGGER and commented by the method "ChangeComment". Triggers are not
// made through the class: it has no PutInstance (the table's stub
// answers) and its method "Create" is not served.
#include <string>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "objectrequests.h"
#include "wmiClassTable.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// Serves reads, deletes and the comment method for database triggers, leaving the common work to
// shared catalog helpers. A read passes loadTriggers to its helper; that function prepares a
// zeroed request on the stack and names buildTriggerInstance as the converter from row to WMI
// object. Deleting and commenting supply SQL keywords instead of a loader. The handlers share no
// data with one another and become reachable through the static registration at the end.
constexpr uint32_t kTraceBuild = 0x1BC00190;

// Fills a new object from one row and sets out only if all puts succeeded; otherwise out is
// untouched and the first error is returned.
HRESULT buildTriggerInstance(IWbemServices* ns, const void* data, IWbemClassObject** out,
                             const OLECHAR* className, IWbemContext* context, struct sqlca&, wmiErrorRecord&) {
    wmiTrace trace(kTraceBuild);
    const auto& r = *static_cast<const wmiTriggerRow*>(data);
    // The width is stored beside the pointer because sizeof on a const char* would give the size
    // of the pointer, not of the row's field.
    struct Text {
        const char16_t* name;
        const char* text;
        size_t width;
    };
    // All nine columns are text, so one table can drive the puts. Entries point into the caller's
    // row and hold no copy, so they are good only during this call. A new text column needs an
    // entry here as well as its field and binding.
    const Text texts[] = {{u"Schema", r.trigschema, sizeof r.trigschema},
                          {u"Name", r.trigname, sizeof r.trigname},
                          {u"TableSchema", r.tabschema, sizeof r.tabschema},
                          {u"TableName", r.tabname, sizeof r.tabname},
                          {u"TriggerTime", r.trigtime, sizeof r.trigtime},
                          {u"TriggerEvent", r.trigevent, sizeof r.trigevent},
                          {u"Granularity", r.granularity, sizeof r.granularity},
                          {u"Valid", r.valid, sizeof r.valid},
                          {u"Comment", r.remarks, sizeof r.remarks}};
    ComRef<IWbemClassObject> instance;
    HRESULT hr = wmiSpawnInstance(ns, className, context, instance.out());
    // There is no break: after a failure, including a failed spawn, the remaining passes do
    // nothing and hr keeps the first error.
    for (const Text& t : texts)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), t.name, t.text, t.width);
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.release();
    return trace.result(S_OK);
}

HRESULT loadTriggers(const char* name, const char* schema, const OLECHAR* className, IWbemServices* ns,
                     IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    // Zeroed before the request, and alive until the load returns, because fetches keep writing
    // into its row and indicators while the statement is open.
    wmiTriggerRequest request{};
    // A null name lists all triggers ordered by TRIGNAME and ignores the schema; a name with a
    // null schema matches that name in every schema, so it may give several rows.
    request.name = name;
    request.schema = schema;
    const wmiCatalogRead read{kTriggersRequest, &request, &request.row, sizeof request.row, &request.statement};
    return wmiLoadCatalogObjects(read, buildTriggerInstance, className, ns, context, sink, ca, err);
}

HRESULT triggerGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                         wmiErrorRecord* err) {
    return wmiGetCatalogObject(ns, path, context, sink, err, loadTriggers, true);
}

HRESULT triggerEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                             IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiEnumCatalogObjects(ns, className, context, sink, err, loadTriggers);
}

HRESULT triggerDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err) {
    // True says that the name may be qualified by a schema, matching the flag used for the read by
    // path and for the comment method, so all three take the path's name alike.
    return wmiDropCatalogObject(ns, path, context, sink, err, "DROP TRIGGER", true);
}

HRESULT triggerExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                          IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiCommentMethod(ns, path, method, context, in, sink, err, u"JQZKVT_Trigger", "TRIGGER", true);
}

// Constructed during static initialization, before any handler can be called through it.
// Designated initializers must follow the member order of wmiClassHandlers.
const wmiClassRegistration registration(u"JQZKVT_Trigger", wmiClassHandlers{.getObject = triggerGetObject,
                                                                            .deleteInstance = triggerDeleteInstance,
                                                                            .enumInstances = triggerEnumInstances,
                                                                            .execMethod = triggerExecMethod});

}  // namespace
