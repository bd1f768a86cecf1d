// Safe arrays of one dimension. The descriptor lives in a task-allocator
// block after a word that marks it live and the element type; the elements
// in a block of their own. Destroying spoils the mark, so that a second
// destroy or a use after it stops the process (under the address sanitizer
// the read of the freed block is itself reported).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "varianttypes.h"
#include "wbemdefs.h"

namespace {

constexpr uint32_t kLive = 0x53414152u;
constexpr uint32_t kDestroyed = 0x44454144u;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080, FADF_BSTR = 0x0100, FADF_UNKNOWN = 0x0200;
constexpr ULONG kMaxElements = 0x10000000u;

struct Block {
    uint32_t mark;
    VARTYPE vt;
    SAFEARRAY array;
};

Block* blockOf(SAFEARRAY* a) {
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(a) - offsetof(Block, array));
}

Block* live(const char* call, SAFEARRAY* a) {
    Block* b = blockOf(a);
    if (b->mark != kLive) {
        std::fprintf(stderr, "%s: %p is not a live array (destroyed, or never created)\n", call,
                     static_cast<void*>(a));
        std::abort();
    }
    return b;
}

ULONG elementSize(VARTYPE vt) {
    switch (vt) {
        case VT_UI1: return 1;
        case VT_I2: case VT_BOOL: return 2;
        case VT_I4: case VT_R4: return 4;
        case VT_R8: return 8;
        default: return sizeof(void*);  // VT_BSTR, VT_UNKNOWN
    }
}

// The element's address for an index, or null outside the bounds.
void* elementAt(SAFEARRAY* a, LONG index) {
    long long offset = (long long)index - a->rgsabound[0].lLbound;
    if (offset < 0 || offset >= (long long)a->rgsabound[0].cElements) return nullptr;
    return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

void freeElements(Block* b) {
    SAFEARRAY& a = b->array;
    for (ULONG i = 0; i < a.rgsabound[0].cElements; ++i) {
        void* at = static_cast<char*>(a.pvData) + std::size_t(i) * a.cbElements;
        if (b->vt == VT_BSTR) {
            SysFreeString(*static_cast<BSTR*>(at));
            *static_cast<BSTR*>(at) = nullptr;
        } else if (b->vt == VT_UNKNOWN) {
            IUnknown*& object = *static_cast<IUnknown**>(at);
            if (object != nullptr) object->Release();
            object = nullptr;
        }
    }
}

}  // namespace

extern "C" {

KVT_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    if (!kvt::wbem::arrayElementType(vt) || elements > kMaxElements) return nullptr;
    auto* b = static_cast<Block*>(CoTaskMemAlloc(sizeof(Block)));
    if (b == nullptr) return nullptr;
    ULONG size = elementSize(vt);
    void* data = nullptr;
    if (elements > 0) {
        data = CoTaskMemAlloc(std::size_t(elements) * size);
        if (data == nullptr) {
            CoTaskMemFree(b);
            return nullptr;
        }
        std::memset(data, 0, std::size_t(elements) * size);
    }
    b->mark = kLive;
    b->vt = vt;
    b->array = SAFEARRAY{};
    b->array.cDims = 1;
    b->array.fFeatures = USHORT(FADF_HAVEVARTYPE | (vt == VT_BSTR ? FADF_BSTR : vt == VT_UNKNOWN ? FADF_UNKNOWN : 0));
    b->array.cbElements = size;
    b->array.pvData = data;
    b->array.rgsabound[0] = {elements, lowerBound};
    return &b->array;
}

KVT_EXPORT SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    if (dims != 1 || bounds == nullptr) return nullptr;
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

KVT_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) return S_OK;
    Block* b = live("SafeArrayDestroy", array);
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    freeElements(b);
    CoTaskMemFree(array->pvData);
    b->mark = kDestroyed;
    CoTaskMemFree(b);
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    if (array == nullptr) return S_OK;
    Block* b = live("SafeArrayCopy", array);
    SAFEARRAY* out = SafeArrayCreateVector(b->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    if (out == nullptr) return E_OUTOFMEMORY;
    const ULONG n = array->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        const std::size_t offset = std::size_t(i) * array->cbElements;
        const void* from = static_cast<char*>(array->pvData) + offset;
        void* to = static_cast<char*>(out->pvData) + offset;
        if (b->vt == VT_BSTR) {
            BSTR s = *static_cast<const BSTR*>(from);
            if (s != nullptr && (*static_cast<BSTR*>(to) = SysAllocStringLen(s, SysStringLen(s))) == nullptr) {
                SafeArrayDestroy(out);
                return E_OUTOFMEMORY;
            }
        } else if (b->vt == VT_UNKNOWN) {
            IUnknown* object = *static_cast<IUnknown* const*>(from);
            if (object != nullptr) object->AddRef();
            *static_cast<IUnknown**>(to) = object;
        } else {
            std::memcpy(to, from, array->cbElements);
        }
    }
    *copy = out;
    return S_OK;
}

KVT_EXPORT UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : live("SafeArrayGetDim", array)->array.cDims; }

KVT_EXPORT UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array == nullptr ? 0 : live("SafeArrayGetElemsize", array)->array.cbElements;
}

KVT_EXPORT HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (array == nullptr || vt == nullptr) return E_INVALIDARG;
    *vt = live("SafeArrayGetVartype", array)->vt;
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    live("SafeArrayGetLBound", array);
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    live("SafeArrayGetUBound", array);
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = LONG((long long)array->rgsabound[0].lLbound + array->rgsabound[0].cElements - 1);
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* element) {
    if (array == nullptr || index == nullptr || element == nullptr) return E_INVALIDARG;
    Block* b = live("SafeArrayGetElement", array);
    void* at = elementAt(array, *index);
    if (at == nullptr) return DISP_E_BADINDEX;
    if (b->vt == VT_BSTR) {
        BSTR s = *static_cast<BSTR*>(at);
        BSTR copy = nullptr;
        if (s != nullptr && (copy = SysAllocStringLen(s, SysStringLen(s))) == nullptr) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(element) = copy;
    } else if (b->vt == VT_UNKNOWN) {
        IUnknown* object = *static_cast<IUnknown**>(at);
        if (object != nullptr) object->AddRef();
        *static_cast<IUnknown**>(element) = object;
    } else {
        std::memcpy(element, at, array->cbElements);
    }
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* element) {
    if (array == nullptr || index == nullptr) return E_INVALIDARG;
    Block* b = live("SafeArrayPutElement", array);
    void* at = elementAt(array, *index);
    if (at == nullptr) return DISP_E_BADINDEX;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (b->vt == VT_BSTR) {
        BSTR s = static_cast<BSTR>(element);
        BSTR copy = nullptr;
        if (s != nullptr && (copy = SysAllocStringLen(s, SysStringLen(s))) == nullptr) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(at));
        *static_cast<BSTR*>(at) = copy;
    } else if (b->vt == VT_UNKNOWN) {
        auto* object = static_cast<IUnknown*>(element);
        if (object != nullptr) object->AddRef();
        IUnknown*& slot = *static_cast<IUnknown**>(at);
        if (slot != nullptr) slot->Release();
        slot = object;
    } else {
        if (element == nullptr) return E_INVALIDARG;
        std::memcpy(at, element, array->cbElements);
    }
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) return E_INVALIDARG;
    live("SafeArrayAccessData", array);
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

KVT_EXPORT HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    live("SafeArrayUnaccessData", array);
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

}  // extern "C"
