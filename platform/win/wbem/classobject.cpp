// IWbemClassObject over a class definition: the values in schema order as
// stored variants, the system properties __CLASS and __RELPATH computed, an
// enumeration cursor, and the method signatures.
#include "classobject.h"

#include <new>
#include <string>
#include <vector>

#include "comobject.h"
#include "varianttypes.h"

namespace kvt::wbem {

namespace {

constexpr int kSystemProperties = 2;  // __CLASS, __RELPATH: positions 0 and 1 of an enumeration
const char16_t* const kSystemNames[kSystemProperties] = {u"__CLASS", u"__RELPATH"};
constexpr LONG kOriginFlags = 0x30;

class ClassObject final : public IWbemClassObject {
public:
    ClassObject(std::shared_ptr<const ClassDef> definition, bool instance)
        : def_(std::move(definition)), instance_(instance), values_(def_->properties.size()) {
        for (VARIANT& v : values_) {
            VariantInit(&v);
            v.vt = VT_NULL;
        }
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return queryInterface(static_cast<IWbemClassObject*>(this), iid, IID_IWbemClassObject, object);
    }
    KVT_WBEM_REFCOUNTED(ClassObject);

    HRESULT GetQualifierSet(IWbemQualifierSet**) override { return WBEM_E_NOT_SUPPORTED; }

    HRESULT Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor) override {
        std::u16string_view view;
        if (!nameView(name, view)) return WBEM_E_INVALID_PARAMETER;
        for (int s = 0; s < kSystemProperties; ++s)
            if (sameName(view, kSystemNames[s])) return system(s, value, type, flavor);
        int i = def_->find(view);
        if (i < 0) return WBEM_E_NOT_FOUND;
        return property(i, value, type, flavor);
    }

    HRESULT Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE) override {
        std::u16string_view view;
        if (!nameView(name, view) || flags != 0) return WBEM_E_INVALID_PARAMETER;
        int i = def_->find(view);
        if (i < 0) return view.substr(0, 2) == u"__" ? WBEM_E_INVALID_PARAMETER : WBEM_E_NOT_FOUND;
        VARIANT stored;
        if (HRESULT hr = storedValue(def_->properties[std::size_t(i)], value, stored); FAILED(hr)) return hr;
        VariantClear(&values_[std::size_t(i)]);
        values_[std::size_t(i)] = stored;
        return WBEM_S_NO_ERROR;
    }

    HRESULT Delete(LPCWSTR name) override {
        std::u16string_view view;
        if (!nameView(name, view)) return WBEM_E_INVALID_PARAMETER;
        int i = def_->find(view);
        if (i < 0) return WBEM_E_NOT_FOUND;
        VariantClear(&values_[std::size_t(i)]);
        values_[std::size_t(i)].vt = VT_NULL;
        return WBEM_S_NO_ERROR;
    }

    HRESULT GetNames(LPCWSTR qualifier, LONG flags, VARIANT* qualifierValue, SAFEARRAY** names) override {
        if (names == nullptr || qualifier != nullptr || qualifierValue != nullptr || !validFlags(flags))
            return WBEM_E_INVALID_PARAMETER;
        std::vector<std::u16string> shown;
        for (int at = 0; at < kSystemProperties + int(values_.size()); ++at)
            if (selected(at, flags)) shown.push_back(nameAt(at));
        return namesArray(shown, names);
    }

    HRESULT BeginEnumeration(LONG flags) override {
        if (!validFlags(flags)) return WBEM_E_INVALID_PARAMETER;
        cursor_ = 0;
        enumFlags_ = flags;
        return WBEM_S_NO_ERROR;
    }

    HRESULT Next(LONG, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) override {
        if (cursor_ < 0) return WBEM_E_UNEXPECTED;
        const int end = kSystemProperties + int(values_.size());
        while (cursor_ < end && !selected(cursor_, enumFlags_)) ++cursor_;
        if (cursor_ >= end) return WBEM_S_NO_MORE_DATA;
        const int at = cursor_;
        BSTR shownName = nullptr;
        if (name != nullptr && (shownName = SysAllocString(nameAt(at).c_str())) == nullptr) return WBEM_E_OUT_OF_MEMORY;
        HRESULT hr = at < kSystemProperties ? system(at, value, type, flavor)
                                            : property(at - kSystemProperties, value, type, flavor);
        if (FAILED(hr)) {
            SysFreeString(shownName);
            return hr;
        }
        if (name != nullptr) *name = shownName;
        ++cursor_;
        return WBEM_S_NO_ERROR;
    }

    HRESULT EndEnumeration() override {
        cursor_ = -1;
        return WBEM_S_NO_ERROR;
    }

    HRESULT GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return WBEM_E_NOT_SUPPORTED; }

    HRESULT Clone(IWbemClassObject** copy) override {
        if (copy == nullptr) return WBEM_E_INVALID_PARAMETER;
        auto* c = new (std::nothrow) ClassObject(def_, instance_);
        if (c == nullptr) return WBEM_E_OUT_OF_MEMORY;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (FAILED(VariantCopy(&c->values_[i], &values_[i]))) {
                c->Release();
                return WBEM_E_OUT_OF_MEMORY;
            }
        }
        *copy = c;
        return WBEM_S_NO_ERROR;
    }

    HRESULT GetObjectText(LONG, BSTR* text) override {
        if (text == nullptr) return WBEM_E_INVALID_PARAMETER;
        std::u16string t = instance_ ? instanceText() : classText();
        *text = SysAllocStringLen(t.data(), UINT(t.size()));
        return *text ? WBEM_S_NO_ERROR : WBEM_E_OUT_OF_MEMORY;
    }

    HRESULT SpawnDerivedClass(LONG, IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }

    HRESULT SpawnInstance(LONG flags, IWbemClassObject** instance) override {
        if (instance == nullptr || flags != 0) return WBEM_E_INVALID_PARAMETER;
        if (instance_) return WBEM_E_INVALID_OPERATION;
        IWbemClassObject* spawned = newClassObject(def_, true);
        if (spawned == nullptr) return WBEM_E_OUT_OF_MEMORY;
        *instance = spawned;
        return WBEM_S_NO_ERROR;
    }

    HRESULT CompareTo(LONG, IWbemClassObject*) override { return WBEM_E_NOT_SUPPORTED; }

    HRESULT GetPropertyOrigin(LPCWSTR name, BSTR* className) override {
        std::u16string_view view;
        if (!nameView(name, view) || className == nullptr) return WBEM_E_INVALID_PARAMETER;
        int i = def_->find(view);
        if (i < 0) return WBEM_E_NOT_FOUND;
        *className = SysAllocString(def_->properties[std::size_t(i)].origin->name.c_str());
        return *className ? WBEM_S_NO_ERROR : WBEM_E_OUT_OF_MEMORY;
    }

    HRESULT InheritsFrom(LPCWSTR ancestor) override {
        std::u16string_view view;
        if (!nameView(ancestor, view)) return WBEM_E_INVALID_PARAMETER;
        return def_->inheritsFrom(view) ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

    HRESULT GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** in, IWbemClassObject** out) override {
        std::u16string_view view;
        if (!nameView(name, view) || flags != 0) return WBEM_E_INVALID_PARAMETER;
        const MethodDef* m = def_->method(view);
        if (m == nullptr) return WBEM_E_NOT_FOUND;
        IWbemClassObject* inObject = m->in ? newClassObject(m->in, false) : nullptr;
        IWbemClassObject* outObject = m->out ? newClassObject(m->out, false) : nullptr;
        if ((m->in && !inObject) || (m->out && !outObject)) {
            if (inObject) inObject->Release();
            if (outObject) outObject->Release();
            return WBEM_E_OUT_OF_MEMORY;
        }
        hand(in, inObject);
        hand(out, outObject);
        return WBEM_S_NO_ERROR;
    }

    HRESULT PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT DeleteMethod(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT BeginMethodEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT EndMethodEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT GetMethodOrigin(LPCWSTR, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }

private:
    ~ClassObject() {
        for (VARIANT& v : values_) VariantClear(&v);
    }

    static void hand(IWbemClassObject** to, IWbemClassObject* object) {
        if (to != nullptr) *to = object;
        else if (object != nullptr) object->Release();
    }

    static bool validFlags(LONG flags) {
        if (flags & ~(kOriginFlags | WBEM_FLAG_NONSYSTEM_ONLY)) return false;
        return !((flags & kOriginFlags) == WBEM_FLAG_SYSTEM_ONLY && (flags & WBEM_FLAG_NONSYSTEM_ONLY));
    }

    // Whether enumeration position at (system properties first) is selected by flags.
    bool selected(int at, LONG flags) const {
        const bool isSystem = at < kSystemProperties;
        if (isSystem) return (flags & WBEM_FLAG_NONSYSTEM_ONLY) == 0 && (flags & kOriginFlags) != WBEM_FLAG_LOCAL_ONLY &&
                             (flags & kOriginFlags) != WBEM_FLAG_PROPAGATED_ONLY;
        const bool local = def_->properties[std::size_t(at - kSystemProperties)].origin == def_.get();
        switch (flags & kOriginFlags) {
            case WBEM_FLAG_LOCAL_ONLY: return local;
            case WBEM_FLAG_PROPAGATED_ONLY: return !local;
            case WBEM_FLAG_SYSTEM_ONLY: return false;
            default: return true;
        }
    }

    std::u16string nameAt(int at) const {
        return at < kSystemProperties ? std::u16string(kSystemNames[at])
                                      : def_->properties[std::size_t(at - kSystemProperties)].name;
    }

    HRESULT property(int i, VARIANT* value, CIMTYPE* type, LONG* flavor) {
        const PropertyDef& p = def_->properties[std::size_t(i)];
        if (value != nullptr) {
            VariantInit(value);
            if (FAILED(VariantCopy(value, &values_[std::size_t(i)]))) return WBEM_E_OUT_OF_MEMORY;
        }
        if (type != nullptr) *type = p.type;
        if (flavor != nullptr) *flavor = p.origin == def_.get() ? WBEM_FLAVOR_ORIGIN_LOCAL : WBEM_FLAVOR_ORIGIN_PROPAGATED;
        return WBEM_S_NO_ERROR;
    }

    HRESULT system(int s, VARIANT* value, CIMTYPE* type, LONG* flavor) {
        if (value != nullptr) {
            VariantInit(value);
            std::u16string text;
            bool known = true;
            if (s == 0) text = def_->name;
            else known = relativePath(text);
            if (known) {
                value->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
                if (value->bstrVal == nullptr) return WBEM_E_OUT_OF_MEMORY;
                value->vt = VT_BSTR;
            } else {
                value->vt = VT_NULL;
            }
        }
        if (type != nullptr) *type = CIM_STRING;
        if (flavor != nullptr) *flavor = WBEM_FLAVOR_ORIGIN_SYSTEM;
        return WBEM_S_NO_ERROR;
    }

    // Class.Key="value",Other=3 for an instance whose keys are all set;
    // Class=@ for one of a class without keys; the class name for a class.
    bool relativePath(std::u16string& path) const {
        path = def_->name;
        if (!instance_) return true;
        bool anyKey = false;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const PropertyDef& p = def_->properties[i];
            if (!p.key) continue;
            if (values_[i].vt == VT_NULL) return false;
            path += anyKey ? u"," : u".";
            path += p.name + u"=" + valueText(values_[i], p.type);
            anyKey = true;
        }
        if (!anyKey) path += u"=@";
        return true;
    }

    std::u16string instanceText() const {
        // An embedded object shows its own text, to a bounded depth (an
        // object may hold itself).
        thread_local int depth = 0;
        if (depth > 16) return u"instance of " + def_->name + u" { ... };\n";
        ++depth;
        std::u16string text = u"instance of " + def_->name + u"\n{\n";
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (values_[i].vt == VT_NULL) continue;
            text += u"\t" + def_->properties[i].name + u" = " + valueText(values_[i], def_->properties[i].type) + u";\n";
        }
        --depth;
        return text + u"};\n";
    }

    std::u16string classText() const {
        std::u16string text = u"class " + def_->name;
        if (def_->base) text += u" : " + def_->base->name;
        text += u"\n{\n";
        for (const PropertyDef& p : def_->properties) {
            if (p.origin != def_.get()) continue;
            text += u"\t" + std::u16string(p.key ? u"[key] " : u"") + cimTypeName(p) + u" " + p.name +
                    std::u16string((p.type & CIM_FLAG_ARRAY) ? u"[]" : u"") + u";\n";
        }
        return text + u"};\n";
    }

    std::shared_ptr<const ClassDef> def_;
    bool instance_;
    std::vector<VARIANT> values_;
    int cursor_ = -1;
    LONG enumFlags_ = 0;
};

}  // namespace

IWbemClassObject* newClassObject(std::shared_ptr<const ClassDef> definition, bool instance) {
    return new (std::nothrow) ClassObject(std::move(definition), instance);
}

}  // namespace kvt::wbem
