// The handler scheme of the index, trigger, package and schema classes.
#include "catalogobject.h"

#include <cctype>
#include <cstring>

#include "cliwork.h"
#include "comref.h"
#include "connection.h"
#include "methodoutput.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceLoad = 0x1BC00150;
constexpr uint32_t kTraceGet = 0x1BC00151;
constexpr uint32_t kTraceEnum = 0x1BC00152;
constexpr uint32_t kTraceDrop = 0x1BC00153;
constexpr uint32_t kTraceComment = 0x1BC00154;
constexpr uint32_t kTraceMethod = 0x1BC00155;
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3;
constexpr int16_t kNoRow = 100;
constexpr size_t kCommentBytes = 256;  // 255 bytes and the terminator

}  // namespace

// Works row by row on one record: the opening request brings the first row, build turns it into an
// instance, and a fetch replaces it. A failed row does not end the loop, and the HRESULT returned
// is that of the last row built, or S_OK when there was none.
HRESULT wmiLoadCatalogObjects(const wmiCatalogRead& read, wmiObjectBuilder build, const OLECHAR* className,
                              IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca,
                              wmiErrorRecord& err) {
    wmiTrace trace(kTraceLoad);
    int16_t rc = DB_SendRequest(read.request, read.record, &ca, &err);
    HRESULT hr = S_OK;
    while (rc >= 0 && rc != kNoRow) {
        IWbemClassObject* instance = nullptr;
        hr = build(ns, read.row, &instance, className, context, ca, err);
        // Sent only when the build gave exactly S_OK and no error stands in err, so a builder can
        // hold a row back by returning S_FALSE.
        if (hr == S_OK && !wmiHoldsError(err) && instance) (void)sink->Indicate(1, &instance);
        // Released on each pass, sent or not; a sink that wants to keep the object takes its own
        // reference.
        if (instance) instance->Release();
        // A NULL column leaves its buffer as it was, so values of this row would otherwise show up
        // in the next. The extra area, when given, is cleared for the same reason.
        std::memset(read.row, 0, read.rowSize);
        if (read.extra) std::memset(read.extra, 0, read.extraSize);
        rc = DB_SendRequest(kFetchRequest, *read.statement, &ca, &err);
    }
    // Tested through the pointer because the opening request fills it in; it is null when no
    // statement was opened.
    if (*read.statement) {
        wmiFreeHandleRequest request{kStatementHandle, *read.statement};
        (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
    }
    return trace.result(hr);
}

// Gets the class definition first and makes an empty instance from it. *out is null on failure, so
// a caller may test it before releasing.
HRESULT wmiSpawnInstance(IWbemServices* ns, const OLECHAR* className, IWbemContext* context,
                         IWbemClassObject** out) {
    *out = nullptr;
    ComRef<IWbemClassObject> c;
    BSTR name = SysAllocString(className);
    HRESULT hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (SUCCEEDED(hr)) hr = c->SpawnInstance(0, out);
    return hr;
}

HRESULT wmiPutNumber(IWbemClassObject* o, const char16_t* name, LONG number) {
    Variant v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = number;
    return o->Put(name, 0, &v, 0);
}

// The flag is put as a byte of 1 or 0, not as VT_BOOL, whose true value is -1.
HRESULT wmiPutFlag(IWbemClassObject* o, const char16_t* name, bool set) {
    Variant v;
    V_VT(&v) = VT_UI1;
    V_UI1(&v) = set ? 1 : 0;
    return o->Put(name, 0, &v, 0);
}

// False for a path that does not parse and for an empty key, so callers treat both as a bad path.
// className may be null when only the key is wanted.
bool wmiObjectKey(const OLECHAR* path, OLECHAR* className, std::string& key) {
    char text[kKeyBytes] = {};
    if (FAILED(wmiParseObjectPath(path, className, text)) || !text[0]) return false;
    key = text;
    // Upper-cases the key, so "myschema.ix1" is looked up as "MYSCHEMA.IX1". The cast is needed
    // because toupper is undefined for negative char values.
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

// Splits at the first dot: "A.B.C" gives schema "A" and name "B.C". A key without a dot is all
// name and leaves the schema empty.
void wmiSplitKey(const std::string& key, std::string& schema, std::string& name) {
    const size_t dot = key.find('.');
    schema = dot == std::string::npos ? std::string() : key.substr(0, dot);
    name = dot == std::string::npos ? key : key.substr(dot + 1);
}

HRESULT wmiGetCatalogObject(IWbemServices* ns, const BSTR path, IWbemContext* context, IWbemObjectSink* sink,
                            wmiErrorRecord* err, wmiObjectLoader load, bool splitKey) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    std::string key, schema, name;
    HRESULT hr = S_OK;
    if (!wmiObjectKey(path, className, key)) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else {
        if (splitKey)
            wmiSplitKey(key, schema, name);
        else
            name = key;
        wmiImpersonation impersonation;
        // An empty schema is passed as null, which is also what a loader gets when the key is not
        // split. The strings live in this function, so the pointers are good only during the call.
        hr = load(name.c_str(), schema.empty() ? nullptr : schema.c_str(), className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT wmiEnumCatalogObjects(IWbemServices* ns, const BSTR className, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err, wmiObjectLoader load) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        // Two null names ask the loader for all objects. The braces around the call end the
        // impersonation before wmiEndCall.
        hr = load(nullptr, nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT wmiDropCatalogObject(IWbemServices* ns, const BSTR path, IWbemContext* context, IWbemObjectSink* sink,
                             wmiErrorRecord* err, const char* verb, bool splitKey, const char* tail) {
    wmiTrace trace(kTraceDrop);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    std::string key;
    if (!wmiObjectKey(path, nullptr, key)) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else {
        // With splitKey the schema and the name are delimited as a qualified name, otherwise the
        // whole key is one identifier. Delimiting keeps the case, so the upper-casing in
        // wmiObjectKey decides which object is meant.
        const std::string name = splitKey ? wmiSqlDelimitedQualified(key) : wmiSqlDelimited(key);
        wmiImpersonation impersonation;
        // tail follows the name directly, so it must bring its own leading blank, or be empty; it
        // must not be null. The result stays in ca and err, and the S_OK below says nothing about
        // the DROP.
        wmiRunStatement(std::string(verb) + " " + name + tail, u"DeleteInstanceAsync", u"Name", ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

// Returns S_OK on each path; a refused comment or a failed statement shows only in err. No carrier
// means there is no comment to change.
HRESULT wmiChangeObjectComment(const char* kind, const std::string& name, bool splitName, IWbemClassObject* carrier,
                               const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceComment);
    if (!carrier) return trace.result(S_OK);
    char comment[kCommentBytes] = {};
    switch (wmiGetStringPropertyEx(carrier, u"Comment", comment, sizeof comment)) {
        // An absent Comment leaves the old one in place. A present but empty one goes on and runs
        // the statement.
        case wmiStringProperty::Absent: return trace.result(S_OK);
        // A comment longer than 255 bytes is refused, not cut.
        case wmiStringProperty::TooLong:
            wmiRecordParameterError(err, ca, operation, u"Comment");
            return trace.result(S_OK);
        case wmiStringProperty::Present: break;
    }
    const std::string target = splitName ? wmiSqlDelimitedQualified(name) : wmiSqlDelimited(name);
    // The comment goes in as a quoted literal, because COMMENT ON takes no parameter marker for
    // its text.
    wmiRunStatement(std::string("COMMENT ON ") + kind + " " + target + " IS " + wmiSqlLiteral(comment), operation,
                    u"Comment", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiCommentMethod(IWbemServices* ns, const BSTR path, const BSTR method, IWbemContext* context,
                         IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err,
                         const char16_t* className, const char* kind, bool splitKey) {
    wmiTrace trace(kTraceMethod);
    if (!sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const char16_t* const names[] = {u"ChangeComment"};
    // Index 0 is the single name offered. Another method is answered through the sink as not
    // supported, while the function itself returns S_OK.
    if (wmiMatchMethod(method, names, 1) != 0) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(S_OK);
    }
    wmiMethodOutput output;
    // The output object is opened before the comment is changed, so a failure here leaves the
    // database untouched.
    HRESULT hr = output.open(ns, className, names[0], context, trace, 10);
    if (FAILED(hr)) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
        return trace.result(S_OK);
    }
    struct sqlca ca {};
    std::string key;
    if (!path || !path[0] || !wmiObjectKey(path, nullptr, key)) {
        // The record names the path when there is one, otherwise the method, so that the message
        // does not stand empty.
        wmiRecordBadPath(*err, ca, u"ExecMethodAsync", path && path[0] ? path : method);
        wmiReturnStatus(ns, context, sink, err);
        return trace.result(S_OK);
    }
    {
        wmiImpersonation impersonation;
        hr = wmiChangeObjectComment(kind, key, splitKey, in, u"ExecMethodAsync", ca, *err);
    }
    // A refused comment or failed statement still comes here with S_OK; deliver is given err to
    // report it.
    if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
    // Sent after the output object, since the completion status ends the call for the sink.
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(S_OK);
}
