// The __ExtendedStatus of a call's error record and the call's final status.
#include <cstring>

#include "oleauto.h"
#include "sqlomsg.h"
#include "winbase32.h"
#include "wmiErrorRecord.h"
#include "wmitrace.h"

using mgmtprov::wmiTrace;

namespace {

constexpr uint32_t kTraceCreateStatus = 0x1BC000DB;
constexpr uint32_t kTraceReturnStatus = 0x1BC000DC;
constexpr DWORD kDescriptionUnits = 2050;

// Puts a value; the variant's string is the caller's and stays so.
HRESULT putValue(IWbemClassObject* status, const char16_t* name, VARIANT& value) {
    return status->Put(name, 0, &value, 0);
}

// Puts one of the record's strings, which storing consumes.
HRESULT putRecordString(IWbemClassObject* status, const char16_t* name, BSTR& text) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text;
    text = nullptr;
    const HRESULT hr = putValue(status, name, value);
    VariantClear(&value);
    return hr;
}

HRESULT putText(IWbemClassObject* status, const char16_t* name, const char16_t* text) {
    BSTR copy = SysAllocString(text);
    if (!copy) return WBEM_E_OUT_OF_MEMORY;
    return putRecordString(status, name, copy);
}

// The description of the record's kind into text (kDescriptionUnits);
// false when there is none.
bool describe(wmiErrorRecord& err, char16_t* text) {
    switch (err.kind) {
    case wmiSystemError:
        return FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, wmiSystemCode(err),
                              LANG_USER_DEFAULT, text, kDescriptionUnits, nullptr) > 0;
    case wmiEngineError:
    case wmiCommandError: {
        const char* catalogue = err.kind == wmiEngineError ? "kvtsql.mo" : "kvtclp.mo";
        if (sqlaintp_api(err.text, kErrorTextRoom, 0, catalogue, &err.sqlca) < 1) return false;
        break;
    }
    default:
        break;
    }
    err.text[kErrorTextBytes - 1] = 0;
    return MultiByteToWideChar(CP_ACP, 0, err.text, -1, text, int(kDescriptionUnits)) > 0;
}

HRESULT fill(IWbemClassObject* status, wmiErrorRecord& err, const wmiTrace& trace) {
    HRESULT hr;
    if (err.operation && FAILED(hr = putRecordString(status, u"Operation", err.operation))) {
        trace.error(30, hr);
        return hr;
    }
    if (err.parameterInfo && FAILED(hr = putRecordString(status, u"ParameterInfo", err.parameterInfo))) {
        trace.error(40, hr);
        return hr;
    }
    char16_t description[kDescriptionUnits];
    if (describe(err, description) && FAILED(hr = putText(status, u"Description", description))) {
        trace.error(50, hr);
        return hr;
    }
    if (FAILED(hr = putText(status, u"ProviderName", u"KVT WMI"))) {
        trace.error(60, hr);
        return hr;
    }
    VARIANT code;
    VariantInit(&code);
    V_VT(&code) = VT_I4;
    V_I4(&code) = err.kind == wmiSystemError ? LONG(wmiSystemCode(err)) : err.sqlca.sqlcode;
    if (FAILED(hr = putValue(status, u"StatusCode", code))) trace.error(70, hr);
    return hr;
}

}  // namespace

HRESULT wmiCreateExtendedStatus(IWbemServices* ns, IWbemContext* context, IWbemClassObject** status,
                                wmiErrorRecord* err) {
    wmiTrace trace(kTraceCreateStatus);
    if (!ns || !status || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    *status = nullptr;
    BSTR className = SysAllocString(u"__ExtendedStatus");
    IWbemClassObject* statusClass = nullptr;
    HRESULT hr = className ? ns->GetObject(className, 0, context, &statusClass, nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(className);
    if (FAILED(hr)) {
        trace.error(10, hr);
        return trace.result(hr);
    }
    IWbemClassObject* instance = nullptr;
    hr = statusClass->SpawnInstance(0, &instance);
    statusClass->Release();
    if (FAILED(hr)) {
        trace.error(20, hr);
        return trace.result(hr);
    }
    if (FAILED(hr = fill(instance, *err, trace))) {
        instance->Release();
        return trace.result(hr);
    }
    *status = instance;
    return trace.result(S_OK);
}

HRESULT wmiStatusResult(const wmiErrorRecord& err) {
    switch (err.kind) {
    case wmiSystemError:
        return WBEM_E_FAILED;
    case wmiCommandError:
        return WBEM_E_INVALID_OPERATION;
    default:
        return err.sqlca.sqlcode > 0 ? WBEM_S_NO_ERROR : WBEM_E_INVALID_OPERATION;
    }
}

void wmiReturnStatus(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceReturnStatus);
    if (!sink || !err) return;
    IWbemClassObject* status = nullptr;
    // Without a status object the call still ends, once, with its result.
    if (FAILED(wmiCreateExtendedStatus(ns, context, &status, err))) status = nullptr;
    const HRESULT result = wmiStatusResult(*err);
    trace.result(result);
    sink->SetStatus(WBEM_STATUS_COMPLETE, result, nullptr, status);
    if (status) status->Release();
}

void wmiEndCall(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err,
                const struct sqlca& ca, HRESULT hr) {
    if (hr == S_OK && ca.sqlcode)
        wmiReturnStatus(ns, context, sink, err);
    else
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
}
