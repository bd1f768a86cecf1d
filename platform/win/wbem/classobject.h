// Class objects and instances of a loaded schema's classes.
#pragma once

#include <memory>

#include "classdef.h"

namespace kvt::wbem {

// A new class object (instance false) or an empty instance of the class,
// with one reference; null when memory runs out.
IWbemClassObject* newClassObject(std::shared_ptr<const ClassDef> definition, bool instance);

// The stored form of value for the property: checked against its CIM type
// with the management service's widenings (WBEM_E_TYPE_MISMATCH otherwise),
// copied (a new string, one more reference, a copied array). A null value or
// VT_NULL gives VT_NULL.
HRESULT storedValue(const PropertyDef& property, const VARIANT* value, VARIANT& stored);

// The MOF form of a value of the CIM type, as an instance's text shows it.
std::u16string valueText(const VARIANT& value, CIMTYPE type);

}  // namespace kvt::wbem
