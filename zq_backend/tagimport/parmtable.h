// The parameter vocabulary of an import rule as one constant table: each
// row names a parameter (exact, case-sensitive), the form its value is taken
// in and the setter of the metadata class it goes to. applyParm finds the
// row of one instance parameter and applies it; a name without a row (the
// key parameters that the table does not list included) is ignored.
//
// A long text, and a row marked onlyWhenGiven, changes nothing for an empty
// value. A row marked keepsDefaultName skips the value "-99999", with which
// the tag file names the default object, so that it keeps its stored name.
// A setter's failure is thrown unless the row drops it; a value over its
// column's limit (3110) names the parameter as token 1 and the column as
// token 2 (the parameter again where the class names none).
#pragma once

#include <span>
#include <type_traits>

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"
#include "tagescapes.h"

template <class C>
struct ParmRow {
    const char* name;
    ValueForm form;
    ZQRC (*apply)(C& object, const TagValue& value);
    bool onlyWhenGiven = false;
    bool resultIgnored = false;
    bool keepsDefaultName = false;
};

inline ZQSTRING valueText(const TagValue& v) { return std::get<ZQSTRING>(v); }
inline long valueNumber(const TagValue& v) { return std::get<long>(v); }
inline int valueFlag(const TagValue& v) { return static_cast<int>(std::get<long>(v)); }

// rc, naming the parameter when it is 3110.
ZQRC namingParm(ZQRC rc, const ZQSTRING& parmName);

// True when the row changes nothing for this value.
bool skipsValue(ValueForm form, bool onlyWhenGiven, bool keepsDefaultName, const ZQSTRING& value);

template <class C>
void applyParm(std::span<const ParmRow<C>> rows, DIRBase& object, const Euit_Parm& parm) {
    for (const ParmRow<C>& row : rows) {
        if (parm.name() != ZQSTRING(row.name)) continue;
        if (skipsValue(row.form, row.onlyWhenGiven, row.keepsDefaultName, parm.value())) return;
        const ZQRC rc = row.apply(static_cast<C&>(object), decode_value(parm.value(), row.form));
        if (rc != 0 && !row.resultIgnored) throw namingParm(rc, parm.name());
        return;
    }
}

// The parameters that mean the same for every class: the name (text), the
// short description and the long description (long texts); and the contact
// (text) of the classes that have one.
template <class C>
ZQRC setNameParm(C& object, const TagValue& v) {
    return object.setName(valueText(v));
}
template <class C>
ZQRC setShortDescriptionParm(C& object, const TagValue& v) {
    return object.setShortDescription(valueText(v));
}
template <class C>
ZQRC setLongDescriptionParm(C& object, const TagValue& v) {
    object.setLongDescription(valueText(v));
    return ZQRC();
}

// Rows whose value goes to one setter of the class: a text as it is, a
// number or flag converted to the setter's parameter type.
template <class>
struct SetterOf;
template <class C, class A>
struct SetterOf<ZQRC (C::*)(A)> {
    using Class = C;
    using Arg = std::remove_cvref_t<A>;
};

template <auto setter>
constexpr ParmRow<typename SetterOf<decltype(setter)>::Class> textRow(const char* name, ValueForm form,
                                                                      bool onlyWhenGiven = false) {
    using C = typename SetterOf<decltype(setter)>::Class;
    return {.name = name,
            .form = form,
            .apply = [](C& object, const TagValue& v) { return (object.*setter)(valueText(v)); },
            .onlyWhenGiven = onlyWhenGiven};
}

template <auto setter>
constexpr ParmRow<typename SetterOf<decltype(setter)>::Class> numberRow(const char* name,
                                                                        ValueForm form = ValueForm::Number,
                                                                        bool resultIgnored = false) {
    using S = SetterOf<decltype(setter)>;
    return {.name = name,
            .form = form,
            .apply = [](typename S::Class& object,
                        const TagValue& v) { return (object.*setter)(static_cast<typename S::Arg>(valueNumber(v))); },
            .resultIgnored = resultIgnored};
}

// A flag of the class ("Y" gives 1), to an int setter.
template <auto setter>
constexpr ParmRow<typename SetterOf<decltype(setter)>::Class> flagRow(const char* name, bool resultIgnored = false) {
    return numberRow<setter>(name, ValueForm::Flag, resultIgnored);
}

// A long text of the class, to a setter that keeps the held text for an
// empty one.
template <class>
struct TextSinkOf;
template <class C>
struct TextSinkOf<void (C::*)(const ZQSTRING&)> {
    using Class = C;
};

template <auto setter>
constexpr ParmRow<typename TextSinkOf<decltype(setter)>::Class> longTextRow(const char* name) {
    using C = typename TextSinkOf<decltype(setter)>::Class;
    return {.name = name, .form = ValueForm::LongText, .apply = [](C& object, const TagValue& v) {
                (object.*setter)(valueText(v));
                return ZQRC();
            }};
}

template <class C>
ZQRC setContactParm(C& object, const TagValue& v) {
    return object.setContact(valueText(v));
}

template <class C>
constexpr ParmRow<C> nameRow(bool keepsDefaultName = false) {
    return {.name = "NAME", .form = ValueForm::LongText, .apply = setNameParm<C>, .keepsDefaultName = keepsDefaultName};
}
template <class C>
constexpr ParmRow<C> shortDescriptionRow() {
    return {.name = "SHRTDESC", .form = ValueForm::LongText, .apply = setShortDescriptionParm<C>};
}
template <class C>
constexpr ParmRow<C> longDescriptionRow() {
    return {.name = "LONGDESC", .form = ValueForm::LongText, .apply = setLongDescriptionParm<C>};
}
template <class C>
constexpr ParmRow<C> contactRow() {
    return {.name = "CONTACT", .form = ValueForm::Text, .apply = setContactParm<C>};
}
