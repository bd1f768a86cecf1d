// Response sinks that record what a provider delivers and check it against
// the sink contract: objects one per Indicate, then exactly one SetStatus
// with flags WBEM_STATUS_COMPLETE, and nothing after it. Every departure is
// kept as a violation (a text); the host turns a recording into the client's
// answer, the tests look at it. Calls may come from several threads.
#pragma once

#include <string>
#include <vector>

#include "wbemcli.h"

namespace kvt::wbem {

struct RecordedStatus {
    bool set = false;
    LONG flags = 0;
    HRESULT result = S_OK;
    std::u16string text;                 // the status text, empty for null
    IWbemClassObject* object = nullptr;  // held with a reference until Close
};

struct SinkRecorder : IWbemObjectSink {
    // The objects indicated, in order, each held with one reference of the recorder's.
    virtual std::vector<IWbemClassObject*> Objects() const = 0;
    virtual RecordedStatus Status() const = 0;
    virtual std::vector<std::string> Violations() const = 0;
    // The end of the call: records a missing status, drops the recorder's
    // references and records every object that then still has references
    // (one the provider indicated and did not release). Answers all violations.
    virtual std::vector<std::string> Close() = 0;

protected:
    ~SinkRecorder() = default;
};

struct InitSinkRecorder : IWbemProviderInitSink {
    virtual int StatusCount() const = 0;  // SetStatus calls so far
    virtual LONG LastStatus() const = 0;
    virtual std::vector<std::string> Violations() const = 0;  // a second call, a status other than initialised

protected:
    ~InitSinkRecorder() = default;
};

}  // namespace kvt::wbem

extern "C" {
// A recorder with one reference. oneObjectPerIndicate: an Indicate with a
// count other than 1 is a violation (the provider's contract).
HRESULT kvtWbemCreateSinkRecorder(BOOL oneObjectPerIndicate, kvt::wbem::SinkRecorder** recorder);
HRESULT kvtWbemCreateInitSinkRecorder(kvt::wbem::InitSinkRecorder** recorder);
}
