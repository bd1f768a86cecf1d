#include "Euit_ParmList.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "tagcodes.h"

namespace {

using NameValue = std::pair<std::u16string_view, std::u16string_view>;

std::vector<NameValue> sortedPairs(const Euit_ParmList& list) {
    std::vector<NameValue> pairs;
    pairs.reserve(list.entries());
    for (const Euit_Parm& p : list) pairs.emplace_back(p.name(), p.value());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

Euit_ParmList& Euit_ParmList::operator=(const Euit_ParmList& other) {
    if (this != &other) copy(other);
    return *this;
}

void Euit_ParmList::copy(const Euit_ParmList& other) {
    std::vector<Euit_Parm> copied(other.parms_.begin(), other.parms_.end());
    parms_ = std::move(copied);
}

const Euit_Parm* Euit_ParmList::getElem(const ZQSTRING& name) const {
    const auto found = std::find_if(parms_.begin(), parms_.end(),
                                    [&](const Euit_Parm& p) { return p.name() == name; });
    return found == parms_.end() ? nullptr : &*found;
}

ZQSTRING Euit_ParmList::getValue(const ZQSTRING& name) const {
    if (const Euit_Parm* parm = getElem(name)) return parm->value();
    throw tagFailure(tagcode::kNoSuchParm, tagcode::kParmsModule, "Euit_ParmList::getValue", {name});
}

// Compared as sorted (name, value) pairs: a name that stands twice is matched
// occurrence by occurrence, so a list always equals its own copy and never
// equals a list that only shares its first value of that name.
bool Euit_ParmList::operator==(const Euit_ParmList& other) const {
    return entries() == other.entries() && sortedPairs(*this) == sortedPairs(other);
}

ZQSTRING Euit_ParmList::toString() const {
    ZQSTRING text;
    for (const Euit_Parm& p : parms_) text += p.toString();
    return text;
}

void Euit_ParmList::insertElem(const ZQSTRING& name, const ZQSTRING& value) {
    Euit_Parm parm(name);
    parm.set_parm_value(value);
    parms_.push_back(std::move(parm));
}
