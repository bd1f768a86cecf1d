#include "namearray.h"

#include "oleauto.h"
#include "wmimodule.h"

int32_t wmiMakeNameArray(const std::vector<std::string>& names, void** array) {
    *array = nullptr;
    SAFEARRAY* made = SafeArrayCreateVector(VT_BSTR, 0, ULONG(names.size()));
    if (!made) return E_OUTOFMEMORY;
    for (LONG i = 0; i < LONG(names.size()); ++i) {
        // A catalog name is at most 128 bytes: 258 UTF-16 units hold it.
        OLECHAR wide[259] = {};
        const std::string& name = names[size_t(i)];
        (void)MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 258);
        BSTR text = SysAllocString(wide);
        HRESULT hr = text ? SafeArrayPutElement(made, &i, text) : E_OUTOFMEMORY;
        SysFreeString(text);
        if (FAILED(hr)) {
            SafeArrayDestroy(made);
            return hr;
        }
    }
    *array = made;
    return S_OK;
}

void wmiDestroyNameArray(void* array) {
    if (array) SafeArrayDestroy(static_cast<SAFEARRAY*>(array));
}
