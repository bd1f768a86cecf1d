// Automation strings, variants and safe arrays of the stand-in, with the
// ownership rules a provider relies on:
// - a BSTR is a run of char16_t units after a 32-bit length in bytes, ended
//   by a zero unit; it may hold zero units of its own. Whoever allocates one
//   frees it once with SysFreeString; a string freed twice, or used after
//   it was freed, is a fault (the allocator checks, and the address
//   sanitizer reports the use).
// - a VARIANT owns what it holds: VariantClear frees its string, releases
//   its object and destroys its array; VariantCopy copies deeply (a new
//   string, one more reference, a copied array).
// - a SAFEARRAY owns its elements: GetElement hands out a copy (a new
//   string, one more reference), PutElement stores a copy and frees the
//   element it replaces, Destroy frees every element.
#pragma once

#include "wbemdefs.h"

typedef OLECHAR* BSTR;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

// One dimension only; the element type is kept with the array.
typedef struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

#ifdef __cplusplus
struct IUnknown;
#else
typedef struct IUnknown IUnknown;
#endif

typedef struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        SAFEARRAY* parray;
    };
} VARIANT;
typedef VARIANT VARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_UI1(v) ((v)->bVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)

// The ANSI code page is UTF-8 on this system.
#define CP_ACP 0
#define CP_UTF8 65001

#ifdef __cplusplus
extern "C" {
#endif

// Strings. Each allocation goes through the task allocator (null when it fails).
BSTR SysAllocString(const OLECHAR* text);            // up to its zero unit; null gives null
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // length units; null text: zero-filled
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
INT SysReAllocString(BSTR* string, const OLECHAR* text);   // TRUE, or FALSE with *string unchanged
INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length);
void SysFreeString(BSTR string);  // null accepted; a string not live aborts
UINT SysStringLen(BSTR string);   // units, 0 for null
UINT SysStringByteLen(BSTR string);

// Variants. A variant of a type outside VARENUM's (or VT_BYREF) is refused
// with DISP_E_BADVARTYPE before anything of it is read.
void VariantInit(VARIANTARG* v);
HRESULT VariantClear(VARIANTARG* v);
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);  // clears destination first
// The value as type vt: numbers among each other (DISP_E_OVERFLOW when out
// of range), numbers to and from text (DISP_E_TYPEMISMATCH for text that is
// no number), boolean from and to numbers. destination may be source.
HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags, VARTYPE vt);

// Safe arrays of one dimension, any lower bound, of VT_BSTR, VT_I4, VT_I2,
// VT_UI1, VT_BOOL, VT_R4, VT_R8 or VT_UNKNOWN elements; an index outside the
// bounds answers DISP_E_BADINDEX.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);  // dims 1 only
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);  // null accepted; a destroyed array aborts
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// element: a BSTR* receives a new string, an IUnknown** an added reference,
// any other type a copy of the value.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* element);
// element: the BSTR itself, the IUnknown* itself, or a pointer to the
// value; the array stores a copy and frees the element it replaces.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* element);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

// Text conversions between UTF-16 and the ANSI code page (CP_ACP, which is
// UTF-8 here, or CP_UTF8). A length of -1 takes the text up to and with its
// zero unit. Room 0 asks for the size; otherwise nothing is written past the
// room, and a text that does not fit answers 0 with
// ERROR_INSUFFICIENT_BUFFER. Invalid input becomes U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int room,
                        LPCSTR defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int room);
// The C library's wcstombs for UTF-16 text: at most room bytes of UTF-8, cut
// on a character boundary, the terminator only when it fits; the bytes
// written without it. A null out asks for the length. An unpaired surrogate
// becomes U+FFFD, as in every conversion of the system.
size_t wcstombs16(char* out, const char16_t* text, size_t room);

#ifdef __cplusplus
}  // extern "C"
#endif
