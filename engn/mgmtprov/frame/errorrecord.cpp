// The recorders of failures: one place decides the field values of each
// kind, so that every class reports alike.
#include <cstring>
#include <string>

#include "clirule.h"
#include "oleauto.h"
#include "wmiErrorRecord.h"

namespace {

void setStrings(wmiErrorRecord& err, const char16_t* operation, const char16_t* parameter) {
    SysFreeString(err.operation);
    SysFreeString(err.parameterInfo);
    err.operation = SysAllocString(operation);
    err.parameterInfo = SysAllocString(parameter);
}

void recordSystem(wmiErrorRecord& err, struct sqlca& local, DWORD code) {
    err.kind = wmiSystemError;
    std::memset(&err.sqlca, 0, sizeof err.sqlca);
    std::memcpy(&err.sqlca, &code, sizeof code);
    local.sqlcode = kSqlSystemFailure;
}

}  // namespace

DWORD wmiSystemCode(const wmiErrorRecord& err) {
    DWORD code;
    std::memcpy(&code, &err.sqlca, sizeof code);
    return code;
}

bool wmiHoldsError(const wmiErrorRecord& err) {
    return err.kind == wmiSystemError ? wmiSystemCode(err) != 0 : err.sqlca.sqlcode != 0;
}

void wmiResetErrorRecord(wmiErrorRecord& err) {
    SysFreeString(err.operation);
    SysFreeString(err.parameterInfo);
    std::memset(&err, 0, sizeof err);
}

void wmiRecordSystemError(wmiErrorRecord& err, struct sqlca& local, const char16_t* operation,
                          const char16_t* parameter, DWORD code) {
    setStrings(err, operation, parameter);
    recordSystem(err, local, code);
}

void wmiRecordBadPath(wmiErrorRecord& err, struct sqlca& local, const char16_t* method, const char16_t* path) {
    wmiRecordSystemError(err, local, method, path, kInvalidParameterCode);
}

void wmiRecordMissingProperty(wmiErrorRecord& err, struct sqlca& local, const char16_t* operation,
                              const char16_t* property) {
    const std::u16string parameter = std::u16string(property ? property : u"") + u"=(null)";
    wmiRecordSystemError(err, local, operation, parameter.c_str(), kInvalidParameterCode);
}

void wmiRecordEngineError(wmiErrorRecord& err, const char16_t* operation, const char16_t* parameter,
                          const struct sqlca& ca) {
    setStrings(err, operation, parameter);
    err.kind = wmiEngineError;
    err.sqlca = ca;
}

void wmiRecordCommandError(wmiErrorRecord& err, const char16_t* operation, const char16_t* parameter,
                           int32_t sqlcode) {
    setStrings(err, operation, parameter);
    err.kind = wmiCommandError;
    std::memset(&err.sqlca, 0, sizeof err.sqlca);
    err.sqlca.sqlcode = sqlcode;
}

void wmiRecordCliFailure(wmiErrorRecord& err, const char16_t* function, const char* message, const struct sqlca& ca) {
    setStrings(err, function, nullptr);
    err.kind = wmiDiagnosticText;
    const size_t n = strnlen(message, kErrorTextRoom - 1);
    std::memcpy(err.text, message, n);
    err.text[n] = 0;
    err.sqlca = ca;
}
