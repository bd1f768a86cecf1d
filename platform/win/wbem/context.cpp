// IWbemContext: named values in the order they were first set.
#include <new>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "comobject.h"
#include "varianttypes.h"
#include "wbemcli.h"

namespace kvt::wbem {

namespace {

struct NamedValue {
    std::u16string name;
    VARIANT value;
};

class Context final : public IWbemContext {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return queryInterface(static_cast<IWbemContext*>(this), iid, IID_IWbemContext, object);
    }
    KVT_WBEM_REFCOUNTED(Context);

    HRESULT Clone(IWbemContext** copy) override {
        if (copy == nullptr) return WBEM_E_INVALID_PARAMETER;
        auto* c = new (std::nothrow) Context;
        if (c == nullptr) return WBEM_E_OUT_OF_MEMORY;
        for (const NamedValue& v : values_) {
            NamedValue& added = c->values_.emplace_back(NamedValue{v.name, {}});
            VariantInit(&added.value);
            if (FAILED(VariantCopy(&added.value, &v.value))) {
                c->Release();
                return WBEM_E_OUT_OF_MEMORY;
            }
        }
        *copy = c;
        return WBEM_S_NO_ERROR;
    }

    HRESULT GetNames(LONG, SAFEARRAY** names) override {
        if (names == nullptr) return WBEM_E_INVALID_PARAMETER;
        std::vector<std::u16string> list;
        for (const NamedValue& v : values_) list.push_back(v.name);
        return namesArray(list, names);
    }

    HRESULT BeginEnumeration(LONG flags) override {
        if (flags != 0) return WBEM_E_INVALID_PARAMETER;
        cursor_ = 0;
        return WBEM_S_NO_ERROR;
    }

    HRESULT Next(LONG, BSTR* name, VARIANT* value) override {
        if (cursor_ < 0) return WBEM_E_UNEXPECTED;
        if (std::size_t(cursor_) >= values_.size()) return WBEM_S_NO_MORE_DATA;
        const NamedValue& v = values_[std::size_t(cursor_)];
        BSTR shownName = nullptr;
        if (name != nullptr && (shownName = SysAllocStringLen(v.name.data(), UINT(v.name.size()))) == nullptr)
            return WBEM_E_OUT_OF_MEMORY;
        if (value != nullptr) {
            VariantInit(value);
            if (FAILED(VariantCopy(value, &v.value))) {
                SysFreeString(shownName);
                return WBEM_E_OUT_OF_MEMORY;
            }
        }
        if (name != nullptr) *name = shownName;
        ++cursor_;
        return WBEM_S_NO_ERROR;
    }

    HRESULT EndEnumeration() override {
        cursor_ = -1;
        return WBEM_S_NO_ERROR;
    }

    HRESULT SetValue(LPCWSTR name, LONG flags, VARIANT* value) override {
        std::u16string_view view;
        if (!nameView(name, view) || flags != 0 || value == nullptr) return WBEM_E_INVALID_PARAMETER;
        if (!variantType(value->vt)) return DISP_E_BADVARTYPE;
        VARIANT copy;
        VariantInit(&copy);
        if (FAILED(VariantCopy(&copy, value))) return WBEM_E_OUT_OF_MEMORY;
        if (NamedValue* existing = find(view)) {
            // A value set again keeps its place in the order.
            VariantClear(&existing->value);
            existing->value = copy;
        } else {
            values_.push_back(NamedValue{std::u16string(view), copy});
        }
        return WBEM_S_NO_ERROR;
    }

    HRESULT GetValue(LPCWSTR name, LONG, VARIANT* value) override {
        std::u16string_view view;
        if (!nameView(name, view) || value == nullptr) return WBEM_E_INVALID_PARAMETER;
        NamedValue* v = find(view);
        if (v == nullptr) return WBEM_E_NOT_FOUND;
        VariantInit(value);
        return FAILED(VariantCopy(value, &v->value)) ? WBEM_E_OUT_OF_MEMORY : WBEM_S_NO_ERROR;
    }

    HRESULT DeleteValue(LPCWSTR name, LONG) override {
        std::u16string_view view;
        if (!nameView(name, view)) return WBEM_E_INVALID_PARAMETER;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (!sameName(values_[i].name, view)) continue;
            VariantClear(&values_[i].value);
            values_.erase(values_.begin() + long(i));
            // An enumeration in progress goes on with the value after it.
            if (cursor_ > int(i)) --cursor_;
            return WBEM_S_NO_ERROR;
        }
        return WBEM_E_NOT_FOUND;
    }

    HRESULT DeleteAll() override {
        for (NamedValue& v : values_) VariantClear(&v.value);
        values_.clear();
        if (cursor_ > 0) cursor_ = 0;
        return WBEM_S_NO_ERROR;
    }

private:
    ~Context() { DeleteAll(); }

    NamedValue* find(std::u16string_view name) {
        for (NamedValue& v : values_)
            if (sameName(v.name, name)) return &v;
        return nullptr;
    }

    std::vector<NamedValue> values_;
    int cursor_ = -1;
};

}  // namespace

}  // namespace kvt::wbem

extern "C" KVT_EXPORT HRESULT kvtWbemCreateContext(IWbemContext** context) {
    if (context == nullptr) return E_POINTER;
    *context = new (std::nothrow) kvt::wbem::Context;
    return *context ? S_OK : E_OUTOFMEMORY;
}
