// The reference count every object of the stand-in keeps, and the helpers
// its interfaces share.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "oleauto.h"

namespace kvt::wbem {

// An atomic count that starts at 1 for the creator; the object deletes
// itself when Release brings it to 0.
class RefCount {
public:
    ULONG add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The new count; 0 means the caller deletes the object.
    ULONG drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<ULONG> count_{1};
};

#define KVT_WBEM_REFCOUNTED(Self)                       \
    ULONG AddRef() override { return refs_.add(); }     \
    ULONG Release() override {                          \
        ULONG left = refs_.drop();                      \
        if (left == 0) delete this;                     \
        return left;                                    \
    }                                                   \
    RefCount refs_

// QueryInterface of an object with one interface besides IUnknown.
template <class Interface>
HRESULT queryInterface(Interface* self, REFIID iid, const IID& own, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, own)) return E_NOINTERFACE;
    self->AddRef();
    *object = self;
    return S_OK;
}

// A name of a property, method or named value as a view; false for a null
// name or one longer than WBEM_MAX_NAME.
bool nameView(LPCWSTR name, std::u16string_view& view);
// Names compared as the management service does: without regard to case.
bool sameName(std::u16string_view a, std::u16string_view b);
// A safe array of BSTR, lower bound 0, holding the names (GetNames).
HRESULT namesArray(const std::vector<std::u16string>& names, SAFEARRAY** array);

}  // namespace kvt::wbem
