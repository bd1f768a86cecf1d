// JQZKVT_BufferPool: the buffer pools of the connected database, read from
// SYSCAT.BUFFERPOOLS (request 12) and BUFFERPOOLNODES (request 13), made,
// changed and dropped by statements run as request 1. Rows are collected
// in lists of task-allocator nodes; the rows of one pool that name node
// groups (adjacent, one id) make one instance. An alter runs one
// autocommitted statement per change and stops at the first failure, so
// the changes before it stay.
#include <cstring>
#include <string>

#include "bufferpoolrequests.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "instances.h"
#include "namedvalues.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "textparameter.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceAlter = 0x1BC00001;
constexpr uint32_t kTraceCreate = 0x1BC00002;
constexpr uint32_t kTraceEnum = 0x1BC00003;
constexpr uint32_t kTraceDelete = 0x1BC00004;
constexpr uint32_t kTraceList = 0x1BC00005;
constexpr uint32_t kTraceGet = 0x1BC00006;
constexpr uint32_t kTraceNodeSettings = 0x1BC00007;
constexpr uint32_t kTracePut = 0x1BC00008;
constexpr uint32_t kTraceToInstances = 0x1BC00009;
// Both are sent on a statement that request 12 or 13 left open: 8 brings the next row into the
// record bound to it, 9 frees it.
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3, kNoRow = 100;
// The sqlcode of a CREATE whose object already exists. Only poolPutInstance tests it, to turn a
// create-or-update into an alter.
constexpr int32_t kSqlExists = -601;
// Room for 128 bytes of a name and its terminator, the same width as the name columns of
// wmiBufferPoolRow.
constexpr size_t kNameBytes = 129;
const char16_t* const kCreate = u"CreateBufferPool";
const char16_t* const kAlter = u"AlterBufferPool";

// Rows in a singly linked list of task-allocator nodes, freed at the end.
template <class Row>
class RowList {
public:
    struct Node {
        Row row;
        Node* next;
    };
    RowList() = default;
    // A copied list would free the same nodes twice, and its tail_ would still point into the
    // other list.
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;
    // The successor is read before its node is freed. No destructor runs for a row, so Row must
    // stay a plain type that owns nothing.
    ~RowList() {
        while (head_) {
            Node* next = head_->next;
            CoTaskMemFree(head_);
            head_ = next;
        }
    }
    // The node is raw memory and the row is assigned into it without a constructor having run,
    // which again needs a plain Row. When the allocation fails, the list stays as it was and the
    // caller gets false.
    bool append(const Row& row) {
        auto* node = static_cast<Node*>(CoTaskMemAlloc(sizeof(Node)));
        if (!node) return false;
        node->row = row;
        node->next = nullptr;
        *tail_ = node;
        // tail_ now names the next field of the new last node, so the next append links there
        // without walking the list.
        tail_ = &node->next;
        ++count_;
        return true;
    }
    const Node* head() const { return head_; }
    ULONG count() const { return count_; }

private:
    Node* head_ = nullptr;
    // The slot that the next node goes into: head_ itself while the list is empty, so append needs
    // no special case for the first row.
    Node** tail_ = &head_;
    ULONG count_ = 0;
};

// A null statement means the request never opened one, and nothing is sent. The callers zero their
// record first so that this test holds. The result of the free request is dropped, and the HRESULT
// of the reading stands.
void freeStatement(void* statement, struct sqlca& ca, wmiErrorRecord& err) {
    if (!statement) return;
    wmiFreeHandleRequest request{kStatementHandle, statement};
    (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
}

// Collects the rows of an open reader into list: S_OK, or E_OUTOFMEMORY.
template <class Request, class Row, class Copy>
HRESULT collect(int16_t rc, Request& request, RowList<Row>& list, Copy copy, struct sqlca& ca, wmiErrorRecord& err) {
    // rc comes from the request that opened the reader, and that request already brought the first
    // row, so the loop copies before it fetches. With two rows it copies, fetches, copies,
    // fetches, gets 100 and ends. A negative code ends it too and still gives S_OK: a failed read
    // shows in err, not in the HRESULT.
    while (rc >= 0 && rc != kNoRow) {
        // The row has to be copied out here because the next fetch writes into the same record.
        // When memory runs out the statement is still open, and the caller frees it.
        if (!list.append(copy(request))) return E_OUTOFMEMORY;
        rc = DB_SendRequest(kFetchRequest, request.statement, &ca, &err);
    }
    return S_OK;
}

HRESULT putI4(IWbemClassObject* o, const char16_t* name, int32_t value) {
    Variant v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return o->Put(name, 0, &v, 0);
}

// Fetches the class definition, not an instance; the callers then make their objects from it with
// SpawnInstance. SysFreeString accepts null, so the failed allocation needs no branch of its own.
HRESULT spawn(IWbemServices* ns, const OLECHAR* className, IWbemContext* context, ComRef<IWbemClassObject>& c) {
    BSTR name = SysAllocString(className);
    const HRESULT hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    return hr;
}

// The two values kept of each fetched partition row; the rest of the request record only serves
// the open statement.
struct NodeRow {
    int16_t nodeNum;
    int32_t size;
};

// The BufferPoolSettingForNode array of a pool, from a nested request 13;
// none when the pool has no partition rows or the reading failed (recorded).
HRESULT nodeSettings(IWbemServices* ns, IWbemContext* context, int32_t id, SAFEARRAY** out, struct sqlca& ca,
                     wmiErrorRecord& err) {
    wmiTrace trace(kTraceNodeSettings);
    *out = nullptr;
    // Zeroed so that statement is null if the request fails before opening one, which
    // freeStatement relies on.
    wmiBufferPoolNodeRequest request{};
    request.id = &id;
    RowList<NodeRow> rows;
    const int16_t rc = DB_SendRequest(kBufferPoolNodesRequest, &request, &ca, &err);
    HRESULT hr = collect(rc, request, rows,
                         [](const wmiBufferPoolNodeRequest& r) { return NodeRow{r.nodeNum, r.size}; }, ca, err);
    // Freed before hr is looked at, so that running out of memory in collect does not leave the
    // statement open. The rows are copies and outlive it.
    freeStatement(request.statement, ca, err);
    // With no rows this returns S_OK and leaves *out null, which poolInstance takes as the sign to
    // leave the property unset.
    if (FAILED(hr) || rows.count() == 0) return trace.result(hr);
    ComRef<IWbemClassObject> settingClass;
    if (FAILED(hr = spawn(ns, u"JQZKVT_BufferPoolSettingForNode", context, settingClass))) return trace.result(hr);
    // The elements start as null pointers, so the array can be destroyed at any point of the
    // filling loop.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, rows.count());
    if (!array) return trace.result(E_OUTOFMEMORY);
    LONG i = 0;
    for (const auto* n = rows.head(); n && SUCCEEDED(hr); n = n->next, ++i) {
        ComRef<IWbemClassObject> setting;
        hr = settingClass->SpawnInstance(0, setting.out());
        if (SUCCEEDED(hr)) hr = putI4(setting.get(), u"Size", n->row.size);
        // NODENUM is read unsigned.
        if (SUCCEEDED(hr)) hr = putI4(setting.get(), u"NodeNum", int32_t(uint16_t(n->row.nodeNum)));
        // SafeArrayPutElement takes a reference of its own for an interface element, so the local
        // one may go at the end of each pass.
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &i, setting.get());
    }
    // Destroying the array also releases the settings already put into it. The caller gets an
    // array only when it is complete.
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return trace.result(hr);
    }
    *out = array;
    return trace.result(S_OK);
}

// The length is bounded by width, so a column without a terminator is not read past its end.
// Trailing blanks and tabs go: "ABC  " has length 5 and is cut to 3, and a text of blanks alone
// becomes empty.
std::u16string trimmedWide(const char* text, size_t width) {
    size_t n = strnlen(text, width);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    return wmiWide(std::string_view(text, n));
}

// The instance of one group of rows (from `first`, `count` rows).
HRESULT poolInstance(IWbemServices* ns, IWbemContext* context, IWbemClassObject* poolClass,
                     const RowList<wmiBufferPoolRow>::Node* first, ULONG count, struct sqlca& ca, wmiErrorRecord& err,
                     ComRef<IWbemClassObject>& instance) {
    // Name, sizes, id and storage flag come from the first row; the other rows of the group add
    // nothing but their node group name.
    const wmiBufferPoolRow& r = first->row;
    HRESULT hr = poolClass->SpawnInstance(0, instance.out());
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), u"Name", r.name, sizeof r.name);
    if (SUCCEEDED(hr)) hr = putI4(instance.get(), u"Size", r.size);
    if (SUCCEEDED(hr)) hr = putI4(instance.get(), u"PageSize", r.pageSize);
    if (SUCCEEDED(hr)) hr = putI4(instance.get(), u"BufferPoolId", r.id);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), u"UseExtendedStorage", r.extendedStorage, sizeof r.extendedStorage);
    // A pool without a node group has an empty text here, and NodeGroupName is then left unset
    // instead of being put as an empty array.
    if (SUCCEEDED(hr) && r.nodeGroup[0]) {
        Variant groups;
        V_VT(&groups) = VT_ARRAY | VT_BSTR;
        V_ARRAY(&groups) = SafeArrayCreateVector(VT_BSTR, 0, count);
        if (!V_ARRAY(&groups)) return E_OUTOFMEMORY;
        const auto* n = first;
        // n is not tested for null: count must not exceed the rows that follow first, and
        // toInstances counts them on the same list.
        for (LONG i = 0; SUCCEEDED(hr) && i < LONG(count); ++i, n = n->next) {
            const std::u16string name = trimmedWide(n->row.nodeGroup, sizeof n->row.nodeGroup);
            BSTR element = SysAllocStringLen(name.data(), UINT(name.size()));
            // SafeArrayPutElement stores a copy of a BSTR, so the element is freed on each pass,
            // whether or not it was stored.
            hr = element ? SafeArrayPutElement(V_ARRAY(&groups), &i, element) : E_OUTOFMEMORY;
            SysFreeString(element);
        }
        if (SUCCEEDED(hr)) hr = instance->Put(u"NodeGroupName", 0, &groups, 0);
    }
    if (FAILED(hr)) return hr;
    Variant settings;
    // A second reader, opened while the statement of the pool list is still open; it has a record
    // and a statement of its own, but shares ca and err.
    hr = nodeSettings(ns, context, r.id, &V_ARRAY(&settings), ca, err);
    // A recorded error can come with hr S_OK. The instance then stays without its settings, and
    // toInstances tests err again and does not send it.
    if (FAILED(hr) || wmiHoldsError(err)) return hr;
    if (V_ARRAY(&settings)) {
        V_VT(&settings) = VT_ARRAY | VT_UNKNOWN;
        hr = instance->Put(u"BufferPoolSettingForNode", 0, &settings, 0);
    }
    return hr;
}

HRESULT toInstances(IWbemServices* ns, const RowList<wmiBufferPoolRow>& rows, IWbemObjectSink* sink,
                    const OLECHAR* className, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceToInstances);
    ComRef<IWbemClassObject> poolClass;
    HRESULT hr = spawn(ns, className, context, poolClass);
    // The loop has no step of its own: n moves on to the first row after the group, which the body
    // finds.
    for (const auto* n = rows.head(); n && SUCCEEDED(hr);) {
        // A group: the row and the rows after it of the same pool, when it names a node group.
        ULONG count = 1;
        const auto* next = n->next;
        // Ids 1, 2, 2, 3 with node groups on the rows of pool 2 give groups of 1, 2 and 1 rows.
        // This needs the rows of a pool side by side, which the reader's ORDER BY BUFFERPOOLID
        // gives when all pools are read. A row without a node group stands alone.
        if (n->row.nodeGroup[0])
            for (; next && next->row.id == n->row.id; next = next->next) ++count;
        ComRef<IWbemClassObject> instance;
        hr = poolInstance(ns, context, poolClass.get(), n, count, ca, err, instance);
        // The first failure ends the listing; the instances sent before it have already reached
        // the sink.
        if (FAILED(hr) || wmiHoldsError(err)) break;
        if (ca.sqlcode == 0) {
            IWbemClassObject* objects[] = {instance.get()};
            hr = sink->Indicate(1, objects);
        }
        n = next;
    }
    return trace.result(hr);
}

// A null name lists all pools. The rows are read completely before the first instance is built,
// because a group can be counted only when its last row is known.
HRESULT listPools(const char* name, const OLECHAR* className, IWbemServices* ns, IWbemContext* context,
                  IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceList);
    wmiBufferPoolRequest request{};
    request.name = name;
    RowList<wmiBufferPoolRow> rows;
    const int16_t rc = DB_SendRequest(kBufferPoolsRequest, &request, &ca, &err);
    HRESULT hr = collect(rc, request, rows,
                         [](wmiBufferPoolRequest& r) {
                             const wmiBufferPoolRow row = r.row;
                             // A NULL column leaves its buffer untouched on a fetch, so without
                             // the clearing a pool with no node group would show the name from the
                             // row before it.
                             std::memset(&r.row, 0, sizeof r.row);
                             return row;
                         },
                         ca, err);
    // No rows is a success without an instance. The statement is freed only after the instances
    // are built, so the nested readers of nodeSettings run while it is open.
    if (SUCCEEDED(hr) && rows.count()) hr = toInstances(ns, rows, sink, className, context, ca, err);
    freeStatement(request.statement, ca, err);
    return trace.result(hr);
}

HRESULT poolGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                      wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    // Without these pointers there is nowhere to record or report an error, so the call returns
    // here and wmiEndCall is not reached.
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    HRESULT hr = S_OK;
    // A bad path leaves hr at S_OK; the failure travels in err and ca to wmiEndCall. The class
    // name taken from the path is the one listPools spawns.
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else if (key[0]) {  // an empty key: no pool, and success
        // Lives only as long as this branch, so the database work runs under it and wmiEndCall
        // does not.
        wmiImpersonation impersonation;
        hr = listPools(key, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT poolEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context, IWbemObjectSink* sink,
                          wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        // The braces end the impersonation before wmiEndCall talks to the sink.
        wmiImpersonation impersonation;
        hr = listPools(nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT poolDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                           wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char key[kKeyBytes] = {};
    std::string name;
    // The statement runs only when the path parses and its key passes wmiStatementName. Otherwise
    // the refusal is recorded and the call still ends through wmiEndCall.
    if (FAILED(wmiParseObjectPath(path, nullptr, key))) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else if (wmiStatementName(key, u"DeleteInstanceAsync", u"Name", name, ca, *err)) {
        wmiImpersonation impersonation;
        // The outcome is left in ca and err, which is why wmiEndCall and the trace both get S_OK
        // whatever the DROP did.
        wmiRunStatement("DROP BUFFERPOOL " + name, u"DeleteInstanceAsync", u"Name", ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

// The pool's Name as the statements write it; false when recorded.
bool poolName(IWbemClassObject* instance, const char16_t* op, std::string& name, struct sqlca& ca, wmiErrorRecord& err) {
    char buffer[kNameBytes] = {};
    // Tells two empty results apart: a refused value has been recorded already, while a null text
    // without refusal is a missing Name and is recorded here.
    bool refused = false;
    const char* given = wmiReadTextParameter(instance, u"Name", buffer, sizeof buffer, op, ca, err, &refused);
    if (refused) return false;
    if (!given) {
        wmiRecordMissingProperty(err, ca, op, u"Name");
        return false;
    }
    return wmiStatementName(given, op, u"Name", name, ca, err);
}

// Records text such as "UseExtendedStorage=X". The cast through unsigned char keeps a byte above
// 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
void recordCharacter(wmiErrorRecord& err, struct sqlca& ca, const char16_t* op, const char16_t* property, char c) {
    wmiRecordParameterError(err, ca, op, std::u16string(property) + u"=" + char16_t(static_cast<unsigned char>(c)));
}

// The names of an array of strings, each checked; false when recorded.
HRESULT nodeGroupNames(SAFEARRAY* array, const char16_t* op, std::vector<std::string>& names, struct sqlca& ca,
                       wmiErrorRecord& err) {
    // S_OK means that all names are in the list, S_FALSE that an error was recorded, and a failure
    // code that the array itself could not be read. Callers must compare with S_OK, since
    // SUCCEEDED is true for S_FALSE as well.
    LONG lower = 0;
    uint16_t count = 0;
    VARTYPE type = VT_EMPTY;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr)) hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    // The element type matters only when there are elements: an empty array of another type passes
    // and gives no names.
    if (count && type != VT_BSTR) {
        wmiRecordParameterError(err, ca, op, u"NodeGroupName");
        return S_FALSE;
    }
    for (uint16_t i = 0; i < count; ++i) {
        // An automation array need not start at 0: with lower 1 and count 3 the indices are 1, 2
        // and 3.
        LONG index = lower + i;
        BSTR element = nullptr;
        // For a BSTR array the element returned is a copy, separate from the one in the array. It
        // is wrapped in a variant because wmiValueText reads variants.
        if (FAILED(hr = SafeArrayGetElement(array, &index, &element))) return hr;
        Variant v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = element;
        char text[kNameBytes] = {};
        std::string name;
        if (wmiValueText(v, text, sizeof text) != wmiStringProperty::Present ||
            !wmiStatementName(text, op, u"NodeGroupName", name, ca, err)) {
            // wmiStatementName may have recorded its own error, which is kept; the general one is
            // written only when there is none yet.
            if (!wmiHoldsError(err)) wmiRecordParameterError(err, ca, op, u"NodeGroupName");
            return S_FALSE;
        }
        names.push_back(name);
    }
    return S_OK;
}

// The size of one partition: an entry of the EXCEPT list in a create, a statement of its own in an
// alter.
struct NodeSetting {
    LONG nodeNum;
    LONG size;
};

// The partition settings of an array of objects; S_FALSE when recorded.
HRESULT nodeSettingsOf(SAFEARRAY* array, const char16_t* op, std::vector<NodeSetting>& out, struct sqlca& ca,
                       wmiErrorRecord& err) {
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    // Results follow nodeGroupNames. An empty array gives S_OK and no settings.
    for (uint16_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
        ComRef<IWbemClassObject> element;
        if (FAILED(hr = wmiArrayObject(array, lower + i, element))) {
            // An element of the wrong type is bad input and is recorded as a parameter error;
            // other failures go back to the caller as they are.
            if (hr != WBEM_E_TYPE_MISMATCH) return hr;
            wmiRecordParameterError(err, ca, op, u"BufferPoolSettingForNode");
            return S_FALSE;
        }
        NodeSetting s{};
        // Both numbers are required in each element. The first element that lacks one ends the
        // reading, and no statement is run.
        if (!wmiGetIntProperty(element.get(), u"NodeNum", &s.nodeNum)) {
            wmiRecordMissingProperty(err, ca, op, u"NodeNum");
            return S_FALSE;
        }
        if (!wmiGetIntProperty(element.get(), u"Size", &s.size)) {
            wmiRecordMissingProperty(err, ca, op, u"Size");
            return S_FALSE;
        }
        s.nodeNum = int16_t(s.nodeNum);  // a 16-bit partition number
        out.push_back(s);
    }
    return hr;
}

// The statement's clauses of the array properties; S_FALSE when recorded.
HRESULT arrayClauses(IWbemClassObject* instance, std::string& statement, bool sizeGiven, LONG size, struct sqlca& ca,
                     wmiErrorRecord& err) {
    // Clauses are appended in the order the statement takes them. Groups A and B, size 1000 and
    // two partition settings give " NODEGROUP A,B SIZE 1000 EXCEPT ON NODES (2 SIZE 500,3 SIZE
    // 250)".
    SAFEARRAY* groups = nullptr;
    HRESULT hr = S_OK;
    if (wmiGetArrayProperty(instance, u"NodeGroupName", &groups)) {
        std::vector<std::string> names;
        hr = nodeGroupNames(groups, kCreate, names, ca, err);
        // The names are copied by now, so the array is destroyed before the result is tested and
        // no return path leaks it.
        SafeArrayDestroy(groups);
        if (hr != S_OK) return hr;
        // An empty array leaves the clause out: its keyword alone would be incomplete.
        for (size_t i = 0; i < names.size(); ++i) statement += (i ? "," : " NODEGROUP ") + names[i];
    }
    // Checked after the node groups, so when both are bad the error recorded is the one for
    // NodeGroupName.
    if (!sizeGiven) {
        wmiRecordMissingProperty(err, ca, kCreate, u"Size");
        return S_FALSE;
    }
    statement += " SIZE " + std::to_string(size);
    SAFEARRAY* nodes = nullptr;
    if (wmiGetArrayProperty(instance, u"BufferPoolSettingForNode", &nodes)) {
        std::vector<NodeSetting> settings;
        hr = nodeSettingsOf(nodes, kCreate, settings, ca, err);
        SafeArrayDestroy(nodes);
        if (hr != S_OK) return hr;
        // The opening bracket comes with the first setting and the closing one with the last, so
        // an empty array writes neither.
        for (size_t i = 0; i < settings.size(); ++i)
            statement += (i ? "," : " EXCEPT ON NODES (") + std::to_string(settings[i].nodeNum) + " SIZE " +
                         std::to_string(settings[i].size) + (i + 1 == settings.size() ? ")" : "");
    }
    return S_OK;
}

// Builds the whole statement before running it: a property that is refused on the way ends the
// call with nothing changed in the database. A refusal returns S_OK, because its details are in
// err.
HRESULT createPool(IWbemClassObject* instance, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    std::string name;
    if (!poolName(instance, kCreate, name, ca, err)) return trace.result(S_OK);
    std::string statement = "CREATE BUFFERPOOL " + name;
    LONG size = 0;
    const bool sizeGiven = wmiGetIntProperty(instance, u"Size", &size);
    HRESULT hr = arrayClauses(instance, statement, sizeGiven, size, ca, err);
    // S_FALSE is a success code and would slip past the FAILED test below, letting an incomplete
    // statement run.
    if (hr == S_FALSE) return trace.result(S_OK);
    if (FAILED(hr)) return trace.result(hr);
    LONG pageSize = 0;
    if (wmiGetIntProperty(instance, u"PageSize", &pageSize)) {
        // Numbers up to 32 are written in kilobytes and those from 4096 in bytes: 8 gives "
        // PAGESIZE 8 K" and 8192 gives " PAGESIZE 8192". The range between, 33 to 4095, fits
        // neither unit and is refused.
        if (pageSize > 32 && pageSize < 4096) {
            wmiRecordParameterError(err, ca, kCreate, u"PageSize=" + wmiWide(std::to_string(pageSize)));
            return trace.result(S_OK);
        }
        statement += " PAGESIZE " + std::to_string(pageSize) + (pageSize <= 32 ? " K" : "");
    }
    BYTE storage = 0;
    if (wmiGetByteProperty(instance, u"UseExtendedStorage", &storage)) {
        // The property is a byte holding a character code, so 89 is 'Y'. When it is absent the
        // clause is left out.
        const char c = char(storage);
        if (c != 'Y' && c != 'y' && c != 'N' && c != 'n') {
            recordCharacter(err, ca, kCreate, u"UseExtendedStorage", c);
            return trace.result(S_OK);
        }
        statement += c == 'N' || c == 'n' ? " NOT EXTENDED STORAGE" : " EXTENDED STORAGE";
    }
    wmiRunStatement(statement, kCreate, u"Name", ca, err);
    return trace.result(S_OK);
}

// The statements of one value of an alter; S_FALSE after a recorded failure.
HRESULT alterValue(const std::string& name, std::u16string_view property, const VARIANT& v, bool fromContext,
                   struct sqlca& ca, wmiErrorRecord& err) {
    // The statements of a value are collected first and run at the end, so a bad element in an
    // array stops that property before any of its statements has run.
    const std::string alter = "ALTER BUFFERPOOL " + name + " ";
    std::vector<std::string> statements;
    LONG n = 0;
    if (wmiSameName(property, u"UseExtendedStorage")) {
        const char c = char(wmiValueByte(v));
        if (c != 'Y' && c != 'y' && c != 'N' && c != 'n') {
            recordCharacter(err, ca, kAlter, u"UseExtendedStorage", c);
            return S_FALSE;
        }
        statements.push_back(alter + (c == 'N' || c == 'n' ? "NOT EXTENDED STORAGE" : "EXTENDED STORAGE"));
    } else if (wmiSameName(property, u"NodeGroupName")) {
        // Node groups are added only when the context names them. In a walk over the instance's
        // own properties the array is passed over without an error.
        if (!fromContext) return S_OK;
        // The type flag is tested before the pointer, because V_ARRAY has a meaning only in a
        // variant that holds an array.
        if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) {
            wmiRecordParameterError(err, ca, kAlter, u"NodeGroupName");
            return S_FALSE;
        }
        std::vector<std::string> names;
        if (HRESULT hr = nodeGroupNames(V_ARRAY(&v), kAlter, names, ca, err); hr != S_OK) return hr;
        // One statement for each group: two names give two ALTERs, and if the second fails the
        // first group stays added.
        for (const std::string& group : names) statements.push_back(alter + "ADD NODEGROUP " + group);
    } else if (wmiSameName(property, u"BufferPoolSettingForNode")) {
        if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) {
            wmiRecordParameterError(err, ca, kAlter, u"BufferPoolSettingForNode");
            return S_FALSE;
        }
        std::vector<NodeSetting> settings;
        if (HRESULT hr = nodeSettingsOf(V_ARRAY(&v), kAlter, settings, ca, err); hr != S_OK) return hr;
        for (const NodeSetting& s : settings)
            statements.push_back(alter + "NODE " + std::to_string(s.nodeNum) + " SIZE " + std::to_string(s.size));
    } else if (wmiSameName(property, u"Size") && wmiValueInt(v, &n)) {
        statements.push_back(alter + "SIZE " + std::to_string(n));
    } else if (fromContext) {
        // Another name, or a Size of a type that is no integer.
        wmiRecordParameterError(err, ca, kAlter, std::u16string(property));
        // In a walk over the instance this branch is not taken: properties such as Name or
        // PageSize fall through with no statements and return S_OK.
        return S_FALSE;
    }
    for (const std::string& statement : statements) {
        wmiRunStatement(statement, kAlter, u"Name", ca, err);
        // Leaves the remaining statements of this value unrun and reports the stop to the walk
        // with S_FALSE.
        if (wmiHoldsError(err)) return S_FALSE;
    }
    return S_OK;
}

HRESULT alterPool(IWbemClassObject* instance, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceAlter);
    std::string name;
    if (!poolName(instance, kAlter, name, ca, err)) return trace.result(S_OK);
    // Makes the callback for a walk and fixes where its values come from. fromContext is captured
    // by value because it is a parameter of the outer lambda and is gone when the inner one runs;
    // the other captures live in alterPool.
    auto visit = [&](bool fromContext) {
        return [&, fromContext](std::u16string_view property, const VARIANT& v) {
            return alterValue(name, property, v, fromContext, ca, err);
        };
    };
    // With a context only its named values are applied, and the instance supplies just the pool's
    // name. Without one, the instance's local properties are the changes, and inherited and system
    // ones are not visited.
    const HRESULT hr = context ? wmiWalkContext(context, visit(true))
                               : wmiWalkProperties(instance, WBEM_FLAG_LOCAL_ONLY, visit(false));
    // S_FALSE only tells that an error was recorded and the walk stopped; the caller finds that
    // error in err.
    return trace.result(hr == S_FALSE ? S_OK : hr);
}

HRESULT poolPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                        IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr = S_OK;
    {
        wmiImpersonation impersonation;
        // The flags are compared as a whole, not masked: a value with any further bit set ends as
        // an invalid parameter.
        if (flags == WBEM_FLAG_UPDATE_ONLY) {
            hr = alterPool(instance, context, ca, *err);
        } else if (flags == WBEM_FLAG_CREATE_ONLY) {
            hr = createPool(instance, ca, *err);
        } else if (flags == WBEM_FLAG_CREATE_OR_UPDATE) {
            hr = createPool(instance, ca, *err);
            if (hr == S_OK && ca.sqlcode == kSqlExists) {
                // The pool exists: the instance's own values change it.
                ca = {};
                // Both records must be emptied before the alter. Otherwise alterValue would find
                // the old error after its first statement and stop, and the failed CREATE would be
                // reported.
                wmiResetErrorRecord(*err);
                // The null context makes alterPool take the values from the instance even when the
                // client passed a context.
                hr = alterPool(instance, nullptr, ca, *err);
            }
        } else {
            hr = WBEM_E_INVALID_PARAMETER;
        }
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// Constructed when the module's static objects are initialised, which ties the class name to the
// handlers above.
const wmiClassRegistration registration(u"JQZKVT_BufferPool", wmiClassHandlers{.getObject = poolGetObject,
                                                                              .putInstance = poolPutInstance,
                                                                              .deleteInstance = poolDeleteInstance,
                                                                              .enumInstances = poolEnumInstances});

}  // namespace
