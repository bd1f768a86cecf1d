// A class of a loaded schema: its properties in schema order (the inherited
// ones first), their CIM types and key marks, and its methods with their
// parameter signatures. Immutable once the schema is read; class objects and
// instances share it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wbemcli.h"

namespace kvt::wbem {

struct ClassDef;

struct PropertyDef {
    std::u16string name;
    CIMTYPE type = CIM_EMPTY;       // with CIM_FLAG_ARRAY for an array
    bool key = false;
    std::u16string objectClass;     // object:Class, empty for any object
    const ClassDef* origin = nullptr;  // the class that declares it
};

struct MethodDef {
    std::u16string name;
    // The signature classes (of __PARAMETERS), null when the method has no
    // in (or no out) parameters.
    std::shared_ptr<const ClassDef> in, out;
    const ClassDef* origin = nullptr;  // the class that declares it
};

struct ClassDef {
    std::u16string name;
    std::shared_ptr<const ClassDef> base;
    std::vector<PropertyDef> properties;
    std::vector<MethodDef> methods;  // the class's own and the inherited ones

    // A short key of each property's name (nameKey), in step with
    // properties once the definition is sealed: the look-up compares keys
    // first and names only where a key matches.
    std::vector<uint32_t> keys;

    // The index of a property by name (without regard to case), or -1.
    int find(std::u16string_view propertyName) const;
    // Fills keys: the definition is complete.
    void seal();
    const MethodDef* method(std::u16string_view methodName) const;
    bool inheritsFrom(std::u16string_view ancestor) const;
};

// A key of a name that does not depend on letter case: its length and its
// first and last characters, folded.
uint32_t nameKey(std::u16string_view name);

// The variant type a property of this CIM type holds (VT_ARRAY with the
// element's form for an array).
VARTYPE variantTypeOf(CIMTYPE type);
// The name of a CIM type as the schema writes it ("sint32", "object:Class").
std::u16string cimTypeName(const PropertyDef& property);

}  // namespace kvt::wbem
