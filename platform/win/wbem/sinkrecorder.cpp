// The recording sinks and their contract checks.
#include "kvtexport.h"
#include "sinkrecorder.h"

#include <map>
#include <mutex>
#include <new>

#include "comobject.h"
#include "utf8.h"

namespace kvt::wbem {

namespace {

std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
    return text;
}

class Recorder final : public SinkRecorder {
public:
    explicit Recorder(bool oneObjectPerIndicate) : one_(oneObjectPerIndicate) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return queryInterface(static_cast<IWbemObjectSink*>(this), iid, IID_IWbemObjectSink, object);
    }
    KVT_WBEM_REFCOUNTED(Recorder);

    HRESULT Indicate(LONG count, IWbemClassObject** objects) override {
        std::lock_guard lock(mutex_);
        if (status_.set) violate("Indicate after the final SetStatus");
        if (one_ && count != 1) violate("Indicate with a count of " + std::to_string(count) + ", not 1");
        if (count < 0 || (count > 0 && objects == nullptr)) {
            violate("Indicate without objects");
            return WBEM_E_INVALID_PARAMETER;
        }
        for (LONG i = 0; i < count; ++i) {
            if (objects[i] == nullptr) {
                violate("Indicate of a null object");
                continue;
            }
            objects[i]->AddRef();
            objects_.push_back(objects[i]);
        }
        return WBEM_S_NO_ERROR;
    }

    HRESULT SetStatus(LONG flags, HRESULT result, BSTR text, IWbemClassObject* object) override {
        std::lock_guard lock(mutex_);
        if (flags != WBEM_STATUS_COMPLETE) {
            violate("SetStatus with flags " + std::to_string(flags) + ", not WBEM_STATUS_COMPLETE");
            return WBEM_S_NO_ERROR;
        }
        if (status_.set) {
            violate("a second SetStatus (" + hex(result) + " after " + hex(status_.result) + ")");
            return WBEM_S_NO_ERROR;
        }
        status_.set = true;
        status_.flags = flags;
        status_.result = result;
        if (text != nullptr) status_.text.assign(text, SysStringLen(text));
        if (object != nullptr) object->AddRef();
        status_.object = object;
        return WBEM_S_NO_ERROR;
    }

    std::vector<IWbemClassObject*> Objects() const override {
        std::lock_guard lock(mutex_);
        return objects_;
    }
    RecordedStatus Status() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    std::vector<std::string> Violations() const override {
        std::lock_guard lock(mutex_);
        return violations_;
    }

    std::vector<std::string> Close() override {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            closed_ = true;
            if (!status_.set) violate("the call ended without SetStatus");
            // A count left after the recorder's own references are dropped
            // is a reference the provider kept: it indicated the object and
            // did not release it. A reference of the audit's own keeps each
            // object alive while it is counted.
            std::map<IWbemClassObject*, std::size_t> held;
            for (IWbemClassObject* object : objects_) ++held[object];
            std::size_t n = 0;
            for (auto [object, count] : held) {
                object->AddRef();
                for (std::size_t k = 0; k < count; ++k) object->Release();
                if (ULONG left = object->Release(); left != 0)
                    violate("indicated object " + std::to_string(n) + " still has " + std::to_string(left) +
                            " reference(s) after the call");
                ++n;
            }
            objects_.clear();
            if (status_.object != nullptr) status_.object->Release();
            status_.object = nullptr;
        }
        return violations_;
    }

private:
    ~Recorder() { Close(); }
    void violate(std::string what) { violations_.push_back(std::move(what)); }

    const bool one_;
    mutable std::mutex mutex_;
    std::vector<IWbemClassObject*> objects_;
    RecordedStatus status_;
    std::vector<std::string> violations_;
    bool closed_ = false;
};

class InitRecorder final : public InitSinkRecorder {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return queryInterface(static_cast<IWbemProviderInitSink*>(this), iid, IID_IWbemProviderInitSink, object);
    }
    KVT_WBEM_REFCOUNTED(InitRecorder);

    HRESULT SetStatus(LONG status, LONG flags) override {
        std::lock_guard lock(mutex_);
        if (++count_ > 1) violations_.push_back("a second SetStatus of the initialisation sink");
        if (status != WBEM_S_INITIALIZED) violations_.push_back("initialisation status " + hex(status));
        if (flags != 0) violations_.push_back("initialisation SetStatus with flags " + std::to_string(flags));
        last_ = status;
        return WBEM_S_NO_ERROR;
    }

    int StatusCount() const override {
        std::lock_guard lock(mutex_);
        return count_;
    }
    LONG LastStatus() const override {
        std::lock_guard lock(mutex_);
        return last_;
    }
    std::vector<std::string> Violations() const override {
        std::lock_guard lock(mutex_);
        return violations_;
    }

private:
    ~InitRecorder() = default;
    mutable std::mutex mutex_;
    int count_ = 0;
    LONG last_ = 0;
    std::vector<std::string> violations_;
};

}  // namespace

}  // namespace kvt::wbem

extern "C" KVT_EXPORT HRESULT kvtWbemCreateSinkRecorder(BOOL oneObjectPerIndicate, kvt::wbem::SinkRecorder** recorder) {
    if (recorder == nullptr) return E_POINTER;
    *recorder = new (std::nothrow) kvt::wbem::Recorder(oneObjectPerIndicate != FALSE);
    return *recorder ? S_OK : E_OUTOFMEMORY;
}

extern "C" KVT_EXPORT HRESULT kvtWbemCreateInitSinkRecorder(kvt::wbem::InitSinkRecorder** recorder) {
    if (recorder == nullptr) return E_POINTER;
    *recorder = new (std::nothrow) kvt::wbem::InitRecorder;
    return *recorder ? S_OK : E_OUTOFMEMORY;
}
