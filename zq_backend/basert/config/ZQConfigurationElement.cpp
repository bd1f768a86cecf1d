#include "ZQConfigurationElement.h"

#include "masking.h"
#include "trace.h"
#include "tracelevels.h"

void ZQConfigurationElement::get(ComponentEnum& c, ZQSTRING& n, ZQSTRING& s, int& isText,
                                 ZQSTRING& text, long& number) const {
    c = component;
    n = name;
    s = shortName;
    isText = isString;
    text = valueString;
    number = valueInt;
}

void ZQConfigurationElement::print() const {
    if (traceLevel(COMP_ZQODBC) <= 0 || getDebugBasert() < 3)
        return;
    const ZQSTRING shown = name == ZQSTRING("password") ? maskText(valueString) : valueString;
    traceDetail(kBasertTs, "vcconfigElement::print Component = ",
                ComponentEnumToString(component).toAscii());
    traceDetail(kBasertTs, "vcconfigElement::print isString= ", isString);
    traceDetail(kBasertTs, "vcconfigElement::print name= ", name.toAscii());
    traceDetail(kBasertTs, "vcconfigElement::print shortName= ", shortName.toAscii());
    traceDetail(kBasertTs, "vcconfigElement::print valueInt = ", valueInt);
    traceDetail(kBasertTs, "vcconfigElement::print valueString = ", shown.toAscii());
}
