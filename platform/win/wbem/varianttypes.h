// Which variant and element types the stand-in serves.
#pragma once

#include "oleauto.h"

namespace kvt::wbem {

// A type that a safe array's elements may have.
inline bool arrayElementType(VARTYPE vt) {
    switch (vt) {
        case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR: case VT_BOOL: case VT_UNKNOWN: case VT_UI1:
            return true;
        default:
            return false;
    }
}

// A type a variant may hold: the scalars, or VT_ARRAY with an element type.
inline bool variantType(VARTYPE vt) {
    if (vt & VT_ARRAY) return arrayElementType(VARTYPE(vt & ~VT_ARRAY));
    return vt == VT_EMPTY || vt == VT_NULL || arrayElementType(vt);
}

}  // namespace kvt::wbem
