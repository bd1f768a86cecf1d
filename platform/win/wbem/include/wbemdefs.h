// The COM basics of the management-instrumentation stand-in (libole32.so):
// result codes, class and interface identifiers, IUnknown with its
// reference counts, the class factory and the task allocator. The names,
// slot orders and signatures are the ones a COM in-process server is written
// against; the identifiers' values are this system's own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtexport.h"

#ifdef __cplusplus
#include <cstring>
#endif

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef char16_t OLECHAR;
typedef char16_t WCHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// The result codes, one constant each (tables/wbemcodes.def).
#define KVT_NUMBER(name, value, meaning) static const HRESULT name = (HRESULT)(value##u);
#include "wbemcodes.def"
#undef KVT_NUMBER
#define NOERROR S_OK

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef CLSID* LPCLSID;

#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
// The 16 bytes compared.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
#define IsEqualIID IsEqualGUID
#define IsEqualCLSID IsEqualGUID
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The interfaces' identifiers.
extern KVT_EXPORT const IID IID_IUnknown;
extern KVT_EXPORT const IID IID_IClassFactory;
extern KVT_EXPORT const IID IID_IWbemServices;
extern KVT_EXPORT const IID IID_IWbemProviderInit;
extern KVT_EXPORT const IID IID_IWbemProviderInitSink;
extern KVT_EXPORT const IID IID_IWbemClassObject;
extern KVT_EXPORT const IID IID_IWbemContext;
extern KVT_EXPORT const IID IID_IWbemObjectSink;

// The task allocator: one for the host and every library it loads. An
// allocation counts as one of the process's fault hooks' allocations
// (kvtfault.h), so that a test can make it fail; it answers null then.
void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);  // null accepted

// The identifier as text in braces, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (upper-case hexadecimal, 38 characters and a terminating zero). Answers
// the characters written with the terminator, or 0 when max is below 39.
int StringFromGUID2(const GUID* guid, LPOLESTR text, int max);
// The identifier that text in that form names; CO_E_CLASSSTRING for any
// other text (the output is then zero-filled).
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);

#ifdef __cplusplus
}  // extern "C"

// The root of every interface: the reference count and the question for
// another interface of the same object. A count changes atomically; the
// object ends when Release brings it to 0.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // an object ends through Release, never through delete
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline bool IsEqualGUID(const GUID* a, REFGUID b) { return IsEqualGUID(*a, b); }
#endif
