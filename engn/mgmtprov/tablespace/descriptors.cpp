// Table-space descriptors: the readers of the descriptor objects, the
// storage clause and the engine record.
#include "descriptors.h"

#include <cstring>

#include "comref.h"
#include "namedvalues.h"
#include "oleauto.h"
#include "sqlz.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceDescriptorObject = 0x1BC000EC;
constexpr uint32_t kTraceTscObject = 0x1BC000E9;
constexpr uint32_t kTraceContainer = 0x1BC000EA;
constexpr uint32_t kTraceClause = 0x1BC000A1;
constexpr uint32_t kTraceEngineRecord = 0x1BC00094;
constexpr uint32_t kTraceProcess = 0x1BC000EB;
constexpr uint32_t kTraceFree = 0x1BC0009C;
constexpr size_t kContainerNameBytes = sizeof(sqletscdesc::sqlcontr);

// A list of `count` items from the task allocator (null for none).
template <class T>
HRESULT allocate(uint16_t count, T*& out) {
    out = nullptr;
    if (count == 0) return S_OK;
    out = static_cast<T*>(CoTaskMemAlloc(sizeof(T) * count));
    if (!out) return E_OUTOFMEMORY;
    std::memset(static_cast<void*>(out), 0, sizeof(T) * count);
    return S_OK;
}

HRESULT readContainers(SAFEARRAY* array, wmiContainerDescriptor& d) {
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (FAILED(hr) || FAILED(hr = allocate(count, d.containers))) return hr;
    d.containerCount = count;
    for (uint16_t i = 0; i < count; ++i) {
        kvt::wbem::ComRef<IWbemClassObject> container;
        if (FAILED(hr = wmiArrayObject(array, lower + i, container))) return hr;
        if (FAILED(hr = wmiReadContainer(container.get(), &d.containers[i]))) return hr;
    }
    return S_OK;
}

HRESULT readNodes(SAFEARRAY* array, wmiContainerDescriptor& d) {
    LONG lower = 0;
    uint16_t count = 0;
    VARTYPE type = VT_EMPTY;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr)) hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    if (count && type != VT_I2) return WBEM_E_TYPE_MISMATCH;
    if (FAILED(hr = allocate(count, d.nodes))) return hr;
    d.nodeCount = count;
    for (uint16_t i = 0; i < count; ++i) {
        LONG index = lower + i;
        if (FAILED(hr = SafeArrayGetElement(array, &index, &d.nodes[i]))) return hr;
    }
    return S_OK;
}

// Sets ca to the invalid field of the clause builder.
int32_t invalidField(struct sqlca& ca, const char* name, const std::string& field) {
    const char* tokens[] = {name, field.c_str()};
    const uint16_t lengths[] = {uint16_t(std::strlen(name)), uint16_t(field.size())};
    sqlegsca(SQLE_RC_INVALID_TSDESC_FIELD, 2, lengths, tokens, &ca);
    std::memcpy(ca.sqlerrp, "PREP_TBS", sizeof ca.sqlerrp);
    return SQLE_RC_INVALID_TSDESC_FIELD;
}

std::string containerField(int index, const char* field) { return "containr[" + std::to_string(index) + "]." + field; }

// The USING list of one container descriptor; an empty field name when it
// is valid, else the invalid field.
std::string usingList(const wmiContainerDescriptor& d, char type, std::string& clause) {
    clause += " USING (";
    for (int i = 0; i < d.containerCount; ++i) {
        const sqletscdesc& c = d.containers[i];
        const bool pathOk = c.sqlctype == 'P' && type == 'S';
        const bool fileOk = (c.sqlctype == 'F' || c.sqlctype == 'D') && type == 'D';
        if (!pathOk && !fileOk) return containerField(i, "sqlctype");
        if (c.sqlclen < 1 || c.sqlclen > 255) return containerField(i, "sqlclen");
        if (c.sqlctype == 'F') clause += " FILE";
        if (c.sqlctype == 'D') clause += " DEVICE";
        clause += ' ';
        clause += wmiSqlLiteral(std::string_view(c.sqlcontr, strnlen(c.sqlcontr, kContainerNameBytes)));
        if (type == 'D') clause += ' ' + std::to_string(c.sqlcsize);
        clause += i + 1 < d.containerCount ? "," : " )";
    }
    if (d.nodeCount && d.nodes) {
        clause += " ON NODES (";
        for (int i = 0; i < d.nodeCount; ++i) clause += (i ? "," : "") + std::to_string(d.nodes[i]);
        clause += ")";
    }
    return {};
}

}  // namespace

HRESULT wmiReadContainer(IWbemClassObject* object, sqletscdesc* out) {
    wmiTrace trace(kTraceContainer);
    std::memset(out, 0, sizeof *out);
    const HRESULT hr = wmiWalkProperties(object, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
        if (wmiSameName(name, u"Type")) {
            out->sqlctype = char(wmiValueByte(v));
        } else if (wmiSameName(name, u"Name")) {
            int bytes = 0;
            (void)wmiValueText(v, out->sqlcontr, sizeof out->sqlcontr, &bytes);
            out->sqlclen = int16_t(bytes);  // 0 with an empty name when it does not fit
        } else if (wmiSameName(name, u"Size")) {
            LONG size = 0;
            if (wmiValueInt(v, &size)) out->sqlcsize = int32_t(size);
        }
        return S_OK;
    });
    return trace.result(hr);
}

HRESULT wmiProcessTSCDescriptorObject(IWbemClassObject* object, wmiContainerDescriptor* out) {
    wmiTrace trace(kTraceTscObject);
    *out = {};
    const HRESULT hr = wmiWalkProperties(object, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
        const bool containers = wmiSameName(name, u"Containers"), nodes = wmiSameName(name, u"NodeList");
        if (!containers && !nodes) return S_OK;
        if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) return WBEM_E_TYPE_MISMATCH;
        // A second value of the same name replaces the first.
        wmiContainerDescriptor& d = *out;
        if (containers) {
            CoTaskMemFree(d.containers);
            d.containers = nullptr;
            d.containerCount = 0;
            return readContainers(V_ARRAY(&v), d);
        }
        CoTaskMemFree(d.nodes);
        d.nodes = nullptr;
        d.nodeCount = 0;
        return readNodes(V_ARRAY(&v), d);
    });
    if (FAILED(hr)) wmiFreeContainerDescriptor(*out);
    return trace.result(hr);
}

void wmiFreeContainerDescriptor(wmiContainerDescriptor& d) {
    CoTaskMemFree(d.containers);
    CoTaskMemFree(d.nodes);
    d = {};
}

void wmiFreeContainerDescriptors(wmiTableSpaceDescriptor& d) {
    wmiTrace trace(kTraceFree);
    for (uint16_t i = 0; d.descriptors && i < d.descriptorCount; ++i) wmiFreeContainerDescriptor(d.descriptors[i]);
    CoTaskMemFree(d.descriptors);
    d.descriptors = nullptr;
    d.descriptorCount = 0;
}

HRESULT wmiProcessTableSpaceDescriptorObject(IWbemClassObject* object, wmiTableSpaceDescriptor* out,
                                             struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDescriptorObject);
    *out = {};
    out->extentSize = out->prefetchSize = -1;
    out->overhead = out->transferRate = -1.0;
    SAFEARRAY* kept = nullptr;
    HRESULT hr = wmiWalkProperties(object, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
        LONG n = 0;
        double r = 0;
        if (wmiSameName(name, u"Type")) out->type = char(wmiValueByte(v));
        else if (wmiSameName(name, u"ExtentSize") && wmiValueInt(v, &n)) out->extentSize = int32_t(n);
        else if (wmiSameName(name, u"PrefetchSize") && wmiValueInt(v, &n)) out->prefetchSize = int32_t(n);
        else if (wmiSameName(name, u"Overhead") && wmiValueReal(v, &r)) out->overhead = r;
        else if (wmiSameName(name, u"Transfer") && wmiValueReal(v, &r)) out->transferRate = r;
        else if (wmiSameName(name, u"TSCDescriptors")) {
            if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) return WBEM_E_TYPE_MISMATCH;
            SafeArrayDestroy(kept);
            kept = nullptr;
            return SafeArrayCopy(V_ARRAY(&v), &kept);
        }
        return S_OK;
    });
    LONG lower = 0;
    uint16_t count = 0;
    if (SUCCEEDED(hr) && kept && SUCCEEDED(hr = wmiArrayBounds(kept, lower, count)) &&
        SUCCEEDED(hr = allocate(count, out->descriptors))) {
        for (uint16_t i = 0; i < count && SUCCEEDED(hr); ++i) {
            kvt::wbem::ComRef<IWbemClassObject> element;
            if (FAILED(hr = wmiArrayObject(kept, lower + i, element))) break;
            // Counted as it is read, so that a failure frees what came before.
            hr = wmiProcessTSCDescriptorObject(element.get(), &out->descriptors[i]);
            if (FAILED(hr)) {
                wmiRecordSystemError(err, ca, u"wmiProcessTSCDescriptorObject", nullptr, kInvalidParameterCode);
                break;
            }
            out->descriptorCount = uint16_t(i + 1);
        }
    }
    SafeArrayDestroy(kept);
    if (FAILED(hr)) wmiFreeContainerDescriptors(*out);
    return trace.result(hr);
}

int32_t wmiPrepareTableSpaceClause(const wmiTableSpaceDescriptor& d, const char* name, std::string& clause,
                                   struct sqlca& ca) {
    wmiTrace trace(kTraceClause);
    clause.clear();
    if (d.type == 'S') clause = " MANAGED BY SYSTEM";
    else if (d.type == 'D') clause = " MANAGED BY DATABASE";
    else return trace.result(invalidField(ca, name, "sqltstyp"));
    for (uint16_t i = 0; i < d.descriptorCount; ++i)
        if (const std::string field = usingList(d.descriptors[i], d.type, clause); !field.empty())
            return trace.result(invalidField(ca, name, field));
    if (d.extentSize != -1) {
        if (d.extentSize < 2 || d.extentSize > 256) return trace.result(invalidField(ca, name, "sqlextnt"));
        clause += " EXTENTSIZE " + std::to_string(d.extentSize);
    }
    if (d.prefetchSize != -1) {
        if (d.prefetchSize < 0 || d.prefetchSize > 32767) return trace.result(invalidField(ca, name, "sqlprftc"));
        clause += " PREFETCHSIZE " + std::to_string(d.prefetchSize);
    }
    // Negative: not given. Exactly 0.0 is refused.
    if (d.overhead == 0.0) return trace.result(invalidField(ca, name, "sqlpovhd"));
    if (d.overhead > 0) clause += " OVERHEAD " + wmiSqlReal(d.overhead);
    if (d.transferRate == 0.0) return trace.result(invalidField(ca, name, "sqltrfrt"));
    if (d.transferRate > 0) clause += " TRANSFERRATE " + wmiSqlReal(d.transferRate);
    trace.data(100, clause.size(), clause.data());
    return trace.result(int32_t(0));
}

HRESULT wmiMakeEngineTableSpaceDescriptor(const wmiTableSpaceDescriptor& d, sqletsdesc** out) {
    wmiTrace trace(kTraceEngineRecord);
    *out = nullptr;
    size_t total = 0;
    for (uint16_t i = 0; i < d.descriptorCount; ++i) total += d.descriptors[i].containerCount;
    // The record counts its containers in 16 signed bits.
    if (total > 0x7FFF) return trace.result(WBEM_E_INVALID_PARAMETER);
    auto* record = static_cast<sqletsdesc*>(CoTaskMemAlloc(SQLE_TSDESC_BYTES(total)));
    if (!record) return trace.result(E_OUTOFMEMORY);
    std::memset(record, 0, SQLE_TSDESC_BYTES(0));
    std::memcpy(record->sqltsdid, SQLE_TSDESC_EYECATCHER, sizeof record->sqltsdid);
    record->sqlextnt = d.extentSize;
    record->sqlprftc = d.prefetchSize;
    record->sqlpovhd = d.overhead;
    record->sqltrfrt = d.transferRate;
    record->sqltstyp = d.type;
    record->sqltsccnt = int16_t(total);
    // Behind the head, descriptor after descriptor, in order.
    auto* next = reinterpret_cast<unsigned char*>(record) + SQLE_TSDESC_BYTES(0);
    for (uint16_t i = 0; i < d.descriptorCount; ++i) {
        const size_t bytes = sizeof(sqletscdesc) * d.descriptors[i].containerCount;
        if (bytes) std::memcpy(next, d.descriptors[i].containers, bytes);
        next += bytes;
    }
    *out = record;
    return trace.result(S_OK);
}

HRESULT wmiProcessTableSpaceDescriptor(IWbemClassObject* object, sqletsdesc** out, struct sqlca& ca,
                                       wmiErrorRecord& err) {
    wmiTrace trace(kTraceProcess);
    *out = nullptr;
    wmiTableSpaceDescriptor descriptor;
    HRESULT hr = wmiProcessTableSpaceDescriptorObject(object, &descriptor, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    hr = wmiMakeEngineTableSpaceDescriptor(descriptor, out);
    wmiFreeContainerDescriptors(descriptor);
    return trace.result(hr);
}
