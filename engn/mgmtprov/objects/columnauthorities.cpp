// JQZKVT_TableAuthority's column privileges: the ColumnAuthority array of
// embedded JQZKVT_ColumnAuthority objects read from SYSCAT.COLAUTH
// (request 4), and the REFERENCES(...) and UPDATE(...) entries a client's
// array asks for.
#include <cstring>

#include "authrequests.h"
#include "authscheme.h"
#include "cliwork.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// Translates between the rows of column privileges and the ColumnAuthority array, in both
// directions. For reading, wmiBuildColumnAuthorities sends the column request for one table row,
// turns each fetched row into an embedded object and hands back an array. For writing,
// wmiTableColumnLists sorts the array's elements into four comma lists and adds the non-empty ones
// to the caller's grant lists. Both report database and parameter errors through the error record,
// so S_OK alone does not mean success.
constexpr uint32_t kTraceBuild = 0x1BC001C0;
constexpr uint32_t kTraceLists = 0x1BC001C1;
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3;
constexpr int16_t kNoRow = 100;

// One column privilege into a new element.
HRESULT columnElement(IWbemClassObject* c, const wmiColumnAuthRequest& q, IWbemClassObject** out) {
    // The caller's pointer is written only after the last property succeeded. On a failure the
    // ComRef drops the half-filled element and the pointer keeps the null that the caller put
    // there.
    ComRef<IWbemClassObject> element;
    HRESULT hr = c->SpawnInstance(0, element.out());
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(element.get(), u"ColumnName", q.ColumnName, sizeof q.ColumnName);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(element.get(), u"PrivilegeType", q.PrivilegeType, sizeof q.PrivilegeType);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(element.get(), u"Grantable", q.Grantable, sizeof q.Grantable);
    if (SUCCEEDED(hr)) *out = element.release();
    return hr;
}

// The four column lists of a PutInstance, joined into the privilege lists.
struct ColumnLists {
    // Split by privilege and by grant option, because each list becomes one parenthesised entry in
    // either lists.grant or lists.grantWithOption.
    std::string references, referencesWithOption, update, updateWithOption;
};

// The comma goes between names only, so an empty list means that no column was added;
// wmiTableColumnLists relies on that before it writes an entry.
void addColumn(std::string& list, const char* name) {
    if (!list.empty()) list += ",";
    list += wmiSqlDelimited(name);
}

}  // namespace

HRESULT wmiBuildColumnAuthorities(const void* data, IWbemServices* ns, IWbemContext* context, SAFEARRAY** out,
                                  struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceBuild);
    *out = nullptr;
    ComRef<IWbemClassObject> c;
    BSTR className = SysAllocString(u"JQZKVT_ColumnAuthority");
    // The class object is fetched once and each row's element is spawned from it.
    HRESULT hr = className ? ns->GetObject(className, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(className);
    if (FAILED(hr)) return trace.result(hr);
    wmiColumnAuthRequest q{};
    q.row = static_cast<const wmiTableAuthRow*>(data);
    int16_t rc = DB_SendRequest(kColumnAuthRequest, &q, &ca, &err);
    if (rc < 0) return trace.result(S_OK);  // the record holds the reader's failure
    // The array is sized by the count that came with the first row. A row beyond it makes
    // SafeArrayPutElement fail, which ends the loop and discards the array.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(q.count > 0 ? q.count : 0));
    hr = array ? S_OK : E_OUTOFMEMORY;
    // The first request has already delivered a row unless it returned 100, so an element is built
    // before the next fetch.
    for (LONG at = 0; SUCCEEDED(hr) && rc >= 0 && rc != kNoRow; ++at) {
        IWbemClassObject* element = nullptr;
        hr = columnElement(c.get(), q, &element);
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &at, element);
        // SafeArrayPutElement takes its own reference, so the one from columnElement is released
        // whether or not the put worked.
        if (element) element->Release();
        std::memset(q.ColumnName, 0, sizeof q.ColumnName);
        std::memset(q.PrivilegeType, 0, sizeof q.PrivilegeType);
        std::memset(q.Grantable, 0, sizeof q.Grantable);
        if (SUCCEEDED(hr)) rc = DB_SendRequest(kFetchRequest, q.statement, &ca, &err);
    }
    // Reached after a failed element too, so the statement is freed however the loop ended.
    if (q.statement) {
        wmiFreeHandleRequest request{kStatementHandle, q.statement};
        (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
    }
    // A partial list is never handed out. When only the record holds an error, the result is S_OK
    // with a null array, so the caller has to look at err.
    if (hr != S_OK || wmiHoldsError(err)) {
        if (array) SafeArrayDestroy(array);
        return trace.result(hr);
    }
    *out = array;
    return trace.result(S_OK);
}

HRESULT wmiTableColumnLists(IWbemClassObject* o, const void* data, wmiAuthLists& lists, struct sqlca& ca,
                            wmiErrorRecord& err) {
    wmiTrace trace(kTraceLists);
    const auto& row = *static_cast<const wmiTableAuthRow*>(data);
    // The table row supplies the starting values and the object's own properties may replace them.
    BYTE references = BYTE(row.REFERENCES[0]), update = BYTE(row.UPDATE[0]);
    (void)wmiGetByteProperty(o, u"REFERENCES", &references);
    (void)wmiGetByteProperty(o, u"UPDATE", &update);
    SAFEARRAY* array = nullptr;
    // Columns matter only for a privilege whose table-level byte is 'N'. With REFERENCES 'Y' and
    // UPDATE 'N', 'U' elements are collected and 'R' elements are passed over.
    if ((references != 'N' && update != 'N') || !wmiGetArrayProperty(o, u"ColumnAuthority", &array))
        return trace.result(S_OK);
    ColumnLists columns;
    LONG lower = 0, upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
        IUnknown* unknown = nullptr;
        hr = SafeArrayGetElement(array, &i, &unknown);
        // Failures leave the loop instead of returning, so that the array is still destroyed
        // below.
        if (FAILED(hr)) break;
        ComRef<IWbemClassObject> element;
        if (unknown) {
            hr = unknown->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(element.out()));
            unknown->Release();
            if (FAILED(hr)) break;
        }
        if (!element) continue;
        BYTE grantable = 'N', type = 0;
        char name[129] = {};
        (void)wmiGetByteProperty(element.get(), u"Grantable", &grantable);
        if (!wmiGetByteProperty(element.get(), u"PrivilegeType", &type)) continue;
        const wmiStringProperty read = wmiGetStringPropertyEx(element.get(), u"ColumnName", name, sizeof name);
        if (read == wmiStringProperty::Absent || (read == wmiStringProperty::Present && !name[0]))
            continue;  // an empty name names no column: as without one
        if (read == wmiStringProperty::TooLong) {  // it would read as empty and name no column
            wmiRecordParameterError(err, ca, u"UpdateAuthority", u"JQZKVT_ColumnAuthority.ColumnName");
            break;
        }
        if (type == 'R' && references == 'N')
            addColumn(grantable == 'G' ? columns.referencesWithOption : columns.references, name);
        else if (type == 'U' && update == 'N')
            addColumn(grantable == 'G' ? columns.updateWithOption : columns.update, name);
    }
    SafeArrayDestroy(array);
    // Nothing has been added to the lists so far, so an error in one element leaves them as they
    // were.
    if (FAILED(hr) || wmiHoldsError(err)) return trace.result(hr);
    // Columns A and B with type 'R' and Grantable 'N' give the single entry REFERENCES("A","B").
    if (!columns.references.empty()) wmiAddPrivilege(lists.grant, "REFERENCES(" + columns.references + ")");
    if (!columns.referencesWithOption.empty())
        wmiAddPrivilege(lists.grantWithOption, "REFERENCES(" + columns.referencesWithOption + ")");
    if (!columns.update.empty()) wmiAddPrivilege(lists.grant, "UPDATE(" + columns.update + ")");
    if (!columns.updateWithOption.empty())
        wmiAddPrivilege(lists.grantWithOption, "UPDATE(" + columns.updateWithOption + ")");
    return trace.result(S_OK);
}
