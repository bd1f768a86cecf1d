// The provider's service object: IWbemProviderInit hands it the namespace
// once; of IWbemServices only the five asynchronous instance operations do
// anything: each finds the request's class in wmiClassTable and calls that
// row's handler with the kept namespace and the call's zero-filled error
// record, and returns the handler's HRESULT unchanged. The other 21 slots
// answer WBEM_E_NOT_SUPPORTED and touch nothing. The object keeps no
// per-call state: any thread may call it at any time.
#pragma once

#include <atomic>

#include "wbemcli.h"
#include "wmimodule.h"

class wmiProvider final : public IWbemServices, public IWbemProviderInit {
public:
    // IUnknown, shared by both interfaces; the object's identity is its
    // IWbemProviderInit interface.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Initialize(LPWSTR user, LONG flags, LPWSTR namespaceName, LPWSTR locale, IWbemServices* services,
                       IWbemContext* context, IWbemProviderInitSink* sink) override;

    HRESULT OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**) override;
    HRESULT CancelAsyncCall(IWbemObjectSink*) override;
    HRESULT QueryObjectSink(LONG, IWbemObjectSink**) override;
    HRESULT GetObject(const BSTR, LONG, IWbemContext*, IWbemClassObject**, IWbemCallResult**) override;
    HRESULT GetObjectAsync(const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink) override;
    HRESULT PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override;
    HRESULT PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override;
    HRESULT DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override;
    HRESULT DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override;
    HRESULT CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override;
    HRESULT CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override;
    HRESULT PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override;
    HRESULT PutInstanceAsync(IWbemClassObject* instance, LONG flags, IWbemContext* context,
                             IWbemObjectSink* sink) override;
    HRESULT DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override;
    HRESULT DeleteInstanceAsync(const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink) override;
    HRESULT CreateInstanceEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override;
    HRESULT CreateInstanceEnumAsync(const BSTR className, LONG flags, IWbemContext* context,
                                    IWbemObjectSink* sink) override;
    HRESULT ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override;
    HRESULT ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override;
    HRESULT ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override;
    HRESULT ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override;
    HRESULT ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemClassObject**,
                       IWbemCallResult**) override;
    HRESULT ExecMethodAsync(const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                            IWbemClassObject* inParameters, IWbemObjectSink* sink) override;

private:
    template <class T, class... Args>
    friend T* wmiNew(Args&&... args);
    template <class T>
    friend void wmiDelete(T* object);
    wmiProvider();
    ~wmiProvider();

    // The namespace with the reference Initialize added.
    IWbemServices* nameSpace() const { return namespace_.load(std::memory_order_acquire); }

    std::atomic<LONG> references_{0};
    std::atomic<IWbemServices*> namespace_{nullptr};
};

// The class factory's part: a new provider answered through its
// QueryInterface for iid; destroyed when that fails.
HRESULT wmiCreateProvider(REFIID iid, void** object);
