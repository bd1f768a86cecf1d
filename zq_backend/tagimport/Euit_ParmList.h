// Euit_ParmList: an ordered list of parameters that owns them; the
// parameters of a tag, and the key list that identifies an object in a tag
// file (its text form is what a relation's SOURCEKEY or TARGETKEY holds).
#pragma once

#include <cstddef>
#include <vector>

#include "Euit_Parm.h"
#include "ZQSTRING.h"

class Euit_ParmList {
public:
    Euit_ParmList() = default;
    // A copy holds the other list's names and values, in order (copy()).
    Euit_ParmList(const Euit_ParmList& other) { copy(other); }
    Euit_ParmList& operator=(const Euit_ParmList& other);
    Euit_ParmList(Euit_ParmList&&) noexcept = default;
    Euit_ParmList& operator=(Euit_ParmList&&) noexcept = default;
    ~Euit_ParmList() = default;

    // Empties the list, then appends a plain parameter with the name and the
    // value of each of other's parameters, in order: types and sub-parameters
    // are not copied.
    void copy(const Euit_ParmList& other);

    // The first parameter whose name equals name exactly; null when none does.
    const Euit_Parm* getElem(const ZQSTRING& name) const;
    // The value of getElem(name); raises 13233 (token 1 the name) when the
    // list holds no such parameter.
    ZQSTRING getValue(const ZQSTRING& name) const;

    // The same parameters, by name and value, in any order: both lists hold
    // each (name, value) pair equally often. Types and sub-parameters take no
    // part.
    bool operator==(const Euit_ParmList& other) const;

    // NAME(VALUE) and one blank for each parameter, in order; empty for an
    // empty list.
    ZQSTRING toString() const;

    // Appends a plain parameter: the name trimmed of blanks, the value as
    // given (already encoded). A name already in the list is added again.
    void insertElem(const ZQSTRING& name, const ZQSTRING& value);
    // Appends a parameter, which the list then owns.
    void append(Euit_Parm parm) { parms_.push_back(std::move(parm)); }

    std::size_t entries() const { return parms_.size(); }
    bool empty() const { return parms_.empty(); }
    // The i-th parameter, counted from 0; i < entries().
    const Euit_Parm& operator[](std::size_t i) const { return parms_[i]; }
    Euit_Parm& back() { return parms_.back(); }
    auto begin() const { return parms_.begin(); }
    auto end() const { return parms_.end(); }

private:
    std::vector<Euit_Parm> parms_;
};
