// JQZKVT_UniqueConstraint, JQZKVT_CheckConstraint and
// JQZKVT_ReferentialConstraint: the table constraints of the database the
// provider's connection is open on, read from SYSCAT.TABCONST with their
// checks or references (request 15) and key columns (request 16); made by
// ALTER TABLE ... ADD CONSTRAINT, dropped by ALTER TABLE ... DROP
// CONSTRAINT, commented by the method "ChangeComment". The three classes
// share one set of handlers; the class a call names decides what they do.
// Every name a client gives is written delimited (wmiSqlDelimited), so it
// names exactly one object and cannot add to a statement.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "constraints.h"
#include "constraintrequests.h"
#include "methodoutput.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

// Trace ids, one to a traced function; kTraceComment instead covers the comment step inside
// constraintExecMethod. Results leave through trace.result, so a new return path should do the
// same.
constexpr uint32_t kTraceComment = 0x1BC0001C;
constexpr uint32_t kTraceFill = 0x1BC0001E;
constexpr uint32_t kTraceEnum = 0x1BC0001F;
constexpr uint32_t kTraceDelete = 0x1BC00022;
constexpr uint32_t kTraceMethod = 0x1BC00023;
constexpr uint32_t kTraceLoad = 0x1BC00024;
constexpr uint32_t kTraceKeyColumns = 0x1BC00025;
constexpr uint32_t kTraceGet = 0x1BC00026;
constexpr uint32_t kTracePut = 0x1BC00027;

constexpr const char16_t* kUnique = u"JQZKVT_UniqueConstraint";
constexpr const char16_t* kCheck = u"JQZKVT_CheckConstraint";
constexpr const char16_t* kReferential = u"JQZKVT_ReferentialConstraint";

// The class a name stands for, compared without regard to case; false for another.
bool kindOf(const OLECHAR* className, wmiConstraintKind& kind) {
    // A fourth constraint class would need an entry here as well as a registration at the end of
    // the file; without the entry its paths and enumerations would be refused.
    const std::pair<const char16_t*, wmiConstraintKind> classes[] = {{kUnique, wmiConstraintKind::Unique},
                                                                     {kCheck, wmiConstraintKind::Check},
                                                                     {kReferential, wmiConstraintKind::Referential}};
    // wmiMatchMethod looks a name up in a list and gives its index. Each list here holds one name,
    // so 0 is the match; a null class name matches nothing.
    for (const auto& [name, k] : classes)
        if (className && wmiMatchMethod(className, &name, 1) == 0) {
            // Written on a match and not otherwise: after false the caller's kind keeps its old
            // value and must not be used.
            kind = k;
            return true;
        }
    return false;
}

// Callers pass sizeof the row's field as width, the room of the field and not the length of its
// text.
HRESULT putText(IWbemClassObject* o, const char16_t* name, const char* text, size_t width) {
    return wmiPutEngineText(o, name, text, width);
}

// The key columns of the row's constraint as ColumnName; nothing when the
// reader failed (its error is in err).
HRESULT putKeyColumns(IWbemClassObject* o, const wmiConstraintRow& row, struct sqlca& ca, wmiErrorRecord& err) {
    // A reader failure leaves as S_OK with the error in err, so fillConstraintInstance goes on
    // with the other properties. A failed HRESULT here means that storing the property failed.
    wmiTrace trace(kTraceKeyColumns);
    wmiKeyColumnQuery query{};
    query.row = &row;
    const int16_t rc = DB_SendRequest(kKeyColumnsRequest, &query, &ca, &err);
    // Taken before the outcome is checked, because a request that failed may still have left an
    // array, and this function has to destroy it.
    auto* names = static_cast<SAFEARRAY*>(query.names);
    // err is shared by the whole call, so an error recorded earlier also drops the columns here. A
    // null array counts as nothing to store.
    if (rc < 0 || query.result != 0 || wmiHoldsError(err) || !names) {
        if (names) SafeArrayDestroy(names);
        return trace.result(S_OK);
    }
    Variant v;
    V_VT(&v) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&v) = names;
    return trace.result(o->Put(u"ColumnName", 0, &v, 0));
}

// Turns one row into an instance; loadConstraints hands it to the loader loop as a callback, which
// is why the row arrives as an untyped pointer. The chain of SUCCEEDED tests keeps the first
// failure and skips the puts after it.
HRESULT fillConstraintInstance(IWbemServices* ns, const void* data, IWbemClassObject** out,
                               const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                               wmiErrorRecord& err) {
    wmiTrace trace(kTraceFill);
    const auto& r = *static_cast<const wmiConstraintRow*>(data);
    ComRef<IWbemClassObject> o;
    HRESULT hr = wmiSpawnInstance(ns, className, context, o.out());
    if (SUCCEEDED(hr)) hr = putText(o.get(), u"Name", r.constname, sizeof r.constname);
    if (SUCCEEDED(hr)) hr = putText(o.get(), u"TableName", r.tabname, sizeof r.tabname);
    if (SUCCEEDED(hr)) hr = putText(o.get(), u"TableSchema", r.tabschema, sizeof r.tabschema);
    if (SUCCEEDED(hr)) hr = putText(o.get(), u"Type", r.type, sizeof r.type);
    if (SUCCEEDED(hr)) hr = putText(o.get(), u"Comment", r.remarks, sizeof r.remarks);
    // The row's own type letter, not the class asked for, chooses the optional properties. An 'F'
    // row gets ColumnName and the five reference properties, a 'P' or 'U' row ColumnName alone, a
    // 'K' row CheckCondition alone.
    const char type = r.type[0];
    if (SUCCEEDED(hr) && (type == 'P' || type == 'U' || type == 'F')) hr = putKeyColumns(o.get(), r, ca, err);
    if (SUCCEEDED(hr) && type == 'F') {
        hr = putText(o.get(), u"RefKeyName", r.refkeyname, sizeof r.refkeyname);
        if (SUCCEEDED(hr)) hr = putText(o.get(), u"RefTableSchema", r.reftabschema, sizeof r.reftabschema);
        if (SUCCEEDED(hr)) hr = putText(o.get(), u"RefTableName", r.reftabname, sizeof r.reftabname);
        if (SUCCEEDED(hr)) hr = putText(o.get(), u"OnDelete", r.deleterule, sizeof r.deleterule);
        if (SUCCEEDED(hr)) hr = putText(o.get(), u"OnUpdate", r.updaterule, sizeof r.updaterule);
    }
    // checkText is null unless loadConstraints was called for the check class, so the pointer is
    // tested along with the letter. The width given is one byte less than the buffer, which keeps
    // its last byte out of the text.
    if (SUCCEEDED(hr) && type == 'K' && r.checkText)
        hr = wmiPutLongText(o.get(), u"CheckCondition", r.checkText, kCheckTextBytes - 1);
    // On failure *out stays as it was and the half-filled object goes with its ComRef; release
    // hands the reference to the caller only when every put has succeeded.
    if (FAILED(hr)) return trace.result(hr);
    *out = o.release();
    return trace.result(S_OK);
}

// The constraints of the class through the loader loop; one 64 KB check
// text buffer serves the whole enumeration.
HRESULT loadConstraints(const wmiConstraintKey* key, wmiConstraintKind kind, const OLECHAR* className,
                        IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca,
                        wmiErrorRecord& err) {
    // Serves both reads: with a key the query is narrowed to one table and constraint name, with a
    // null key the names stay null from the initialisation and the kind alone narrows it.
    wmiTrace trace(kTraceLoad);
    // Only the check class pays for the buffer. For the others the vector is empty and the row's
    // pointer is set to null outright, since data() of an empty vector need not be null and
    // fillConstraintInstance tests the pointer.
    std::vector<char> checkText(kind == wmiConstraintKind::Check ? kCheckTextBytes : 0);
    wmiConstraintQuery query{};
    query.kind = kind;
    query.row.checkText = checkText.empty() ? nullptr : checkText.data();
    // The query borrows these texts, so the key must outlive the loader call; it lives in
    // constraintGetObject's frame. An empty schema goes as null, meaning that none was given, and
    // not as a schema with an empty name.
    if (key) {
        query.tableName = key->table.c_str();
        query.tableSchema = key->schema.empty() ? nullptr : key->schema.c_str();
        query.name = key->name.c_str();
    }
    // The row's size is counted up to checkText, so the pointer itself lies outside the bytes
    // described as row. The buffer it points to is described separately, as extra, with a size of
    // 0 when there is none.
    wmiCatalogRead read{kConstraintsRequest, &query, &query.row, offsetof(wmiConstraintRow, checkText),
                        &query.statement};
    read.extra = query.row.checkText;
    read.extraSize = checkText.size();
    return trace.result(wmiLoadCatalogObjects(read, fillConstraintInstance, className, ns, context, sink, ca, err));
}

HRESULT constraintGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                            IWbemObjectSink* sink, wmiErrorRecord* err) {
    // A bad argument returns at once, as there may be no sink or error record to report through.
    // From then on the outcome goes to the client through wmiEndCall.
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    wmiConstraintKey key;
    wmiConstraintKind kind{};
    HRESULT hr = S_OK;
    // The parser leaves a missing key empty and still succeeds, so both names are tested here. A
    // path refused for any of these reasons leaves hr at S_OK: the error travels in err.
    if (!wmiParseConstraintPath(path, className, key) || key.table.empty() || key.name.empty() ||
        !kindOf(className, kind)) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else {
        // Declared in the inner block so that it covers the catalog read and has ended before
        // wmiEndCall.
        wmiImpersonation impersonation;
        hr = loadConstraints(&key, kind, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT constraintEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                                IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    wmiConstraintKind kind{};
    // Stays the result when kindOf refuses the class name; otherwise the loader's result replaces
    // it.
    HRESULT hr = WBEM_E_INVALID_PARAMETER;
    if (kindOf(className, kind)) {
        wmiImpersonation impersonation;
        hr = loadConstraints(nullptr, kind, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// The table as the statements write it: schema.table when TableSchema is
// given (even empty), else the table name, split at its first full stop.
std::string tableText(const wmiConstraintKey& key, bool hasSchema) {
    // Each part is delimited by itself and the full stop stands between them, so a full stop
    // inside a given schema or table name stays part of that name. Schema A and table B.C give
    // "A"."B.C".
    if (hasSchema) return wmiSqlDelimited(key.schema) + "." + wmiSqlDelimited(key.table);
    return wmiSqlDelimitedQualified(key.table);
}

HRESULT constraintDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                                 IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    wmiConstraintKey key;
    // The class name is not asked for: DROP CONSTRAINT takes the table and the constraint's name
    // and is the same statement for all three kinds.
    if (!wmiParseConstraintPath(path, nullptr, key) || key.table.empty() || key.name.empty()) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else {
        wmiImpersonation impersonation;
        wmiRunStatement("ALTER TABLE " + tableText(key, !key.schema.empty()) + " DROP CONSTRAINT " +
                            wmiSqlDelimited(key.name),
                        u"DeleteInstanceAsync", u"Name", ca, *err);
    }
    // hr is S_OK on both ways here; a refused path or a failed ALTER TABLE is known from err and
    // ca alone.
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

HRESULT constraintPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        wmiImpersonation impersonation;
        // The flags are compared whole, not bit by bit: 0 (create or update) and 2 (create only)
        // create, 1 (update only) is not supported, and a value with another bit added, such as 3,
        // is invalid.
        if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_CREATE_ONLY)
            hr = wmiCreateConstraint(instance, ca, *err);
        else if (flags == WBEM_FLAG_UPDATE_ONLY)
            hr = WBEM_E_NOT_SUPPORTED;  // a constraint is never changed in place
        else
            hr = WBEM_E_INVALID_PARAMETER;
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// "ChangeComment": the comment is required (without it the call would
// report success having done nothing).
HRESULT constraintExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                             IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceMethod);
    if (!sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const char16_t* const names[] = {u"ChangeComment"};
    OLECHAR className[kPathWorkUnits] = {};
    wmiConstraintKey key;
    wmiConstraintKind kind{};
    // Parsed ahead of the method check because the output object below needs the class name. The
    // result is kept and reported later, once there is an output to go with it.
    const bool parsed = path && path[0] && wmiParseConstraintPath(path, className, key) && kindOf(className, kind);
    // An unknown method ends here through the sink, before anything is opened or run. The function
    // returns S_OK because the call itself was handled; the client reads the outcome from the
    // status.
    if (wmiMatchMethod(method, names, 1) != 0) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(S_OK);
    }
    wmiMethodOutput output;
    // A path that did not parse has no usable class name, so kUnique stands in; the three classes
    // share these handlers and this method name.
    HRESULT hr = output.open(ns, parsed ? className : kUnique, names[0], context, trace, 10);
    if (FAILED(hr)) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
        return trace.result(S_OK);
    }
    struct sqlca ca {};
    if (!parsed || key.table.empty() || key.name.empty()) {
        // Names the path in the error or, when that is null or empty, the method, so that the
        // record has some text to show.
        wmiRecordBadPath(*err, ca, u"ExecMethodAsync", path && path[0] ? path : method);
        wmiReturnStatus(ns, context, sink, err);
        return trace.result(S_OK);
    }
    {
        // The block ends the trace and the impersonation before the result is delivered. The
        // comment step returns nothing; deliver gets its errors through err.
        wmiTrace comment(kTraceComment);
        wmiImpersonation impersonation;
        wmiCommentConstraint(tableText(key, !key.schema.empty()), key.name, in, u"ExecMethodAsync", true, ca, *err);
    }
    hr = output.deliver(ns, context, sink, err, trace);
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(S_OK);
}

// One table for the three registrations below. It stands before them because objects in one file
// are initialised in the order they are written.
const wmiClassHandlers kHandlers{.getObject = constraintGetObject,
                                 .putInstance = constraintPutInstance,
                                 .deleteInstance = constraintDeleteInstance,
                                 .enumInstances = constraintEnumInstances,
                                 .execMethod = constraintExecMethod};
const wmiClassRegistration unique(kUnique, kHandlers);
const wmiClassRegistration check(kCheck, kHandlers);
const wmiClassRegistration referential(kReferential, kHandlers);

}  // namespace
