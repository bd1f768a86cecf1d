// Look-ups in a class definition and the variant form of each CIM type.
#include "classdef.h"

#include "comobject.h"

namespace kvt::wbem {

namespace {
uint32_t folded(char16_t c) { return (c >= u'A' && c <= u'Z') ? uint32_t(c + 32) : uint32_t(c); }
}  // namespace

uint32_t nameKey(std::u16string_view name) {
    if (name.empty()) return 0;
    return uint32_t(name.size()) << 24 ^ folded(name.front()) << 12 ^ folded(name.back());
}

int ClassDef::find(std::u16string_view propertyName) const {
    if (keys.size() != properties.size()) {  // still being read
        for (std::size_t i = 0; i < properties.size(); ++i)
            if (sameName(properties[i].name, propertyName)) return int(i);
        return -1;
    }
    const uint32_t key = nameKey(propertyName);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key && sameName(properties[i].name, propertyName)) return int(i);
    return -1;
}

void ClassDef::seal() {
    keys.clear();
    for (const PropertyDef& p : properties) keys.push_back(nameKey(p.name));
}

const MethodDef* ClassDef::method(std::u16string_view methodName) const {
    for (const MethodDef& m : methods)
        if (sameName(m.name, methodName)) return &m;
    return nullptr;
}

bool ClassDef::inheritsFrom(std::u16string_view ancestor) const {
    for (const ClassDef* c = base.get(); c != nullptr; c = c->base.get())
        if (sameName(c->name, ancestor)) return true;
    return false;
}

VARTYPE variantTypeOf(CIMTYPE type) {
    VARTYPE array = (type & CIM_FLAG_ARRAY) ? VARTYPE(VT_ARRAY) : VARTYPE(0);
    switch (type & ~CIM_FLAG_ARRAY) {
        case CIM_SINT8: case CIM_SINT16: case CIM_CHAR16: return VARTYPE(array | VT_I2);
        case CIM_UINT8: return VARTYPE(array | VT_UI1);
        case CIM_UINT16: case CIM_SINT32: case CIM_UINT32: return VARTYPE(array | VT_I4);
        case CIM_REAL32: return VARTYPE(array | VT_R4);
        case CIM_REAL64: return VARTYPE(array | VT_R8);
        case CIM_BOOLEAN: return VARTYPE(array | VT_BOOL);
        case CIM_OBJECT: return VARTYPE(array | VT_UNKNOWN);
        default: return VARTYPE(array | VT_BSTR);  // 64-bit integers, datetime, string, reference
    }
}

std::u16string cimTypeName(const PropertyDef& property) {
    std::u16string name;
    switch (property.type & ~CIM_FLAG_ARRAY) {
        case CIM_SINT8: name = u"sint8"; break;
        case CIM_UINT8: name = u"uint8"; break;
        case CIM_SINT16: name = u"sint16"; break;
        case CIM_UINT16: name = u"uint16"; break;
        case CIM_SINT32: name = u"sint32"; break;
        case CIM_UINT32: name = u"uint32"; break;
        case CIM_SINT64: name = u"sint64"; break;
        case CIM_UINT64: name = u"uint64"; break;
        case CIM_REAL32: name = u"real32"; break;
        case CIM_REAL64: name = u"real64"; break;
        case CIM_BOOLEAN: name = u"boolean"; break;
        case CIM_STRING: name = u"string"; break;
        case CIM_CHAR16: name = u"char16"; break;
        case CIM_DATETIME: name = u"datetime"; break;
        case CIM_OBJECT: name = property.objectClass.empty() ? u"object" : u"object:" + property.objectClass; break;
        default: name = u"string"; break;
    }
    return name;
}

}  // namespace kvt::wbem
