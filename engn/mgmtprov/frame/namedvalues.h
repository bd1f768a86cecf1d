// Walks over named values, as the classes read their in-parameters,
// embedded objects and call contexts: an object's properties
// (BeginEnumeration with the caller's flags) or a context's values, in
// their order, null values skipped, each name and value freed after its
// visit. And the readings of one value that the walks' visitors share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "comref.h"
#include "properties.h"
#include "wbemcli.h"

// A visitor answers S_OK to go on; anything else ends the walk with it
// (S_FALSE: stopped after a failure the visitor recorded).
using wmiValueVisitor = std::function<HRESULT(std::u16string_view name, const VARIANT& value)>;

// S_OK at the end of the values, else the failing call's or the visitor's
// result. The enumeration is ended whenever it was begun.
HRESULT wmiWalkProperties(IWbemClassObject* object, LONG flags, const wmiValueVisitor& visit);
// A null context is an empty one.
HRESULT wmiWalkContext(IWbemContext* context, const wmiValueVisitor& visit);

// Names compared without regard to (ASCII) case.
bool wmiSameName(std::u16string_view a, std::u16string_view b);

// An integer of any integer type (VT_I4, VT_I2, VT_UI1, VT_BOOL); false for another type.
bool wmiValueInt(const VARIANT& value, LONG* out);
// A real (VT_R8, VT_R4) or an integer; false for another type.
bool wmiValueReal(const VARIANT& value, double* out);
// The first character of a text (0 when empty or above 255), else the low
// 8 bits of an integer.
BYTE wmiValueByte(const VARIANT& value);
// A text in the ANSI code page into buffer (size bytes, terminated):
// Present; TooLong (the buffer then empty) when it does not fit; Absent
// for a value that is no text.
wmiStringProperty wmiValueText(const VARIANT& value, char* buffer, size_t size, int* bytes = nullptr);
// The embedded object a value holds (VT_UNKNOWN), with one reference; null
// when it holds none.
kvt::wbem::ComRef<IWbemClassObject> wmiValueObject(const VARIANT& value);
// The lower bound and element count of a one-dimensional array; a count
// that 16 bits cannot hold is refused, never wrapped.
HRESULT wmiArrayBounds(SAFEARRAY* array, LONG& lower, uint16_t& count);
// Element `index` of an array of objects (VT_UNKNOWN), with one reference.
HRESULT wmiArrayObject(SAFEARRAY* array, LONG index, kvt::wbem::ComRef<IWbemClassObject>& out);
// Element `index` of an array of strings in the ANSI code page into buffer
// (size bytes, terminated): S_OK; S_FALSE (buffer empty) when it does not
// fit or holds a NUL; WBEM_E_TYPE_MISMATCH for an array of another type; or the failing
// call's HRESULT.
HRESULT wmiArrayText(SAFEARRAY* array, LONG index, char* buffer, size_t size);
// Element `index` of an array of integers (VT_I4, VT_I2, VT_UI1) as 32 bits.
HRESULT wmiArrayInt(SAFEARRAY* array, LONG index, LONG& out);
