// The table-space class's methods: Create (the statement with the storage
// clause of its descriptor), Rename, ChangeComment, AddContainers and
// ExtendContainers (one clause per container descriptor) and
// ListContainers (request 11: the engine's container query on the
// connection thread). Each answers through ReturnValue; a reading that
// fails ends the call with its HRESULT. The descriptors' lists are freed
// on every path.
#include <cstring>

#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "descriptors.h"
#include "methodoutput.h"
#include "namedvalues.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "sqlb.h"
#include "sqlz.h"
#include "tablespace.h"
#include "tablespacerequests.h"
#include "textparameter.h"
#include "wmimodule.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceExecMethod = 0x1BC0009A;
constexpr uint32_t kTraceCreate = 0x1BC00098;
constexpr uint32_t kTraceRename = 0x1BC000A3;
constexpr uint32_t kTraceComment = 0x1BC00093;
constexpr uint32_t kTraceContainers = 0x1BC00092;
constexpr uint32_t kTraceList = 0x1BC000A0;
constexpr uint32_t kTraceContainerInstance = 0x1BC00096;
constexpr size_t kNameBytes = 128, kCommentBytes = 256;
constexpr size_t kContainerRecordBytes = 292, kContainerNameAt = 16, kContainerNameBytes = 256;
constexpr size_t kContainerTypeAt = 276, kContainerPagesAt = 280;
constexpr int32_t kSqlNotFound = -204;

const char16_t* const kMethods[] = {u"Create", u"Rename", u"AddContainers", u"ChangeComment", u"ExtendContainers",
                                    u"ListContainers"};
enum Method { Create, Rename, AddContainers, ChangeComment, ExtendContainers, ListContainers };

// A text in-parameter (buffer of `size`): the text, or null when absent or refused.
const char* text(IWbemClassObject* in, const char16_t* property, char* buffer, size_t size, const char16_t* op,
                 struct sqlca& ca, wmiErrorRecord& err, bool& refused) {
    return refused ? nullptr : wmiReadTextParameter(in, property, buffer, size, op, ca, err, &refused);
}

// A name in-parameter as the statement writes it; false when absent
// (`required`: recorded) or refused.
bool nameParameter(IWbemClassObject* in, const char16_t* property, const char16_t* op, bool required, std::string& out,
                   struct sqlca& ca, wmiErrorRecord& err, bool& present) {
    char buffer[kNameBytes] = {};
    bool refused = false;
    const char* given = wmiReadTextParameter(in, property, buffer, sizeof buffer, op, ca, err, &refused);
    present = given != nullptr;
    if (refused) return false;
    if (!given) {
        if (required) wmiRecordParameterError(err, ca, op, property);
        return !required;
    }
    return wmiStatementName(given, op, property, out, ca, err);
}

// The type and recovery words of Create.
bool dataTypeWord(IWbemClassObject* in, std::string& statement, struct sqlca& ca, wmiErrorRecord& err) {
    BYTE type = 0;
    if (!wmiGetByteProperty(in, u"DataType", &type)) return true;
    const char* word = type == 'A' ? " REGULAR" : type == 'L' ? " LONG" : type == 'T' ? " SYSTEM TEMPORARY"
                     : type == 'U' ? " USER TEMPORARY" : nullptr;
    if (!word) {
        wmiRecordParameterError(err, ca, u"CreateTableSpace", u"DataType");
        return false;
    }
    statement += word;
    return true;
}

bool recoveryWord(IWbemClassObject* in, std::string& statement, struct sqlca& ca, wmiErrorRecord& err) {
    BYTE c = 0;
    if (!wmiGetByteProperty(in, u"DroppedTableRecovery", &c)) return true;
    if (c != 'Y' && c != 'y' && c != 'N' && c != 'n') {
        wmiRecordParameterError(err, ca, u"CreateTableSpace", u"DroppedTableRecovery");
        return false;
    }
    statement += c == 'Y' || c == 'y' ? " DROP TABLE RECOVERY ON" : " DROP TABLE RECOVERY OFF";
    return true;
}

// The descriptor's lists, freed whatever happens after they were read.
struct HeldDescriptor {
    wmiTableSpaceDescriptor d{};
    ~HeldDescriptor() { wmiFreeContainerDescriptors(d); }
};

HRESULT createTableSpace(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    const char16_t* const op = u"CreateTableSpace";
    std::string statement = "CREATE", name, nodeGroup, pool;
    bool present = false;
    if (!dataTypeWord(in, statement, ca, err)) return trace.result(S_OK);
    if (!nameParameter(in, u"Name", op, true, name, ca, err, present)) return trace.result(S_OK);
    statement += " TABLESPACE " + name;
    if (!nameParameter(in, u"NodeGroupName", op, false, nodeGroup, ca, err, present)) return trace.result(S_OK);
    if (present) statement += " IN NODEGROUP " + nodeGroup;
    LONG pageSize = 0;
    if (wmiGetIntProperty(in, u"PageSize", &pageSize)) statement += " PAGESIZE  " + std::to_string(pageSize);
    ComRef<IWbemClassObject> descriptor;
    if (!wmiGetObjectProperty(in, u"TableSpaceDescriptor", descriptor.out())) {
        wmiRecordParameterError(err, ca, op, u"TableSpaceDescriptor");
        return trace.result(S_OK);
    }
    HeldDescriptor held;
    HRESULT hr = wmiProcessTableSpaceDescriptorObject(descriptor.get(), &held.d, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    std::string clause;
    if (wmiPrepareTableSpaceClause(held.d, name.c_str(), clause, ca) != 0) {
        wmiRecordEngineError(err, op, nullptr, ca);
        return trace.result(S_OK);
    }
    statement += clause;
    if (!nameParameter(in, u"BufferPoolName", op, false, pool, ca, err, present)) return trace.result(S_OK);
    if (present) statement += " BUFFERPOOL " + pool;
    if (!recoveryWord(in, statement, ca, err)) return trace.result(S_OK);
    wmiRunStatement(statement, op, u"TableSpaceDescriptor", ca, err);
    return trace.result(S_OK);
}

HRESULT renameTableSpace(const std::string& key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRename);
    std::string name;
    bool present = false;
    if (nameParameter(in, u"Name", u"RenameTableSpace", true, name, ca, err, present))
        wmiRunStatement("RENAME TABLESPACE " + key + " TO " + name, u"RenameTableSpace", u"Name", ca, err);
    return trace.result(S_OK);
}

HRESULT changeComment(const std::string& key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceComment);
    const char16_t* const op = u"ChangeTableSpaceComment";
    char buffer[kCommentBytes] = {};
    bool refused = false;
    const char* comment = text(in, u"Comment", buffer, sizeof buffer, op, ca, err, refused);
    if (!comment && !refused) wmiRecordParameterError(err, ca, op, u"Comment");
    if (comment) wmiRunStatement("COMMENT ON TABLESPACE " + key + " IS " + wmiSqlLiteral(comment), op, u"Comment", ca, err);
    return trace.result(S_OK);
}

// One container descriptor's ADD or EXTEND clause; false after a recorded failure.
bool containerClause(const wmiContainerDescriptor& d, bool extend, std::string& statement, struct sqlca& ca,
                     wmiErrorRecord& err) {
    statement += extend ? " EXTEND (" : " ADD (";
    for (int i = 0; i < d.containerCount; ++i) {
        const sqletscdesc& c = d.containers[i];
        if (c.sqlctype != 'P' && c.sqlctype != 'F' && c.sqlctype != 'D') {
            wmiRecordParameterError(err, ca, u"AlterTableSpaceContainers", u"TSCDescriptors");
            return false;
        }
        if (c.sqlctype == 'F') statement += " FILE";
        if (c.sqlctype == 'D') statement += " DEVICE";
        statement += ' ' + wmiSqlLiteral(std::string_view(c.sqlcontr, strnlen(c.sqlcontr, sizeof c.sqlcontr)));
        if (c.sqlctype != 'P') statement += ' ' + std::to_string(c.sqlcsize);
        statement += i + 1 < d.containerCount ? "," : ")";
    }
    if (d.nodeCount && d.nodes) {
        statement += " ON NODES (";
        for (int i = 0; i < d.nodeCount; ++i) statement += (i ? "," : "") + std::to_string(d.nodes[i]);
        statement += ")";
    }
    return true;
}

HRESULT alterContainers(const std::string& key, bool extend, IWbemClassObject* in, struct sqlca& ca,
                        wmiErrorRecord& err) {
    wmiTrace trace(kTraceContainers);
    std::string statement = "ALTER TABLESPACE " + key;
    SAFEARRAY* array = nullptr;
    if (!wmiGetArrayProperty(in, u"TSCDescriptors", &array)) {
        wmiRunStatement(statement, u"AlterTableSpaceContainers", u"TSCDescriptors", ca, err);
        return trace.result(S_OK);
    }
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    bool refused = false;
    for (uint16_t i = 0; SUCCEEDED(hr) && !refused && i < count; ++i) {
        ComRef<IWbemClassObject> element;
        if (FAILED(hr = wmiArrayObject(array, lower + i, element))) break;
        wmiContainerDescriptor d{};
        if (FAILED(hr = wmiProcessTSCDescriptorObject(element.get(), &d))) {
            wmiRecordParameterError(err, ca, u"wmiProcessTSCDescriptorObject", u"TSCDescriptors");
            break;
        }
        refused = !containerClause(d, extend, statement, ca, err);
        wmiFreeContainerDescriptor(d);
    }
    SafeArrayDestroy(array);
    if (SUCCEEDED(hr) && !refused) wmiRunStatement(statement, u"AlterTableSpaceContainers", u"TSCDescriptors", ca, err);
    return trace.result(hr);
}

HRESULT containerInstance(IWbemClassObject* containerClass, const unsigned char* record, IWbemClassObject** out) {
    wmiTrace trace(kTraceContainerInstance);
    ComRef<IWbemClassObject> instance;
    HRESULT hr = containerClass->SpawnInstance(0, instance.out());
    if (SUCCEEDED(hr))
        hr = wmiPutEngineText(instance.get(), u"Name", reinterpret_cast<const char*>(record + kContainerNameAt),
                              kContainerNameBytes);
    int32_t type = 0, pages = 0;
    std::memcpy(&type, record + kContainerTypeAt, 4);
    std::memcpy(&pages, record + kContainerPagesAt, 4);
    // A type code outside 0 to 2 leaves Type unset.
    const char* letter = type == 0 ? "P" : type == 1 ? "D" : type == 2 ? "F" : nullptr;
    if (SUCCEEDED(hr) && letter) hr = wmiPutEngineText(instance.get(), u"Type", letter, 2);
    if (SUCCEEDED(hr)) {
        Variant v;
        V_VT(&v) = VT_I4;
        V_I4(&v) = pages;
        hr = instance->Put(u"Size", 0, &v, 0);
    }
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.get();
    (*out)->AddRef();
    return trace.result(S_OK);
}

// The containers as an array of container instances in out's Containers.
HRESULT putContainers(IWbemServices* ns, IWbemContext* context, const wmiTableSpaceIdRequest& r,
                      IWbemClassObject* out, struct sqlca& ca) {
    ComRef<IWbemClassObject> containerClass;
    BSTR name = SysAllocString(u"JQZKVT_TableSpaceContainer");
    HRESULT hr = name ? ns->GetObject(name, 0, context, containerClass.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (FAILED(hr)) return hr;
    Variant containers;
    V_VT(&containers) = VT_ARRAY | VT_UNKNOWN;
    V_ARRAY(&containers) = SafeArrayCreateVector(VT_UNKNOWN, 0, r.count);
    if (!V_ARRAY(&containers)) return E_OUTOFMEMORY;
    const auto* records = static_cast<const unsigned char*>(r.containers);
    for (LONG i = 0; i < LONG(r.count); ++i) {
        IWbemClassObject* instance = nullptr;
        hr = containerInstance(containerClass.get(), records + kContainerRecordBytes * size_t(i), &instance);
        if (FAILED(hr) || ca.sqlcode < 0) {
            if (instance) instance->Release();
            return FAILED(hr) ? hr : S_OK;
        }
        hr = SafeArrayPutElement(V_ARRAY(&containers), &i, instance);
        instance->Release();
        if (FAILED(hr)) return hr;
    }
    return out->Put(u"Containers", 0, &containers, 0);
}

HRESULT listContainers(const char* key, IWbemServices* ns, IWbemClassObject* out, IWbemContext* context,
                       struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceList);
    wmiTableSpaceIdRequest request{};
    request.name = key;
    const int16_t rc = DB_SendRequest(kTableSpaceIdRequest, &request, &ca, &err);
    HRESULT hr = S_OK;
    if (rc >= 0) {
        if (!request.containers || request.count == 0) {
            // No table space of that name: said as such, not as a success.
            if (rc == 100 && ca.sqlcode == 0) {
                const char* tokens[] = {key, "TABLESPACE"};
                const uint16_t lengths[] = {uint16_t(std::strlen(key)), 10};
                sqlegsca(kSqlNotFound, 2, lengths, tokens, &ca);
            }
            wmiRecordEngineError(err, u"sqlbtcq", nullptr, ca);
        } else {
            hr = putContainers(ns, context, request, out, ca);
        }
    }
    if (request.containers) {
        struct sqlca freed {};
        sqlefmem_api(&freed, request.containers);
    }
    return trace.result(hr);
}

HRESULT runMethod(int method, const char* key, IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out,
                  IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    if (method == Create) return createTableSpace(in, ca, err);
    if (method == ListContainers) return listContainers(key, ns, out, context, ca, err);
    std::string name;
    if (!wmiStatementName(key, u"ExecMethodAsync", u"Name", name, ca, err)) return S_OK;
    switch (method) {
        case Rename: return renameTableSpace(name, in, ca, err);
        case ChangeComment: return changeComment(name, in, ca, err);
        case AddContainers: return alterContainers(name, false, in, ca, err);
        default: return alterContainers(name, true, in, ca, err);
    }
}

}  // namespace

HRESULT wmiTableSpaceExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                                IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceExecMethod);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const int which = wmiMatchMethod(method, kMethods, int(std::size(kMethods)));
    if (which < 0) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(S_OK);
    }
    wmiMethodOutput output;
    HRESULT hr = output.open(ns, u"JQZKVT_TableSpace", kMethods[which], context, trace, 10);
    if (SUCCEEDED(hr)) {
        struct sqlca ca {};
        char key[kKeyBytes] = {};
        if (FAILED(wmiParseObjectPath(path, nullptr, key))) {
            wmiRecordBadPath(*err, ca, u"ExecMethodAsync", path);
        } else if (!path[0] && which != Create) {
            wmiRecordParameterError(*err, ca, u"ExecMethodAsync", kMethods[which]);
        } else {
            wmiImpersonation impersonation;
            hr = runMethod(which, key, ns, in, output.object(), context, ca, *err);
        }
        if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(S_OK);
}
