// The column-name array of request 23, in plain types (the reader is on
// the ODBC side, the array a COM one): a one-dimensional SAFEARRAY of BSTR
// with lower bound 0 and one element per name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// S_OK with *array set, or the failing call's HRESULT with nothing left.
int32_t wmiMakeNameArray(const std::vector<std::string>& names, void** array);
// Destroys an array that wmiMakeNameArray made (null is allowed).
void wmiDestroyNameArray(void* array);
