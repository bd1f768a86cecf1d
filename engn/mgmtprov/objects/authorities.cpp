// JQZKVT_PackageAuthority, JQZKVT_IndexAuthority, JQZKVT_TableSpaceAuthority
// and JQZKVT_TableAuthority: one instance per row of the class's authority
// view. GetObject and EnumInstances list rows; PutInstance compares the
// wanted privileges with the current row and runs REVOKE, GRANT and GRANT
// ... WITH GRANT OPTION; DeleteInstance revokes what the row holds (the
// table's revokes ALL PRIVILEGES without reading). The database class,
// whose path and walk differ, is in databaseauthority.cpp.
#include "authorities.h"

#include <cctype>
#include <cstring>
#include <span>
#include <type_traits>
#include <string_view>

#include "authrequests.h"
#include "authscheme.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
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
using mgmtprov::wmiTrace;

// The ids tell operations apart, not classes: the handler templates below share them, so a package
// read and an index read both trace as kTraceGet. The PutInstance worker has its own id,
// kTraceUpdate, nested inside kTracePut.
constexpr uint32_t kTraceGet = 0x1BC001A0;
constexpr uint32_t kTraceEnum = 0x1BC001A1;
constexpr uint32_t kTracePut = 0x1BC001A2;
constexpr uint32_t kTraceDelete = 0x1BC001A3;
constexpr uint32_t kTraceUpdate = 0x1BC001A4;

// Builds one field entry from a single token: the property name as a UTF-16 literal, plus the
// offset and size of the row member. KVT_FIELD(wmiIndexAuthRow, Name) gives u"Name" and the place
// of wmiIndexAuthRow::Name. A row member must therefore be spelled exactly like its property;
// renaming one renames the property that is put.
#define KVT_FIELD(Row, field) {u## #field, offsetof(Row, field), sizeof(Row::field)}

// The instance's properties in the order they are put.
constexpr wmiAuthField kPackageFields[] = {
    KVT_FIELD(wmiPackageAuthRow, UserName), KVT_FIELD(wmiPackageAuthRow, UserType),
    KVT_FIELD(wmiPackageAuthRow, Name),     KVT_FIELD(wmiPackageAuthRow, Schema),
    KVT_FIELD(wmiPackageAuthRow, CONTROL),  KVT_FIELD(wmiPackageAuthRow, BIND),
    KVT_FIELD(wmiPackageAuthRow, EXECUTE)};
// The first four entries identify the row and the rest are privileges. kIndex cuts the list at 4,
// so a new identifying field must go before CONTROL and that number must grow with it.
constexpr wmiAuthField kIndexFields[] = {KVT_FIELD(wmiIndexAuthRow, UserName), KVT_FIELD(wmiIndexAuthRow, UserType),
                                         KVT_FIELD(wmiIndexAuthRow, Name), KVT_FIELD(wmiIndexAuthRow, Schema),
                                         KVT_FIELD(wmiIndexAuthRow, CONTROL)};
// This row has no Schema, so only three entries come before the privileges and kTableSpace cuts at
// 3, leaving USE alone.
constexpr wmiAuthField kTableSpaceFields[] = {
    KVT_FIELD(wmiTableSpaceAuthRow, UserName), KVT_FIELD(wmiTableSpaceAuthRow, UserType),
    KVT_FIELD(wmiTableSpaceAuthRow, Name), KVT_FIELD(wmiTableSpaceAuthRow, USE)};
// Twelve entries cut at 4 leave eight privileges, CONTROL to UPDATE, in the order in which they
// are walked.
constexpr wmiAuthField kTableFields[] = {
    KVT_FIELD(wmiTableAuthRow, UserName), KVT_FIELD(wmiTableAuthRow, UserType),
    KVT_FIELD(wmiTableAuthRow, Name),     KVT_FIELD(wmiTableAuthRow, Schema),
    KVT_FIELD(wmiTableAuthRow, CONTROL),  KVT_FIELD(wmiTableAuthRow, ALTER),
    KVT_FIELD(wmiTableAuthRow, DELETE),   KVT_FIELD(wmiTableAuthRow, INDEX),
    KVT_FIELD(wmiTableAuthRow, INSERT),   KVT_FIELD(wmiTableAuthRow, REFERENCES),
    KVT_FIELD(wmiTableAuthRow, SELECT),   KVT_FIELD(wmiTableAuthRow, UPDATE)};

// The privileges in walk order: the fields after the first `n` (names and types).
template <size_t N>
constexpr std::span<const wmiAuthField> after(const wmiAuthField (&fields)[N], size_t n) {
    // The span views the array and copies nothing, so the array must outlive it; the field tables
    // here have static storage. With kPackageFields and n = 4 it covers CONTROL, BIND and EXECUTE.
    return std::span<const wmiAuthField>(fields).subspan(n);
}

// Declared ahead of its body because kTable stores its address, while the body needs nothing from
// kTable.
HRESULT tableColumnAuthorities(IWbemServices* ns, const void* row, IWbemClassObject* instance,
                               IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err);

// The string here must stay the same as the one given to packageRegistration at the end of the
// file. The Schema and UserType offsets let shared code reach those members through an untyped row
// pointer, so they must come from the row type that the package request carries.
const wmiAuthClass kPackage{u"JQZKVT_PackageAuthority", kPackageAuthRequest, kPackageFields,
                            after(kPackageFields, 4), "ON PACKAGE", wmiGrantOption::Separate,
                            wmiSchemaFrom::PropertyOrRow, wmiRevokeWhen::NotN, true,
                            long(offsetof(wmiPackageAuthRow, Schema)), offsetof(wmiPackageAuthRow, UserType),
                            nullptr};
// The only class here with the grant option refused and with wmiRevokeWhen::Y; its one privilege
// is CONTROL.
const wmiAuthClass kIndex{u"JQZKVT_IndexAuthority", kIndexAuthRequest, kIndexFields, after(kIndexFields, 4),
                          "ON INDEX", wmiGrantOption::Refused, wmiSchemaFrom::PropertyOrRow, wmiRevokeWhen::Y, true,
                          long(offsetof(wmiIndexAuthRow, Schema)), offsetof(wmiIndexAuthRow, UserType), nullptr};
// "USE" with the object clause "OF TABLESPACE name": GRANT USE OF TABLESPACE ...
const wmiAuthClass kTableSpace{u"JQZKVT_TableSpaceAuthority", kTableSpaceAuthRequest, kTableSpaceFields,
                               after(kTableSpaceFields, 3), "OF TABLESPACE", wmiGrantOption::Separate,
                               wmiSchemaFrom::None, wmiRevokeWhen::NotN, false, -1,
                               offsetof(wmiTableSpaceAuthRow, UserType), nullptr};
// The only class here that takes its schema from the property alone and that has a hook for extra
// properties, tableColumnAuthorities.
const wmiAuthClass kTable{u"JQZKVT_TableAuthority", kTableAuthRequest, kTableFields, after(kTableFields, 4),
                          "ON TABLE", wmiGrantOption::Separate, wmiSchemaFrom::Property, wmiRevokeWhen::NotN, true,
                          long(offsetof(wmiTableAuthRow, Schema)), offsetof(wmiTableAuthRow, UserType),
                          tableColumnAuthorities};

// Adds to a table instance the property that no plain row field can supply: an array of column
// authority objects, built by wmiBuildColumnAuthorities from the same row. The signature must
// match the hook member of wmiAuthClass.
HRESULT tableColumnAuthorities(IWbemServices* ns, const void* row, IWbemClassObject* instance,
                               IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    SAFEARRAY* array = nullptr;
    const HRESULT hr = wmiBuildColumnAuthorities(row, ns, context, &array, ca, err);
    // Three different outcomes leave here: a failed HRESULT, an error kept in the record while hr
    // may still be S_OK, and a row for which no array was built. In the last case the property is
    // simply not put.
    if (hr != S_OK || wmiHoldsError(err) || !array) return hr;
    kvt::wbem::Variant v;
    // The type tag has to describe the array exactly, since a reader of the variant picks the
    // union member by it: an array whose elements are interface pointers.
    V_VT(&v) = VT_ARRAY | VT_UNKNOWN;
    V_ARRAY(&v) = array;
    (void)instance->Put(u"ColumnAuthority", 0, &v, 0);  // a failure is traced by the store of the value only
    return S_OK;
}

// Ties a request type to its class description at compile time, so a handler template needs only
// the request type as its parameter. A new request type needs a line here as well as a
// registration below.
template <class Request>
const wmiAuthClass& classOf() {
    if constexpr (std::is_same_v<Request, wmiPackageAuthRequest>) return kPackage;
    if constexpr (std::is_same_v<Request, wmiIndexAuthRequest>) return kIndex;
    if constexpr (std::is_same_v<Request, wmiTableSpaceAuthRequest>) return kTableSpace;
    if constexpr (std::is_same_v<Request, wmiTableAuthRequest>) return kTable;
}

// Null filters are how EnumInstances asks for rows without narrowing them. The requires test drops
// the schema for a request type that has no such member, so one template serves classes with and
// without schemas.
template <class Request>
void setFilters(Request& q, const char* grantee, const char* name, const char* schema) {
    q.grantee = grantee;
    q.name = name;
    if constexpr (requires { q.schema; }) q.schema = schema;
}

// The list routine of a class: row mode (out given) or sink mode.
template <class Request>
HRESULT loadAuthorities(const char* grantee, const char* name, const char* schema, void* out,
                        const OLECHAR* className, IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink,
                        struct sqlca& ca, wmiErrorRecord& err) {
    // The listing holds addresses of this local request, of its row buffer and of its statement.
    // They are valid only until this function returns, so nothing may keep the listing after the
    // load.
    Request q{};
    setFilters(q, grantee, name, schema);
    const wmiAuthListing listing{classOf<Request>(), &q, &q.row, sizeof q.row, &q.statement};
    return wmiLoadAuthorities(listing, out, className, ns, context, sink, ca, err);
}

// Works in place and leaves the length unchanged: "sales.orders" becomes "SALES.ORDERS". The cast
// is needed because toupper is undefined for negative values, which a plain char above 127 can
// have.
void fold(char* text) {
    for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// A path's Name split at its first full stop for the classes with schemas.
const char* splitName(const wmiAuthClass& c, char* name, const char** schema) {
    *schema = nullptr;
    // With no split the caller gets the whole buffer and a null schema, so a full stop stays part
    // of the name.
    if (!c.splitName) return name;
    char* dot = std::strchr(name, '.');
    // "A.B" gives schema "A" and name "B"; "A.B.C" gives "A" and "B.C". ".B" and "A." stay whole,
    // without a schema.
    if (!dot || dot == name || !dot[1]) return name;  // as wmiSqlDelimitedQualified writes it
    *dot = '\0';
    *schema = name;
    // Both results point into the caller's buffer, which now ends at the former full stop. The
    // buffer must outlive them, and a caller that still needs the full name must pass a copy.
    return dot + 1;
}

// The PutInstance worker of the package, index, table-space and table classes.
template <class Request>
HRESULT updateAuthority(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceUpdate);
    const wmiAuthClass& c = classOf<Request>();
    wmiAuthInput in;
    // Input that cannot be used still returns S_OK: the caller passes ca and err on to wmiEndCall
    // whatever hr says.
    if (!wmiReadAuthorityInput(o, c, in, ca, err)) return trace.result(S_OK);
    decltype(Request::row) row{};
    HRESULT hr = loadAuthorities<Request>(in.user, in.name, in.hasSchema ? in.schema : nullptr, &row, nullptr,
                                          nullptr, nullptr, nullptr, ca, err);
    // Without the reset to S_OK the test below would leave before planning, and a first grant to a
    // new grantee could not be made. The row is cleared again so that nothing from the failed load
    // counts as a privilege already held.
    if (hr == WBEM_E_NOT_FOUND) {  // no row: every given value is a change
        std::memset(&row, 0, sizeof row);
        hr = S_OK;
    }
    // Both tests are needed, because a load can return S_OK and still have left an error in the
    // record.
    if (hr != S_OK || wmiHoldsError(err)) return trace.result(hr);
    std::vector<std::string> statements;
    // The whole plan is made before the first statement runs, so a request refused at this step
    // has changed no privileges.
    hr = wmiPlanAuthorityUpdate(o, c, in, &row, statements, ca, err);
    if (hr != S_OK || wmiHoldsError(err)) return trace.result(hr);
    wmiRunAuthorityStatements(statements, ca, err);
    return trace.result(S_OK);
}

template <class Request>
HRESULT authGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                      wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char name[kAuthNameBytes] = {}, user[kAuthUserBytes] = {};
    // The class name is kept here, unlike in the delete handlers, because sink mode passes it to
    // the loader for the instances it delivers.
    if (!wmiParseAuthorityPath(path, className, name, user)) return trace.result(WBEM_E_INVALID_PARAMETER);
    fold(name);
    fold(user);
    const char* schema = nullptr;
    const char* bare = splitName(classOf<Request>(), name, &schema);
    HRESULT hr;
    {
        // The inner block limits impersonation to the engine work: its end reverts to the
        // provider's own context before wmiEndCall runs.
        wmiImpersonation impersonation;
        hr = loadAuthorities<Request>(user, bare, schema, nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

template <class Request>
HRESULT authEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        // Same loader as GetObject with the three filters null; the sink receives the rows as they
        // are listed.
        hr = loadAuthorities<Request>(nullptr, nullptr, nullptr, nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

template <class Request>
HRESULT authPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                        IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    // Stays in force when flags is none of the three accepted values; such a call runs no engine
    // work but still ends through wmiEndCall.
    HRESULT hr = WBEM_E_INVALID_PARAMETER;
    if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_UPDATE_ONLY || flags == WBEM_FLAG_CREATE_ONLY) {
        wmiImpersonation impersonation;
        hr = updateAuthority<Request>(instance, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// DeleteInstance of the package, index and table-space classes: the row's
// privileges that qualify, revoked from the path's grantee.
template <class Request>
HRESULT authDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                           wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const wmiAuthClass& c = classOf<Request>();
    struct sqlca ca {};
    char name[kAuthNameBytes] = {}, user[kAuthUserBytes] = {};
    HRESULT hr = S_OK;
    // Both parts are required, since a revoke needs one object and one grantee. A bad path goes
    // into the record and hr remains S_OK, so the error reaches the client through wmiEndCall and
    // not through the return value.
    if (!wmiParseAuthorityPath(path, nullptr, name, user) || !name[0] || !user[0]) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
        wmiEndCall(ns, context, sink, err, ca, hr);
        return trace.result(hr);
    }
    fold(user);
    if (c.splitName) fold(name);  // a table space's name is looked up as given
    const char* schema = nullptr;
    const char* bare = splitName(c, name, &schema);
    {
        wmiImpersonation impersonation;
        decltype(Request::row) row{};
        // Row mode: the output row is given and the sink is null, so nothing is delivered to the
        // client by this read.
        hr = loadAuthorities<Request>(user, bare, schema, &row, nullptr, ns, context, nullptr, ca, *err);
        if (hr == S_OK && !wmiHoldsError(*err)) {
            // A path without a schema takes it from the row just read, so the statement names the
            // object that was found.
            if (!schema) schema = wmiStatementSchema(c, nullptr, &row);
            wmiAuthLists lists;
            wmiRevokeHeld(c, &row, lists);
            wmiRunAuthorityStatements(lists, c.objectClause(schema, bare), user, row.UserType[0], ca, *err);
        }
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// The table's DeleteInstance revokes everything in one statement, its
// grantee written without USER or GROUP. The store reads a grantee without
// a keyword as a user, so for a group that statement would revoke nothing
// and still succeed: the catalog's row tells a group, whose statement then
// names GROUP (deviation; one read). Without a row the statement is run as
// it stands and the store answers.
HRESULT tableAuthDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                                IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char name[kAuthNameBytes] = {}, user[kAuthUserBytes] = {};
    if (!wmiParseAuthorityPath(path, nullptr, name, user) || !name[0] || !user[0]) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else {
        fold(name);
        fold(user);
        wmiImpersonation impersonation;
        // PUBLIC is an SQL keyword and must stay bare; delimited, it would be an ordinary name.
        // The table name is copied because splitName cuts its buffer at the full stop, while the
        // statement below needs name whole.
        std::string table(name), grantee = wmiIsPublic(user) ? std::string("PUBLIC") : wmiSqlDelimited(user);
        const char* schema = nullptr;
        const char* bare = splitName(kTable, table.data(), &schema);
        wmiTableAuthRow row{};
        const HRESULT found = loadAuthorities<wmiTableAuthRequest>(user, bare, schema, &row, nullptr, nullptr,
                                                                   nullptr, nullptr, ca, *err);
        // For grantee STAFF with a row of type 'G', the statement ends in FROM GROUP and the
        // delimited name. Not finding a row leaves UserType zero, so the grantee stays without a
        // keyword.
        if (found == S_OK && row.UserType[0] == 'G' && !wmiIsPublic(user)) grantee = "GROUP " + grantee;
        // An error recorded by the read suppresses the revoke, so the client sees the first
        // failure and not one that follows from it.
        if (!wmiHoldsError(*err))
            wmiRunStatement("REVOKE ALL PRIVILEGES ON TABLE " + wmiSqlDelimitedQualified(name) + " FROM " + grantee,
                            u"DeleteInstanceAsync", u"Name", ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

template <class Request>
wmiClassHandlers handlersOf() {
    return wmiClassHandlers{.getObject = authGetObject<Request>,
                            .putInstance = authPutInstance<Request>,
                            .deleteInstance = authDeleteInstance<Request>,
                            .enumInstances = authEnumInstances<Request>};
}

// Starts from the common set so that only the delete differs; a handler added to handlersOf
// reaches the table class too.
wmiClassHandlers tableHandlers() {
    wmiClassHandlers h = handlersOf<wmiTableAuthRequest>();
    h.deleteInstance = tableAuthDeleteInstance;
    return h;
}

// Constructed while the library loads; the object exists for its constructor and no other code
// here names it. The request type must be the one that classOf maps to the same class name.
const wmiClassRegistration packageRegistration(u"JQZKVT_PackageAuthority", handlersOf<wmiPackageAuthRequest>());
const wmiClassRegistration indexRegistration(u"JQZKVT_IndexAuthority", handlersOf<wmiIndexAuthRequest>());
const wmiClassRegistration tableSpaceRegistration(u"JQZKVT_TableSpaceAuthority",
                                                  handlersOf<wmiTableSpaceAuthRequest>());
const wmiClassRegistration tableRegistration(u"JQZKVT_TableAuthority", tableHandlers());

}  // namespace

// Lets code outside this file reach the descriptions, which are local to it. The result points to
// a static object that the caller must not free, and is null for a request number other than these
// four, so it has to be checked.
const wmiAuthClass* wmiAuthorityClassOf(int32_t request) {
    switch (request) {
        case kTableAuthRequest: return &kTable;
        case kTableSpaceAuthRequest: return &kTableSpace;
        case kIndexAuthRequest: return &kIndex;
        case kPackageAuthRequest: return &kPackage;
        default: return nullptr;
    }
}
