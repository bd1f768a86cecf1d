// ZQConfigurationElement: one row of the configuration table, owned by a
// component and named, holding a text or an integer. Two elements are equal
// when their components are equal and their names are exactly equal.
#pragma once

#include "ComponentEnum.h"
#include "ZQSTRING.h"

class ZQConfigurationElement {
public:
    ZQConfigurationElement() = default;
    ZQConfigurationElement(ComponentEnum component, const ZQSTRING& name, int isString,
                           const ZQSTRING& valueString, int valueInt, const ZQSTRING& shortName)
        : component(component), name(name), isString(isString), valueString(valueString),
          valueInt(valueInt), shortName(shortName) {}

    bool operator==(const ZQConfigurationElement& o) const {
        return component == o.component && name == o.name;
    }

    // Copies all six fields, in this parameter order.
    void get(ComponentEnum& component, ZQSTRING& name, ZQSTRING& shortName, int& isString,
             ZQSTRING& valueString, long& valueInt) const;
    // Six detail lines while the "ZQOdbc" level is above 0 and the runtime
    // level is 3 or more; the value of the row "password" is masked.
    void print() const;

    ComponentEnum component = COMP_NONE;
    ZQSTRING name;
    int isString = 0;       // 1 for a text row, 0 for an integer row
    ZQSTRING valueString;   // empty for integer rows made in memory
    int valueInt = 0;       // 0 for text rows made in memory
    ZQSTRING shortName;
};
