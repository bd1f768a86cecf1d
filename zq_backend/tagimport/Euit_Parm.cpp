/*
 * Holds the parts of a parameter that need more than a one-line accessor: blank trimming, copying
 * by name and value, and the text form.
 */
#include "Euit_Parm.h"

#include <type_traits>

// The lists grow by moving their elements; a copy would drop sub-parameters.
static_assert(std::is_nothrow_move_constructible_v<Euit_Parm>);

namespace {

std::u16string_view trimBlanks(std::u16string_view s) {
    const std::size_t first = s.find_first_not_of(u' ');
    // Without this, text of blanks alone would reach substr with npos and throw.
    if (first == std::u16string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

}  // namespace

Euit_Parm::Euit_Parm(std::u16string_view name) : name_(trimBlanks(name)) {}

Euit_Parm::Euit_Parm(const Euit_Parm& other) : name_(other.name_), value_(other.value_) {}

Euit_Parm& Euit_Parm::operator=(const Euit_Parm& other) {
    // Moving from a fresh copy also resets the type and drops old sub-parameters; the guard keeps
    // self-assignment from losing them.
    if (this != &other) *this = Euit_Parm(other);
    return *this;
}

void Euit_Parm::set_parm_name(std::u16string_view name) { name_.assign(trimBlanks(name)); }

ZQSTRING Euit_Parm::toString() const { return name_ + "(" + value_ + ") "; }
