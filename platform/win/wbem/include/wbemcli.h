// The management-instrumentation interfaces of the stand-in: class objects
// made from a schema, contexts of named values, response sinks and the
// namespace, in the slot orders and with the signatures a provider is
// written against. A slot this system does not serve answers
// WBEM_E_NOT_SUPPORTED and touches none of its arguments.
//
// Objects are not locked: one object is used by one thread at a time, as a
// provider does within a call; reference counts change atomically from any
// thread.
#pragma once

#include <string>
#include <vector>

#include "oleauto.h"

typedef LONG CIMTYPE;
enum CIMTYPE_ENUMERATION {
    CIM_ILLEGAL = 0xFFF,
    CIM_EMPTY = 0,
    CIM_SINT8 = 16,
    CIM_UINT8 = 17,
    CIM_SINT16 = 2,
    CIM_UINT16 = 18,
    CIM_SINT32 = 3,
    CIM_UINT32 = 19,
    CIM_SINT64 = 20,
    CIM_UINT64 = 21,
    CIM_REAL32 = 4,
    CIM_REAL64 = 5,
    CIM_BOOLEAN = 11,
    CIM_STRING = 8,
    CIM_DATETIME = 101,
    CIM_REFERENCE = 102,
    CIM_CHAR16 = 103,
    CIM_OBJECT = 13,
    CIM_FLAG_ARRAY = 0x2000,
};

// Property enumeration (BeginEnumeration).
enum {
    WBEM_FLAG_LOCAL_ONLY = 0x10,       // the class's own properties, not the inherited ones
    WBEM_FLAG_PROPAGATED_ONLY = 0x20,  // the inherited ones
    WBEM_FLAG_SYSTEM_ONLY = 0x30,      // __CLASS and __RELPATH
    WBEM_FLAG_NONSYSTEM_ONLY = 0x40,   // everything but them
};
// A property's flavour (Get, Next).
enum {
    WBEM_FLAVOR_ORIGIN_LOCAL = 0,
    WBEM_FLAVOR_ORIGIN_PROPAGATED = 0x20,
    WBEM_FLAVOR_ORIGIN_SYSTEM = 0x40,
};
// PutInstance flags, as a whole.
enum { WBEM_FLAG_CREATE_OR_UPDATE = 0, WBEM_FLAG_UPDATE_ONLY = 1, WBEM_FLAG_CREATE_ONLY = 2 };
// SetStatus flags of a response sink.
enum { WBEM_STATUS_COMPLETE = 0, WBEM_STATUS_REQUIREMENTS = 1, WBEM_STATUS_PROGRESS = 2 };

// Names of properties and methods are compared without regard to case and
// are at most this long (a longer one is WBEM_E_INVALID_PARAMETER).
#define WBEM_MAX_NAME 255

struct IWbemQualifierSet;
struct IWbemCallResult;
struct IEnumWbemClassObject;

// A class or an instance. Get answers WBEM_E_NOT_FOUND for a name the class
// lacks and VT_NULL for a property not set; Put checks the value against the
// property's CIM type (WBEM_E_TYPE_MISMATCH), VT_NULL clears it.
struct IWbemClassObject : IUnknown {
    virtual HRESULT GetQualifierSet(IWbemQualifierSet** set) = 0;
    virtual HRESULT Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavor) = 0;
    virtual HRESULT Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE type) = 0;
    virtual HRESULT Delete(LPCWSTR name) = 0;
    virtual HRESULT GetNames(LPCWSTR qualifier, LONG flags, VARIANT* qualifierValue, SAFEARRAY** names) = 0;
    virtual HRESULT BeginEnumeration(LONG flags) = 0;
    virtual HRESULT Next(LONG flags, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) = 0;
    virtual HRESULT EndEnumeration() = 0;
    virtual HRESULT GetPropertyQualifierSet(LPCWSTR property, IWbemQualifierSet** set) = 0;
    virtual HRESULT Clone(IWbemClassObject** copy) = 0;
    virtual HRESULT GetObjectText(LONG flags, BSTR* text) = 0;
    virtual HRESULT SpawnDerivedClass(LONG flags, IWbemClassObject** derived) = 0;
    virtual HRESULT SpawnInstance(LONG flags, IWbemClassObject** instance) = 0;
    virtual HRESULT CompareTo(LONG flags, IWbemClassObject* other) = 0;
    virtual HRESULT GetPropertyOrigin(LPCWSTR name, BSTR* className) = 0;
    virtual HRESULT InheritsFrom(LPCWSTR ancestor) = 0;
    virtual HRESULT GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** inSignature,
                              IWbemClassObject** outSignature) = 0;
    virtual HRESULT PutMethod(LPCWSTR name, LONG flags, IWbemClassObject* inSignature,
                              IWbemClassObject* outSignature) = 0;
    virtual HRESULT DeleteMethod(LPCWSTR name) = 0;
    virtual HRESULT BeginMethodEnumeration(LONG flags) = 0;
    virtual HRESULT NextMethod(LONG flags, BSTR* name, IWbemClassObject** inSignature,
                               IWbemClassObject** outSignature) = 0;
    virtual HRESULT EndMethodEnumeration() = 0;
    virtual HRESULT GetMethodQualifierSet(LPCWSTR method, IWbemQualifierSet** set) = 0;
    virtual HRESULT GetMethodOrigin(LPCWSTR method, BSTR* className) = 0;

protected:
    ~IWbemClassObject() = default;
};

// Named values in the order they were first set; names without regard to
// case. Values go in and come out as copies.
struct IWbemContext : IUnknown {
    virtual HRESULT Clone(IWbemContext** copy) = 0;
    virtual HRESULT GetNames(LONG flags, SAFEARRAY** names) = 0;
    virtual HRESULT BeginEnumeration(LONG flags) = 0;
    virtual HRESULT Next(LONG flags, BSTR* name, VARIANT* value) = 0;
    virtual HRESULT EndEnumeration() = 0;
    virtual HRESULT SetValue(LPCWSTR name, LONG flags, VARIANT* value) = 0;
    virtual HRESULT GetValue(LPCWSTR name, LONG flags, VARIANT* value) = 0;
    virtual HRESULT DeleteValue(LPCWSTR name, LONG flags) = 0;
    virtual HRESULT DeleteAll() = 0;

protected:
    ~IWbemContext() = default;
};

// Where a provider delivers the objects of a call and its one final status.
struct IWbemObjectSink : IUnknown {
    virtual HRESULT Indicate(LONG count, IWbemClassObject** objects) = 0;
    virtual HRESULT SetStatus(LONG flags, HRESULT result, BSTR text, IWbemClassObject* object) = 0;

protected:
    ~IWbemObjectSink() = default;
};

struct IWbemProviderInitSink : IUnknown {
    virtual HRESULT SetStatus(LONG status, LONG flags) = 0;

protected:
    ~IWbemProviderInitSink() = default;
};

// The 26 slots of a namespace (and of a provider's service object).
struct IWbemServices : IUnknown {
    virtual HRESULT OpenNamespace(const BSTR name, LONG flags, IWbemContext* context, IWbemServices** opened,
                                  IWbemCallResult** result) = 0;
    virtual HRESULT CancelAsyncCall(IWbemObjectSink* sink) = 0;
    virtual HRESULT QueryObjectSink(LONG flags, IWbemObjectSink** sink) = 0;
    virtual HRESULT GetObject(const BSTR path, LONG flags, IWbemContext* context, IWbemClassObject** object,
                              IWbemCallResult** result) = 0;
    virtual HRESULT GetObjectAsync(const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink) = 0;
    virtual HRESULT PutClass(IWbemClassObject* object, LONG flags, IWbemContext* context,
                             IWbemCallResult** result) = 0;
    virtual HRESULT PutClassAsync(IWbemClassObject* object, LONG flags, IWbemContext* context,
                                  IWbemObjectSink* sink) = 0;
    virtual HRESULT DeleteClass(const BSTR name, LONG flags, IWbemContext* context, IWbemCallResult** result) = 0;
    virtual HRESULT DeleteClassAsync(const BSTR name, LONG flags, IWbemContext* context, IWbemObjectSink* sink) = 0;
    virtual HRESULT CreateClassEnum(const BSTR superclass, LONG flags, IWbemContext* context,
                                    IEnumWbemClassObject** enumerator) = 0;
    virtual HRESULT CreateClassEnumAsync(const BSTR superclass, LONG flags, IWbemContext* context,
                                         IWbemObjectSink* sink) = 0;
    virtual HRESULT PutInstance(IWbemClassObject* instance, LONG flags, IWbemContext* context,
                                IWbemCallResult** result) = 0;
    virtual HRESULT PutInstanceAsync(IWbemClassObject* instance, LONG flags, IWbemContext* context,
                                     IWbemObjectSink* sink) = 0;
    virtual HRESULT DeleteInstance(const BSTR path, LONG flags, IWbemContext* context,
                                   IWbemCallResult** result) = 0;
    virtual HRESULT DeleteInstanceAsync(const BSTR path, LONG flags, IWbemContext* context,
                                        IWbemObjectSink* sink) = 0;
    virtual HRESULT CreateInstanceEnum(const BSTR className, LONG flags, IWbemContext* context,
                                       IEnumWbemClassObject** enumerator) = 0;
    virtual HRESULT CreateInstanceEnumAsync(const BSTR className, LONG flags, IWbemContext* context,
                                            IWbemObjectSink* sink) = 0;
    virtual HRESULT ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                              IEnumWbemClassObject** enumerator) = 0;
    virtual HRESULT ExecQueryAsync(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                                   IWbemObjectSink* sink) = 0;
    virtual HRESULT ExecNotificationQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                                          IEnumWbemClassObject** enumerator) = 0;
    virtual HRESULT ExecNotificationQueryAsync(const BSTR language, const BSTR query, LONG flags,
                                               IWbemContext* context, IWbemObjectSink* sink) = 0;
    virtual HRESULT ExecMethod(const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                               IWbemClassObject* inParameters, IWbemClassObject** outParameters,
                               IWbemCallResult** result) = 0;
    virtual HRESULT ExecMethodAsync(const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                                    IWbemClassObject* inParameters, IWbemObjectSink* sink) = 0;

protected:
    ~IWbemServices() = default;
};

struct IWbemProviderInit : IUnknown {
    virtual HRESULT Initialize(LPWSTR user, LONG flags, LPWSTR namespaceName, LPWSTR locale,
                               IWbemServices* services, IWbemContext* context, IWbemProviderInitSink* sink) = 0;

protected:
    ~IWbemProviderInit() = default;
};

namespace kvt::wbem {

// Where a schema text is refused: 1-based line and column and what is wrong.
struct SchemaError {
    int line = 0, column = 0;
    std::string message;
};

// A value of an `instance of` block of the schema, as written.
struct SchemaValue {
    enum class Kind { Null, Boolean, Integer, Real, String, Array } kind = Kind::Null;
    bool boolean = false;
    long long integer = 0;  // an unsigned literal above the signed range keeps its bits
    bool negative = false;
    double real = 0;
    std::u16string text;
    std::vector<SchemaValue> elements;
};

// One `instance of` block: the class named and its values in order (the
// registration of a provider: which library serves which classes).
struct SchemaInstance {
    std::u16string className;
    std::vector<std::pair<std::u16string, SchemaValue>> values;
};

// A namespace over a loaded schema: GetObject hands out the schema's classes
// and the system classes __ExtendedStatus and __PARAMETERS.
struct Namespace : IWbemServices {
    virtual const std::vector<SchemaInstance>& SchemaInstances() const = 0;
    // The schema's own classes, in the text's order.
    virtual std::vector<std::u16string> ClassNames() const = 0;

protected:
    ~Namespace() = default;
};

}  // namespace kvt::wbem

extern "C" {
// Reads a schema text (the MOF subset of the README) and answers a namespace
// over it with one reference, or WBEM_E_INVALID_PARAMETER (with error filled
// and nothing loaded) for a text outside the subset, E_OUTOFMEMORY.
HRESULT kvtWbemOpenNamespace(const char* text, size_t length, kvt::wbem::Namespace** opened,
                             kvt::wbem::SchemaError* error);
// The same for a schema file (at most 16 MiB); a file that cannot be read
// gives WBEM_E_NOT_FOUND and its reason in error.
HRESULT kvtWbemOpenNamespaceFile(const char* path, kvt::wbem::Namespace** opened, kvt::wbem::SchemaError* error);
// A new, empty context with one reference.
HRESULT kvtWbemCreateContext(IWbemContext** context);
}
