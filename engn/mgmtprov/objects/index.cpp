// JQZKVT_Index: the indexes of the database the provider's connection is
// open on, read from SYSCAT.INDEXES (request 17) with their columns from
// SYSCAT.INDEXCOLUSE (request 18) as embedded JQZKVT_IndexColumn objects;
// made by CREATE INDEX, dropped by DROP INDEX, commented by the method
// "ChangeComment".
#include <cctype>
#include <cstring>
#include <string>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "objectrequests.h"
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

constexpr uint32_t kTraceColumns = 0x1BC00160;
constexpr uint32_t kTraceBuild = 0x1BC00161;
constexpr uint32_t kTraceCreate = 0x1BC00162;
constexpr uint32_t kTracePut = 0x1BC00163;
// Requests of the engine interface that serve an open statement: one steps it to its next row, the
// other gives its handle back.
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3;
// SQL's code for no further row. It is positive, so a test for rc < 0 does not catch it and the
// loop tests it by itself.
constexpr int16_t kNoRow = 100;
constexpr const char16_t* kOperation = u"CreateIndex";

// The columns of one index into a new array of COLCOUNT elements; one
// column more than COLCOUNT fails its store and the array goes.
HRESULT buildIndexColumns(const wmiIndexRow& row, SAFEARRAY** out, IWbemServices* ns, IWbemContext* context,
                          struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceColumns);
    *out = nullptr;
    // The count goes through uint16_t first, so a negative 16-bit value becomes at most 65535 and
    // not a number in the billions when widened to ULONG.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(uint16_t(row.colcount)));
    if (!array) return trace.result(E_OUTOFMEMORY);
    wmiIndexColumnRequest request{};
    request.indexName = row.indname;
    request.indexSchema = row.indschema;
    // This request opens the statement and brings the first column with it, which is why the loop
    // below stores before it fetches.
    int16_t rc = DB_SendRequest(kIndexColumnsRequest, &request, &ca, &err);
    HRESULT hr = S_OK;
    if (rc >= 0) {
        ComRef<IWbemClassObject> c;
        BSTR name = SysAllocString(u"JQZKVT_IndexColumn");
        // The class definition is fetched once and each column is spawned from it, which spares a
        // call to the namespace for every column.
        hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
        SysFreeString(name);
        // Stops on a failed COM call, a failed fetch or the end of the rows. With COLCOUNT 2 the
        // columns go to elements 0 and 1 and the fetch after the second gives kNoRow.
        for (LONG at = 0; SUCCEEDED(hr) && rc >= 0 && rc != kNoRow; ++at) {
            ComRef<IWbemClassObject> column;
            hr = c->SpawnInstance(0, column.out());
            if (SUCCEEDED(hr)) hr = wmiPutEngineText(column.get(), u"Name", request.colname, sizeof request.colname);
            if (SUCCEEDED(hr))
                hr = wmiPutEngineText(column.get(), u"ColumnOrder", request.colorder, sizeof request.colorder);
            // For an interface the array takes a reference of its own, so column can let go of its
            // one at the end of each round.
            if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &at, column.get());
            if (FAILED(hr)) break;
            // Cleared before the fetch writes into them, so a shorter name cannot keep the tail of
            // the one before it.
            std::memset(request.colname, 0, sizeof request.colname);
            std::memset(request.colorder, 0, sizeof request.colorder);
            rc = DB_SendRequest(kFetchRequest, request.statement, &ca, &err);
        }
    }
    // Done whatever happened above, a failure included, since the handle would otherwise stay
    // open. The same err is passed, and it is tested after this.
    if (request.statement) {
        wmiFreeHandleRequest free{kStatementHandle, request.statement};
        (void)DB_SendRequest(kFreeRequest, &free, &ca, &err);
    }
    // hr can be S_OK here although the reader failed. Then *out stays null, the error is in err,
    // and buildIndexInstance goes on without the columns.
    if (hr != S_OK || wmiHoldsError(err) || rc < 0) {
        SafeArrayDestroy(array);
        return trace.result(hr);
    }
    *out = array;
    return trace.result(S_OK);
}

// Copies the row's plain fields to the properties. The first failure is kept in hr, the puts after
// it are skipped, and the caller drops the instance.
HRESULT putRow(IWbemClassObject* o, const wmiIndexRow& r) {
    HRESULT hr = wmiPutEngineText(o, u"Name", r.indname, sizeof r.indname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Schema", r.indschema, sizeof r.indschema);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TableName", r.tabname, sizeof r.tabname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TableSchema", r.tabschema, sizeof r.tabschema);
    // Both the index of a primary key ('P') and a unique index ('U') read as true; any other
    // letter reads as false.
    if (SUCCEEDED(hr)) hr = wmiPutFlag(o, u"Unique", r.uniquerule[0] == 'P' || r.uniquerule[0] == 'U');
    if (SUCCEEDED(hr)) {
        // True for exactly the four letters CLUS in any case. strnlen bounds the count because the
        // field need not end in a zero; "REG" has length 3 and is refused before a letter is
        // compared.
        bool cluster = strnlen(r.indextype, sizeof r.indextype) == 4;
        for (int i = 0; cluster && i < 4; ++i)
            cluster = std::toupper(static_cast<unsigned char>(r.indextype[i])) == "CLUS"[i];
        hr = wmiPutFlag(o, u"Cluster", cluster);
    }
    // The 16-bit catalog numbers taken as unsigned (a PCTFREE of -1 reads 65535).
    if (SUCCEEDED(hr)) hr = wmiPutNumber(o, u"ColumnCount", LONG(uint16_t(r.colcount)));
    if (SUCCEEDED(hr)) hr = wmiPutNumber(o, u"PercentFree", LONG(uint16_t(r.pctfree)));
    if (SUCCEEDED(hr)) hr = wmiPutNumber(o, u"MinPercentUsed", LONG(uint16_t(r.minpctused)));
    if (SUCCEEDED(hr)) hr = wmiPutFlag(o, u"ReverseScans", r.reverseScans[0] == 'Y');
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Comment", r.remarks, sizeof r.remarks);
    return hr;
}

// The callback that loadIndexes gives the loader loop: a row in, a complete instance out. The
// columns take a second request for each index, so an enumeration sends one more request per row.
// *out is set at the very end, and a failure before that leaves it alone.
HRESULT buildIndexInstance(IWbemServices* ns, const void* data, IWbemClassObject** out, const OLECHAR* className,
                           IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceBuild);
    const auto& row = *static_cast<const wmiIndexRow*>(data);
    ComRef<IWbemClassObject> instance;
    HRESULT hr = wmiSpawnInstance(ns, className, context, instance.out());
    if (SUCCEEDED(hr)) hr = putRow(instance.get(), row);
    SAFEARRAY* columns = nullptr;
    if (SUCCEEDED(hr)) hr = buildIndexColumns(row, &columns, ns, context, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    // Null after a reader failure; the property is then left unset and is not stored as an empty
    // array.
    if (columns) {
        Variant v;
        V_VT(&v) = VT_ARRAY | VT_UNKNOWN;
        // The array is handed to the Variant and is not destroyed separately here, which would
        // free it twice.
        V_ARRAY(&v) = columns;
        hr = instance->Put(u"IndexColumn", 0, &v, 0);
        if (FAILED(hr)) return trace.result(hr);
    }
    *out = instance.release();
    return trace.result(S_OK);
}

// The one loader behind GetObject and the enumeration, given to the shared catalog routines as a
// function, so its parameter list must stay as they expect it. The read description points into
// the local request and is good for this call alone.
HRESULT loadIndexes(const char* name, const char* schema, const OLECHAR* className, IWbemServices* ns,
                    IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiIndexRequest request{};
    request.name = name;
    request.schema = schema;
    const wmiCatalogRead read{kIndexesRequest, &request, &request.row, sizeof request.row, &request.statement};
    return wmiLoadCatalogObjects(read, buildIndexInstance, className, ns, context, sink, ca, err);
}

// A text property into its buffer: false with a parameter error when it
// is absent (required) or too long (it would read as empty and name no
// object, or another).
bool readName(IWbemClassObject* o, const char16_t* property, char* buffer, size_t size, bool required,
              bool& present, struct sqlca& ca, wmiErrorRecord& err) {
    // present tells a property that was given, perhaps as an empty text, from one that was not. An
    // absent optional property returns true with present false, and createIndex then leaves that
    // part out of the statement.
    present = false;
    switch (wmiGetStringPropertyEx(o, property, buffer, size)) {
        case wmiStringProperty::Present: present = true; return true;
        case wmiStringProperty::TooLong: wmiRecordParameterError(err, ca, kOperation, property); return false;
        case wmiStringProperty::Absent:
            if (required) wmiRecordMissingProperty(err, ca, kOperation, property);
            return !required;
    }
    return false;
}

// The key and include lists of the IndexColumn array, in array order.
HRESULT columnLists(SAFEARRAY* array, std::string& keys, std::string& includes, bool& ok, struct sqlca& ca,
                    wmiErrorRecord& err) {
    // There are three outcomes: a failed HRESULT for a COM failure; S_OK with ok false for a bad
    // column, its error in err; S_OK with ok true when the lists can be used.
    ok = false;
    // Bounds are read from the array, as a client's array need not start at 0. For an empty one
    // the upper bound is one below the lower, so the loop does not run.
    LONG lower = 0, upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
        IUnknown* element = nullptr;
        // SafeArrayGetElement adds a reference for the caller. It is released as soon as
        // QueryInterface has given column its own, before the result is checked, so no way out of
        // the loop leaks it.
        hr = SafeArrayGetElement(array, &i, &element);
        if (FAILED(hr)) break;
        ComRef<IWbemClassObject> column;
        hr = element ? element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(column.out()))
                     : WBEM_E_INVALID_PARAMETER;
        if (element) element->Release();
        if (FAILED(hr)) break;
        char name[128] = {};
        BYTE order = 0;
        switch (wmiGetStringPropertyEx(column.get(), u"Name", name, sizeof name)) {
            case wmiStringProperty::Present: break;
            case wmiStringProperty::TooLong:
                wmiRecordParameterError(err, ca, kOperation, u"JQZKVT_IndexColumn.Name");
                return S_OK;
            case wmiStringProperty::Absent:
                wmiRecordParameterError(err, ca, kOperation, u"JQZKVT_IndexColumn.Name=(null)");
                return S_OK;
        }
        // There is no default order: a column without one is refused, because the letter also
        // decides which of the two lists the column joins.
        if (!wmiGetByteProperty(column.get(), u"ColumnOrder", &order)) {
            wmiRecordParameterError(err, ca, kOperation, u"JQZKVT_IndexColumn.ColumnOrder=(null)");
            return S_OK;
        }
        // Delimited, so the name is taken letter for letter: a lower-case name is not folded, and
        // a quote inside it cannot end it.
        const std::string written = wmiSqlDelimited(name);
        // The first column opens its list and later ones add a comma. ID with 'A', NAME with 'D'
        // and CITY with 'I' leave keys as ` ("ID" ASC,"NAME" DESC` and includes as ` INCLUDE
        // ("CITY"`. The closing parentheses are left to createIndex.
        if (order == 'A' || order == 'D') {
            keys += (keys.empty() ? " (" : ",") + written + (order == 'A' ? " ASC" : " DESC");
        } else if (order == 'I') {
            includes += (includes.empty() ? " INCLUDE (" : ",") + written;
        } else {
            wmiRecordParameterError(err, ca, kOperation,
                                    u"JQZKVT_IndexColumn.ColumnOrder=" + std::u16string(1, char16_t(order)));
            return S_OK;
        }
    }
    if (FAILED(hr)) return hr;
    ok = true;
    return S_OK;
}

// A flag of the class (uint8): 1 true, 0 false, -1 absent.
int flagOf(IWbemClassObject* o, const char16_t* property) {
    // Absent is kept apart from false because ReverseScans writes a clause for each of true and
    // false and none when it is absent.
    BYTE value = 0;
    if (!wmiGetByteProperty(o, property, &value)) return -1;
    return value ? 1 : 0;
}

// Builds the whole CREATE INDEX text from the instance, checking each part as it goes, and runs it
// at the end; a refusal on the way returns with nothing changed in the database. S_OK with an
// error in err is the usual form of a refusal.
HRESULT createIndex(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    // The buffers set the limits: 18 bytes for the index name and 128 for the others, with one
    // byte for the terminator. A longer value is refused by readName.
    char name[19] = {}, schema[129] = {}, table[129] = {}, tableSchema[129] = {};
    bool hasName = false, hasSchema = false, hasTable = false, hasTableSchema = false;
    if (!readName(o, u"Name", name, sizeof name, true, hasName, ca, err) ||
        !readName(o, u"Schema", schema, sizeof schema, false, hasSchema, ca, err) ||
        !readName(o, u"TableName", table, sizeof table, true, hasTable, ca, err) ||
        !readName(o, u"TableSchema", tableSchema, sizeof tableSchema, false, hasTableSchema, ca, err))
        return trace.result(S_OK);
    // Just 1 asks for a unique index; absent (-1) and false (0) both give the plain form.
    std::string text = flagOf(o, u"Unique") == 1 ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    // Without a Schema the name is left unqualified and the database supplies its default; the
    // same goes for the table below.
    if (hasSchema) text += wmiSqlDelimited(schema) + ".";
    text += wmiSqlDelimited(name) + " ON ";
    if (hasTableSchema) text += wmiSqlDelimited(tableSchema) + ".";
    text += wmiSqlDelimited(table);
    // The array belongs to this function once it is got, and is destroyed right after columnLists,
    // before the result is looked at, so that a bad column does not leak it.
    SAFEARRAY* array = nullptr;
    if (!wmiGetArrayProperty(o, u"IndexColumn", &array)) {
        wmiRecordMissingProperty(err, ca, kOperation, u"IndexColumn");
        return trace.result(S_OK);
    }
    std::string keys, includes;
    bool ok = false;
    const HRESULT hr = columnLists(array, keys, includes, ok, ca, err);
    SafeArrayDestroy(array);
    if (FAILED(hr) || !ok) return trace.result(hr);
    // Closes the lists that columnLists left open. An empty list adds nothing, so an index without
    // include columns gets no INCLUDE. The clauses must follow in the order of the statement's
    // syntax.
    if (!keys.empty()) text += keys + ")";
    if (!includes.empty()) text += includes + ")";
    LONG number = 0;
    if (flagOf(o, u"Cluster") == 1) text += " CLUSTER";
    // Written from the low 16 bits, unsigned, to match how putRow reads the number back: 10 gives
    // " PCTFREE 10". An absent property writes no clause and leaves the value to the database.
    if (wmiGetIntProperty(o, u"PercentFree", &number)) text += " PCTFREE " + std::to_string(uint16_t(number));
    if (wmiGetIntProperty(o, u"MinPercentUsed", &number)) text += " MINPCTUSED " + std::to_string(uint16_t(number));
    if (const int scans = flagOf(o, u"ReverseScans"); scans >= 0)
        text += scans ? " ALLOW REVERSE SCANS" : " DISALLOW REVERSE SCANS";
    // A comment too long for its buffer is refused before anything runs.
    char comment[256];
    if (wmiGetStringPropertyEx(o, u"Comment", comment, sizeof comment) == wmiStringProperty::TooLong) {
        wmiRecordParameterError(err, ca, kOperation, u"Comment");
        return trace.result(S_OK);
    }
    wmiRunStatement(text, kOperation, u"IndexColumn", ca, err);
    // Runs only when the index was made, since there is otherwise nothing to comment on. hasSchema
    // tells the callee whether the text is schema.name or a bare name. The result is dropped
    // because errors reach the client through err.
    if (!wmiHoldsError(err))
        (void)wmiChangeObjectComment("INDEX", hasSchema ? std::string(schema) + "." + name : std::string(name),
                                     hasSchema, o, kOperation, ca, err);
    return trace.result(S_OK);
}

HRESULT indexGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                       wmiErrorRecord* err) {
    // The shared routine takes the path and the reporting; loadIndexes is what makes it read
    // indexes.
    return wmiGetCatalogObject(ns, path, context, sink, err, loadIndexes, true);
}

HRESULT indexEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                           IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiEnumCatalogObjects(ns, className, context, sink, err, loadIndexes);
}

HRESULT indexDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                            wmiErrorRecord* err) {
    // The statement's opening words are all that is particular to an index here; the shared
    // routine completes them with the name from the path.
    return wmiDropCatalogObject(ns, path, context, sink, err, "DROP INDEX", true);
}

HRESULT indexPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                         IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        // Covers the flag test and the creation, and ends before wmiEndCall reports.
        // Create-or-update creates as well, so for an index that exists already the database's own
        // error comes back.
        wmiImpersonation impersonation;
        if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_CREATE_ONLY)
            hr = createIndex(instance, ca, *err);
        else if (flags == WBEM_FLAG_UPDATE_ONLY)
            hr = WBEM_E_NOT_SUPPORTED;  // an index is never changed in place
        else
            hr = WBEM_E_INVALID_PARAMETER;
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT indexExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                        IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    // Gives the shared comment method the class for its output object and the word INDEX for the
    // COMMENT ON statement.
    return wmiCommentMethod(ns, path, method, context, in, sink, err, u"JQZKVT_Index", "INDEX", true);
}

// Registers the handlers when the module's static objects are initialised, with no call from
// elsewhere in this file.
const wmiClassRegistration registration(u"JQZKVT_Index", wmiClassHandlers{.getObject = indexGetObject,
                                                                          .putInstance = indexPutInstance,
                                                                          .deleteInstance = indexDeleteInstance,
                                                                          .enumInstances = indexEnumInstances,
                                                                          .execMethod = indexExecMethod});

}  // namespace
