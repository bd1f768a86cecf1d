// The schema reader's properties (see mofschemacheck.h).
#include "mofschemacheck.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "wbemcli.h"

MofSchemaCheck checkMofSchemaInput(const std::uint8_t* data, std::size_t size) {
    MofSchemaCheck check;
    // A copy of exactly the input's bytes, so that a read past the text is
    // a read past the block (reported under the address sanitizer).
    std::vector<char> text(data, data + size);
    kvt::wbem::Namespace* ns = nullptr;
    kvt::wbem::SchemaError error;
    HRESULT hr = kvtWbemOpenNamespace(text.data(), text.size(), &ns, &error);
    if (FAILED(hr)) {
        const long lines = 1 + std::count(text.begin(), text.end(), '\n');
        if (ns != nullptr) check.failure = "a refused text left a namespace";
        else if (hr != WBEM_E_INVALID_PARAMETER) check.failure = "a refusal other than WBEM_E_INVALID_PARAMETER";
        else if (error.line < 1 || error.line > lines || error.column < 1) check.failure = "a refusal outside the text";
        else if (error.message.empty()) check.failure = "a refusal without a reason";
        return check;
    }
    check.loaded = true;
    // Every class of the registration and the system classes hands out a
    // class object whose properties all read back as unset.
    std::vector<std::u16string> names = ns->ClassNames();
    names.insert(names.end(), {u"__ExtendedStatus", u"__PARAMETERS"});
    for (std::u16string& name : names) {
        IWbemClassObject* c = nullptr;
        if (FAILED(ns->GetObject(name.data(), 0, nullptr, &c, nullptr)) || c == nullptr) {
            check.failure = "a class of the schema is missing";
            break;
        }
        IWbemClassObject* instance = nullptr;
        if (FAILED(c->SpawnInstance(0, &instance))) check.failure = "a class that spawns no instance";
        else {
            instance->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY);
            BSTR property = nullptr;
            VARIANT value;
            CIMTYPE type = 0;
            while (instance->Next(0, &property, &value, &type, nullptr) == WBEM_S_NO_ERROR) {
                if (value.vt != VT_NULL) check.failure = "a new instance with a value set";
                if ((type & ~CIM_FLAG_ARRAY) == 0) check.failure = "a property without a type";
                SysFreeString(property);
                VariantClear(&value);
            }
            instance->Release();
        }
        c->Release();
    }
    ns->Release();
    return check;
}
