// JQZKVT_Schema: the schemas of the database the provider's connection is
// open on, read from SYSCAT.SCHEMATA (request 19); made by CREATE SCHEMA
// [AUTHORIZATION], dropped by DROP SCHEMA ... RESTRICT, commented by the
// method "ChangeComment". A schema's name is never split at a full stop.
#include <string>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "objectrequests.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// Reads, creates, drops and comments database schemas for one WMI class. Reads go through
// loadSchemas, which pairs a stack-held request with buildSchemaInstance; drop and comment go
// straight to shared catalog helpers. Creation is done here: schemaPutInstance checks the flags
// and createSchema validates the properties, runs the statement and then sets the comment. Errors
// in that path travel in the error record rather than in the HRESULT, and wmiEndCall receives
// both.
constexpr uint32_t kTraceBuild = 0x1BC00170;
constexpr uint32_t kTraceCreate = 0x1BC00171;
constexpr uint32_t kTracePut = 0x1BC00172;
constexpr const char16_t* kOperation = u"CreateSchema";

// Hands the object over through out only when all three properties were put; the first failing
// step stops the later ones and gives the result.
HRESULT buildSchemaInstance(IWbemServices* ns, const void* data, IWbemClassObject** out, const OLECHAR* className,
                            IWbemContext* context, struct sqlca&, wmiErrorRecord&) {
    wmiTrace trace(kTraceBuild);
    const auto& r = *static_cast<const wmiSchemaRow*>(data);
    ComRef<IWbemClassObject> instance;
    HRESULT hr = wmiSpawnInstance(ns, className, context, instance.out());
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), u"Name", r.schemaname, sizeof r.schemaname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), u"AuthorizationName", r.owner, sizeof r.owner);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), u"Comment", r.remarks, sizeof r.remarks);
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.release();
    return trace.result(S_OK);
}

// The second parameter is unnamed because the loader signature is shared with classes that have a
// schema filter. Here the name is the only filter, and null reads every schema.
HRESULT loadSchemas(const char* name, const char*, const OLECHAR* className, IWbemServices* ns,
                    IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiSchemaRequest request{};
    request.name = name;
    const wmiCatalogRead read{kSchemasRequest, &request, &request.row, sizeof request.row, &request.statement};
    return wmiLoadCatalogObjects(read, buildSchemaInstance, className, ns, context, sink, ca, err);
}

// A name of at most 128 bytes; one too long is refused by its property
// (it would read as empty and name another schema or owner).
wmiStringProperty readName(IWbemClassObject* o, const char16_t* property, char* buffer, size_t size,
                           struct sqlca& ca, wmiErrorRecord& err) {
    // A buffer of 129 takes 128 bytes and the terminator. Only the too-long case is recorded here;
    // an absent property is returned without an error, since just the caller knows whether it is
    // required.
    const wmiStringProperty read = wmiGetStringPropertyEx(o, property, buffer, size);
    if (read == wmiStringProperty::TooLong) wmiRecordParameterError(err, ca, kOperation, property);
    return read;
}

// Returns S_OK on every path, even when nothing was created: callers must look at err to learn
// whether it worked.
HRESULT createSchema(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    char name[129] = {}, owner[129] = {}, comment[256] = {};
    const wmiStringProperty hasName = readName(o, u"Name", name, sizeof name, ca, err);
    // A name that is too long was already recorded by readName, so only absence is recorded here.
    // Either case leaves before any statement runs.
    if (hasName == wmiStringProperty::Absent) wmiRecordMissingProperty(err, ca, kOperation, u"Name");
    if (hasName != wmiStringProperty::Present) return trace.result(S_OK);
    const wmiStringProperty hasOwner = readName(o, u"AuthorizationName", owner, sizeof owner, ca, err);
    // The comment is read here only for its length, so that one over 255 bytes is refused before
    // the schema exists; the text itself is taken from the object again further down. If the owner
    // is too long, the comment is not read and a single error is recorded.
    if (hasOwner == wmiStringProperty::TooLong ||
        readName(o, u"Comment", comment, sizeof comment, ca, err) == wmiStringProperty::TooLong)
        return trace.result(S_OK);
    // Names cannot be bound as parameters in a CREATE statement, so they enter the text through
    // wmiSqlDelimited. Without an owner the AUTHORIZATION clause is left out.
    std::string text = "CREATE SCHEMA " + wmiSqlDelimited(name);
    if (hasOwner == wmiStringProperty::Present) text += " AUTHORIZATION " + wmiSqlDelimited(owner);
    wmiRunStatement(text, kOperation, u"Name", ca, err);
    // Runs only after a successful CREATE, as there is no schema to comment otherwise. The return
    // value is dropped because the function reports through err.
    if (!wmiHoldsError(err)) (void)wmiChangeObjectComment("SCHEMA", name, false, o, kOperation, ca, err);
    return trace.result(S_OK);
}

HRESULT schemaGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err) {
    return wmiGetCatalogObject(ns, path, context, sink, err, loadSchemas, false);
}

HRESULT schemaEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                            IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiEnumCatalogObjects(ns, className, context, sink, err, loadSchemas);
}

HRESULT schemaDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                             IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiDropCatalogObject(ns, path, context, sink, err, "DROP SCHEMA", false, " RESTRICT");
}

HRESULT schemaPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    // Leaves before wmiEndCall, so with a missing argument the sink is not called from here and
    // the caller has only the return value.
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        // Lives in its own block so that the impersonation object is destroyed before wmiEndCall
        // runs, while the CREATE statement runs inside its lifetime.
        wmiImpersonation impersonation;
        // Flags are compared as a whole, not bit by bit: 0 and 2 create, 1 is unsupported, and a
        // value with further bits set is an invalid parameter. With 0 an existing schema is not
        // looked for; the CREATE is issued all the same.
        if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_CREATE_ONLY)
            hr = createSchema(instance, ca, *err);
        else if (flags == WBEM_FLAG_UPDATE_ONLY)
            hr = WBEM_E_NOT_SUPPORTED;  // a schema is never changed in place
        else
            hr = WBEM_E_INVALID_PARAMETER;
    }
    // Gets err as well as hr, since a refused creation arrives here with hr still S_OK.
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT schemaExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                         IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiCommentMethod(ns, path, method, context, in, sink, err, u"JQZKVT_Schema", "SCHEMA", false);
}

const wmiClassRegistration registration(u"JQZKVT_Schema", wmiClassHandlers{.getObject = schemaGetObject,
                                                                           .putInstance = schemaPutInstance,
                                                                           .deleteInstance = schemaDeleteInstance,
                                                                           .enumInstances = schemaEnumInstances,
                                                                           .execMethod = schemaExecMethod});

}  // namespace
