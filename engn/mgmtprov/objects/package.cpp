// JQZKVT_Package: the packages of the database the provider's connection
// is open on, read from SYSCAT.PACKAGES (request 20); dropped by DROP
// PACKAGE and commented by the method "ChangeComment". Packages are made by
// the bind, so the class has no PutInstance (the table's stub answers).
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

// Answers reads, deletes and the comment method of one WMI class by passing each call to a shared
// catalog helper. Both reads hand over loadPackages, which sets up a request record on its own
// stack and pairs it with buildPackageInstance, the step that turns a row into a WMI object.
// Deletes and comments need no row and pass only SQL keywords. No request data is kept between
// calls, and the static object at the end enters the handlers in the class table.
constexpr uint32_t kTraceBuild = 0x1BC00180;

// Writes out only after the object was spawned and every property put, so on a failure the
// caller's pointer is left as it was.
HRESULT buildPackageInstance(IWbemServices* ns, const void* data, IWbemClassObject** out,
                             const OLECHAR* className, IWbemContext* context, struct sqlca&, wmiErrorRecord&) {
    wmiTrace trace(kTraceBuild);
    const auto& r = *static_cast<const wmiPackageRow*>(data);
    ComRef<IWbemClassObject> instance;
    HRESULT hr = wmiSpawnInstance(ns, className, context, instance.out());
    IWbemClassObject* o = instance.get();
    // From here each put runs only while hr is a success, so the first failure skips the rest and
    // its code is the one returned. The width passed is that of the whole field, terminator
    // included.
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Schema", r.pkgschema, sizeof r.pkgschema);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Name", r.pkgname, sizeof r.pkgname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"AuthorizationName", r.boundby, sizeof r.boundby);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Valid", r.valid, sizeof r.valid);
    // Always put, 0 included; the 16-bit count taken as unsigned.
    if (SUCCEEDED(hr)) hr = wmiPutNumber(o, u"TotalSections", LONG(uint16_t(r.totalSect)));
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Format", r.format, sizeof r.format);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Isolation", r.isolation, sizeof r.isolation);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Blocking", r.blocking, sizeof r.blocking);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Comment", r.remarks, sizeof r.remarks);
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.release();
    return trace.result(S_OK);
}

HRESULT loadPackages(const char* name, const char* schema, const OLECHAR* className, IWbemServices* ns,
                     IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    // The braces zero the whole record, as the reader requires before a request. The connection
    // thread writes into it until the statement is freed, so it must stay at this address for the
    // whole load.
    wmiPackageRequest request{};
    // The two filters choose the query: name "P" with schema "S" gives WHERE PKGNAME = ? AND
    // PKGSCHEMA = ?, a null schema leaves the name test alone, and a null name reads every
    // package, whatever the schema.
    request.name = name;
    request.schema = schema;
    // Row address and size go along with the request because the row has to be zeroed again before
    // each further fetch.
    const wmiCatalogRead read{kPackagesRequest, &request, &request.row, sizeof request.row, &request.statement};
    return wmiLoadCatalogObjects(read, buildPackageInstance, className, ns, context, sink, ca, err);
}

HRESULT packageGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                         wmiErrorRecord* err) {
    return wmiGetCatalogObject(ns, path, context, sink, err, loadPackages, true);
}

HRESULT packageEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                             IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiEnumCatalogObjects(ns, className, context, sink, err, loadPackages);
}

HRESULT packageDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err) {
    // The final true, as in the read by path and the comment method, marks a name that can carry a
    // schema; the schema class passes false there.
    return wmiDropCatalogObject(ns, path, context, sink, err, "DROP PACKAGE", true);
}

HRESULT packageExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                          IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiCommentMethod(ns, path, method, context, in, sink, err, u"JQZKVT_Package", "PACKAGE", true);
}

const wmiClassRegistration registration(u"JQZKVT_Package", wmiClassHandlers{.getObject = packageGetObject,
                                                                            .deleteInstance = packageDeleteInstance,
                                                                            .enumInstances = packageEnumInstances,
                                                                            .execMethod = packageExecMethod});

}  // namespace
