// Typed reads of an instance's properties into the engine's plain values.
// A property is absent when Get fails or its value is VT_NULL (a failure
// other than WBEM_E_NOT_FOUND is traced: error points 98, the HRESULT, and
// 99, the property's name; never its value). Outputs are written only when
// the property is present. Each handler calls the getter of the property's
// declared type.
#pragma once

#include <cstddef>

#include "wbemcli.h"

// The text in the ANSI code page into buffer (size bytes, terminated): the
// buffer when present, else null. A text that does not fit gives an empty
// string (the buffer is still answered).
char* wmiGetStringProperty(IWbemClassObject* object, LPCWSTR name, char* buffer, size_t size);

// As wmiGetStringProperty, telling a text that does not fit from an empty
// one: for values whose emptiness would change a statement's meaning
// (passwords, file and object names), which the caller then refuses.
enum class wmiStringProperty { Absent, Present, TooLong };
wmiStringProperty wmiGetStringPropertyEx(IWbemClassObject* object, LPCWSTR name, char* buffer, size_t size);

// 1 when present, 0 when absent.
int wmiGetShortProperty(IWbemClassObject* object, LPCWSTR name, SHORT* value);
int wmiGetIntProperty(IWbemClassObject* object, LPCWSTR name, LONG* value);
// The 8-bit value, or a one-character text's character code (a code above
// 255 counts as absent).
int wmiGetByteProperty(IWbemClassObject* object, LPCWSTR name, BYTE* value);
// True as -1, false as 0.
int wmiGetBoolProperty(IWbemClassObject* object, LPCWSTR name, LONG* value);
// The embedded object with the reference the value held: the caller releases it.
int wmiGetObjectProperty(IWbemClassObject* object, LPCWSTR name, IWbemClassObject** value);
// The array itself: the caller destroys it.
int wmiGetArrayProperty(IWbemClassObject* object, LPCWSTR name, SAFEARRAY** value);

// A one-dimensional array of strings as "(A,B,C)" ("()" when empty), each
// element in the C library's 8-bit form, cut at 128 bytes. Answers 0, the
// HRESULT of the first array call that failed (the output is then what was
// written so far), or WBEM_E_INVALID_PARAMETER when the list does not fit
// `room` bytes with its terminator (the output is then empty).
HRESULT wmiArrayToList(SAFEARRAY* array, char* out, size_t room);
