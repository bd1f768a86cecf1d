// The per-call failure record and the status a call ends with. Every
// handler records its failure into the call's record, zero-filled by the
// dispatch, with one of the recorders below (the same field values
// everywhere), and ends the call with wmiReturnStatus; an execute-method
// handler returns wmiCreateExtendedStatus's object as its "ReturnValue".
//
// The record owns its two strings until the status object stores them
// (storing consumes them); the dispatch frees what a handler left.
#pragma once

#include <cstdint>

#include "sqlca.h"
#include "wbemcli.h"

enum wmiErrorKind : int32_t {
    wmiSystemError = 0,      // a Windows code in the first word of sqlca
    wmiEngineError = 1,      // the sqlca of an engine call; text from "kvtsql.mo"
    wmiCommandError = 2,     // an SQLCODE of the command-line message set, "kvtclp.mo"
    wmiDiagnosticText = 3,   // a CLI diagnostic: its message in text
};

inline constexpr size_t kErrorTextBytes = 1028;
inline constexpr int kErrorTextRoom = 1025;  // what the formatter and the CLI may write
// The SQLCODE a handler sets in its own sqlca when it recorded a system failure.
inline constexpr int32_t kSqlSystemFailure = -1042;
// The Windows code of a parameter or path that cannot be used.
inline constexpr DWORD kInvalidParameterCode = 87;

struct wmiErrorRecord {
    BSTR operation;      // becomes Operation; may be null
    BSTR parameterInfo;  // becomes ParameterInfo; may be null
    int32_t kind;        // wmiErrorKind
    char text[kErrorTextBytes];
    struct sqlca sqlca;  // kind 0: its first 32-bit word is the Windows code
};

// The Windows code of a kind-0 record.
DWORD wmiSystemCode(const wmiErrorRecord& err);
// Whether the record holds a failure to report.
bool wmiHoldsError(const wmiErrorRecord& err);
// Frees the strings and zero-fills the record.
void wmiResetErrorRecord(wmiErrorRecord& err);

// A Windows call failed: its name, its subject (or null) and code; the
// caller's own sqlca gets SQLCODE -1042.
void wmiRecordSystemError(wmiErrorRecord& err, struct sqlca& local, const char16_t* operation,
                          const char16_t* parameter, DWORD code);
// An object path that cannot be used, by the IWbemServices method that got it.
void wmiRecordBadPath(wmiErrorRecord& err, struct sqlca& local, const char16_t* method, const char16_t* path);
// A required property that is absent or does not fit: parameter "Name=(null)".
void wmiRecordMissingProperty(wmiErrorRecord& err, struct sqlca& local, const char16_t* operation,
                              const char16_t* property);
// An engine call failed: its name, subject and whole sqlca.
void wmiRecordEngineError(wmiErrorRecord& err, const char16_t* operation, const char16_t* parameter,
                          const struct sqlca& ca);
// A failure of the command-line message set with its SQLCODE.
void wmiRecordCommandError(wmiErrorRecord& err, const char16_t* operation, const char16_t* parameter,
                           int32_t sqlcode);

// Builds the __ExtendedStatus of the record (ProviderName "KVT WMI", the
// status code, the description of its kind, Operation and ParameterInfo
// when set) with one reference for the caller; or the HRESULT of the step
// that failed, with nothing handed out.
HRESULT wmiCreateExtendedStatus(IWbemServices* ns, IWbemContext* context, IWbemClassObject** status,
                                wmiErrorRecord* err);
// Ends the call on the sink: one SetStatus with the kind's HRESULT and the
// status object, or with a null object when none can be built.
void wmiReturnStatus(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err);
// Ends a handler's call: a non-zero hr as the status; else, when the
// sqlca holds a code, through wmiReturnStatus; else success.
void wmiEndCall(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err,
                const struct sqlca& ca, HRESULT hr);
// The HRESULT that wmiReturnStatus sends for the record.
HRESULT wmiStatusResult(const wmiErrorRecord& err);
