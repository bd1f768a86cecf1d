// JQZKVT_DatabaseAuthority: one grantee's database authorities (a row of
// SYSCAT.DBAUTH, request 2). Its path has one key, the first quoted value;
// PutInstance walks the instance's own properties in their order ("Y" or
// "N"); DeleteInstance revokes every "Y" from the grantee as the row
// spells it.
#include <cctype>
#include <cstring>

#include "authrequests.h"
#include "authscheme.h"
#include "comref.h"
#include "connection.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceGet = 0x1BC001D0;
constexpr uint32_t kTraceEnum = 0x1BC001D1;
constexpr uint32_t kTracePut = 0x1BC001D2;
constexpr uint32_t kTraceDelete = 0x1BC001D3;
constexpr uint32_t kTraceUpdate = 0x1BC001D4;
// The operation named in errors recorded by PutInstance and its helpers; DeleteInstance gives its
// own name.
constexpr const char16_t* kOperation = u"UpdateAuthority";

// Builds a field's entry from one word, so KVT_FIELD(DBADM) gives the property name u"DBADM" with
// the offset and size of the row's member DBADM. Member and property must therefore be spelled
// alike, and for a privilege that spelling is also the word put into the GRANT or REVOKE.
#define KVT_FIELD(field) {u## #field, offsetof(wmiDatabaseAuthRow, field), sizeof(wmiDatabaseAuthRow::field)}
// The order matters: the first two entries describe the grantee and the seven after them are the
// privileges, which kDatabase picks out by position. A new privilege goes after UserType, never
// before it.
constexpr wmiAuthField kFields[] = {KVT_FIELD(UserName),  KVT_FIELD(UserType),          KVT_FIELD(DBADM),
                                    KVT_FIELD(CREATETAB), KVT_FIELD(BINDADD),           KVT_FIELD(CONNECT),
                                    KVT_FIELD(CREATE_NOT_FENCED), KVT_FIELD(IMPLICIT_SCHEMA), KVT_FIELD(LOAD)};

// subspan(2) leaves out UserName and UserType, so neither can be granted or revoked. The spans
// point into kFields, which lasts as long as the program.
const wmiAuthClass kDatabase{u"JQZKVT_DatabaseAuthority", kDatabaseAuthRequest, kFields,
                             std::span<const wmiAuthField>(kFields).subspan(2), "ON DATABASE",
                             wmiGrantOption::Refused, wmiSchemaFrom::None, wmiRevokeWhen::Y, false, -1,
                             offsetof(wmiDatabaseAuthRow, UserType), nullptr};

// Used in two ways: with out set, the row is copied there for PutInstance and DeleteInstance to
// compare or revoke from; with out null, instances go to the sink. A null grantee, as the
// enumeration passes, leaves the request without a name to narrow it.
HRESULT loadDatabaseAuthorities(const char* grantee, wmiDatabaseAuthRow* out, const OLECHAR* className,
                                IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca,
                                wmiErrorRecord& err) {
    wmiDatabaseAuthRequest q{};
    q.grantee = grantee;
    // Points into the local request q, so the listing is good for this call alone.
    const wmiAuthListing listing{kDatabase, &q, &q.row, sizeof q.row, &q.statement};
    return wmiLoadAuthorities(listing, out, className, ns, context, sink, ca, err);
}

// Folds in place, up to the terminator. The cast to unsigned char is needed because toupper is
// undefined for a negative char, which a byte above 127 can be.
void fold(char* text) {
    for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// The privilege of a property name (without regard to case), or null.
const wmiAuthField* privilegeNamed(const char16_t* name) {
    // Just the given name is folded, as the names in kFields past the first two are in upper case
    // already. The letters are folded by hand from a to z, so the locale has no say and an
    // underscore passes unchanged.
    for (const wmiAuthField& p : kDatabase.privileges) {
        size_t i = 0;
        for (; name[i] && p.property[i]; ++i) {
            const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
            if (upper(name[i]) != p.property[i]) break;
        }
        // Both names must end together. "load" matches LOAD, while "LOADX" stops with its X left
        // over and "LOA" with the D of LOAD left over, so neither is taken.
        if (!name[i] && !p.property[i]) return &p;
    }
    return nullptr;
}

// The instance's own properties in its order: each privilege whose wanted
// value differs from the row's joins the grant ("Y") or revoke ("N") list.
HRESULT walkProperties(IWbemClassObject* o, const wmiDatabaseAuthRow& row, wmiAuthLists& lists, struct sqlca& ca,
                       wmiErrorRecord& err) {
    // System properties such as __CLASS are left out; they could not name a privilege.
    HRESULT hr = o->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY);
    if (FAILED(hr)) return hr;
    for (;;) {
        BSTR name = nullptr;
        Variant value;
        hr = o->Next(0, &name, &value, nullptr, nullptr);
        // The end of the properties also comes here, as WBEM_S_NO_MORE_DATA, which is a success
        // code but not S_OK; the last line turns it into S_OK. SysFreeString accepts the null
        // name.
        if (hr != S_OK) {
            SysFreeString(name);
            break;
        }
        // A null or empty value means that the client leaves the privilege as it is, and a name
        // that is no privilege, UserName for example, is passed over.
        const wmiAuthField* p = V_VT(&value) == VT_NULL || V_VT(&value) == VT_EMPTY ? nullptr : privilegeNamed(name);
        unsigned char wanted = 0;
        if (p) {
            // The low 8 bits of the value: a one-character text's code.
            wanted = V_VT(&value) == VT_BSTR ? (SysStringLen(V_BSTR(&value)) ? BYTE(V_BSTR(&value)[0]) : 0)
                                             : BYTE(V_UI1(&value));
        }
        // Compares the first byte of the row's field, found by its offset. With CONNECT held as
        // 'Y', a wanted 'Y' does nothing and a wanted 'N' joins the revoke list; in a zeroed row
        // each wanted 'Y' counts as a change.
        const bool changed = p && wanted != static_cast<unsigned char>(reinterpret_cast<const char*>(&row)[p->offset]);
        if (changed && wanted == 'Y') {
            wmiAddPrivilege(lists.grant, wmiNarrowAscii(p->property));
        } else if (changed && wanted == 'N') {
            wmiAddPrivilege(lists.revoke, wmiNarrowAscii(p->property));
        } else if (changed) {
            // Any other letter is refused by name and value, as in DBADM=X. hr becomes S_OK
            // because the error is in err; the lists may be part filled by now, so the caller
            // checks err before it uses them.
            wmiRecordParameterError(err, ca, kOperation, std::u16string(name) + u"=" + char16_t(wanted));
            SysFreeString(name);
            hr = S_OK;
            break;
        }
        SysFreeString(name);
    }
    (void)o->EndEnumeration();
    return hr == WBEM_S_NO_MORE_DATA ? S_OK : hr;
}

HRESULT updateDatabaseAuthority(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceUpdate);
    char user[128] = {};
    switch (wmiGetStringPropertyEx(o, u"UserName", user, sizeof user)) {
        case wmiStringProperty::Present: break;
        case wmiStringProperty::TooLong: wmiRecordParameterError(err, ca, kOperation, u"UserName"); return S_OK;
        case wmiStringProperty::Absent: wmiRecordMissingProperty(err, ca, kOperation, u"UserName"); return S_OK;
    }
    // Looked up as given (a lower-case name finds no row; the statement folds it).
    wmiDatabaseAuthRow row{};
    HRESULT hr = loadDatabaseAuthorities(user, &row, nullptr, nullptr, nullptr, nullptr, ca, err);
    // A grantee without a row is not an error here: it holds nothing yet, so the comparison runs
    // against a row of zeros.
    if (hr == WBEM_E_NOT_FOUND) {
        row = wmiDatabaseAuthRow{};
        hr = S_OK;
    }
    if (hr != S_OK || wmiHoldsError(err)) return trace.result(hr);
    BYTE type = 0;
    // The instance's UserType wins over the row's. For a grantee without a row and with no
    // UserType given, the letter is 0.
    const char granteeType = wmiGetByteProperty(o, u"UserType", &type) ? char(type) : row.UserType[0];
    wmiAuthLists lists;
    // The whole instance is walked before the first statement runs, so a bad value in the last
    // property stops the grants of the earlier ones too.
    hr = walkProperties(o, row, lists, ca, err);
    if (hr != S_OK || wmiHoldsError(err)) return trace.result(hr);
    wmiRunAuthorityStatements(lists, "ON DATABASE", user, granteeType, ca, err);
    return trace.result(S_OK);
}

HRESULT dbAuthGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    if (FAILED(wmiParseObjectPath(path, className, key))) return trace.result(WBEM_E_INVALID_PARAMETER);
    // The catalog keeps ordinary authorization names in upper case, so a path that spells db2user
    // finds DB2USER. PutInstance looks its name up without this step.
    fold(key);
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = loadDatabaseAuthorities(key, nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT dbAuthEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                            IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = loadDatabaseAuthorities(nullptr, nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT dbAuthPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    // Kept for flags other than the three below. Create and update take the same path, because the
    // work is the difference between the wanted values and the row, whether or not the row exists.
    HRESULT hr = WBEM_E_INVALID_PARAMETER;
    if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_UPDATE_ONLY || flags == WBEM_FLAG_CREATE_ONLY) {
        wmiImpersonation impersonation;
        hr = updateDatabaseAuthority(instance, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT dbAuthDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                             IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char key[kKeyBytes] = {};
    HRESULT hr = S_OK;
    // An empty key is refused along with a path that does not parse, so that a delete has a
    // grantee named before anything is read.
    if (FAILED(wmiParseObjectPath(path, nullptr, key)) || !key[0]) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else {
        fold(key);
        wmiImpersonation impersonation;
        wmiDatabaseAuthRow row{};
        // The sink is passed as null and the row taken instead: the client asked for a delete and
        // must not be sent an instance. A grantee that is not found keeps its failure in hr, which
        // wmiEndCall gets.
        hr = loadDatabaseAuthorities(key, &row, nullptr, ns, context, nullptr, ca, *err);
        if (hr == S_OK && !wmiHoldsError(*err)) {
            // The privileges to revoke are worked out from the row just read, and the grantee's
            // type comes from that row too, since a path carries no type.
            wmiAuthLists lists;
            wmiRevokeHeld(kDatabase, &row, lists);
            wmiRunAuthorityStatements(lists, "ON DATABASE", row.UserName, row.UserType[0], ca, *err);
        }
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// No execMethod is named, as this class has no methods; that member keeps its default.
const wmiClassRegistration registration(u"JQZKVT_DatabaseAuthority",
                                        wmiClassHandlers{.getObject = dbAuthGetObject,
                                                         .putInstance = dbAuthPutInstance,
                                                         .deleteInstance = dbAuthDeleteInstance,
                                                         .enumInstances = dbAuthEnumInstances});

}  // namespace
