// The output parameters of an execute-method call.
#include "methodoutput.h"

#include <string_view>

#include "oleauto.h"

using kvt::wbem::Variant;

HRESULT wmiMethodOutput::open(IWbemServices* ns, const OLECHAR* className, const OLECHAR* method,
                              IWbemContext* context, const mgmtprov::wmiTrace& trace, uint32_t firstPoint) {
    BSTR name = SysAllocString(className);
    HRESULT hr = name ? ns->GetObject(name, 0, context, class_.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (FAILED(hr)) {
        trace.error(firstPoint, hr);
        return hr;
    }
    if (FAILED(hr = class_->GetMethod(method, 0, nullptr, signature_.out()))) {
        trace.error(firstPoint + 10, hr);
        return hr;
    }
    if (!signature_) return WBEM_E_FAILED;
    if (FAILED(hr = signature_->SpawnInstance(0, output_.out()))) trace.error(firstPoint + 20, hr);
    return hr;
}

HRESULT wmiMethodOutput::deliver(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink,
                                 wmiErrorRecord* err, const mgmtprov::wmiTrace& trace) {
    IWbemClassObject* status = nullptr;
    HRESULT hr = wmiCreateExtendedStatus(ns, context, &status, err);
    if (FAILED(hr)) return hr;
    Variant value;
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = status;  // the variant owns the reference now
    if (FAILED(hr = output_->Put(u"ReturnValue", 0, &value, 0))) {
        trace.error(98, hr);
        trace.error(99, std::u16string_view(u"ReturnValue"));
        return hr;
    }
    IWbemClassObject* objects[] = {output_.get()};
    return sink->Indicate(1, objects);
}

int wmiMatchMethod(const OLECHAR* method, const char16_t* const* names, int count) {
    if (!method) return -1;
    const std::u16string_view given(method);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (int i = 0; i < count; ++i) {
        const std::u16string_view name(names[i]);
        if (name.size() != given.size()) continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k) same = lower(name[k]) == lower(given[k]);
        if (same) return i;
    }
    return -1;
}
