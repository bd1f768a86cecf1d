// Euit_Parm: one parameter of a tag-language file, NAME(VALUE), or a nested
// parameter NAME(SUB(VALUE) SUB(VALUE) ) whose content is its sub-parameters
// (one level deep). The value is kept as read: quoted parentheses and the
// line-break escapes stay in it until a reader decodes it (tagescapes.h).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "ZQSTRING.h"

// The kind of a parameter.
enum Parm_Type {
    Plain = 0,   // a value
    Nested = 1,  // sub-parameters
};

// The value that stands for "not given"; as the NAME key of a security group
// or an agent site it names the default one.
inline constexpr std::u16string_view kAbsentValue = u"-99999";

class Euit_Parm {
public:
    // A plain parameter with an empty value; the name is trimmed of blanks.
    explicit Euit_Parm(std::u16string_view name = {});
    // A copy is the name and the value only: a plain parameter without
    // sub-parameters, so the copy of a nested key is an empty value.
    Euit_Parm(const Euit_Parm& other);
    Euit_Parm& operator=(const Euit_Parm& other);
    // A move keeps everything.
    Euit_Parm(Euit_Parm&&) noexcept = default;
    Euit_Parm& operator=(Euit_Parm&&) noexcept = default;
    ~Euit_Parm() = default;

    // Stores the name without leading and trailing blanks (spaces).
    void set_parm_name(std::u16string_view name);
    void set_parm_type(Parm_Type type) { type_ = type; }
    // Stores the value unchanged.
    void set_parm_value(std::u16string_view value) { value_.assign(value); }
    // Appends a sub-parameter, which this parameter then owns.
    void add_subparm(Euit_Parm parm) { subparms_.push_back(std::move(parm)); }

    ZQSTRING get_parm_name() const { return name_; }
    ZQSTRING get_parm_value() const { return value_; }
    const ZQSTRING& name() const { return name_; }
    const ZQSTRING& value() const { return value_; }
    Parm_Type get_parm_type() const { return type_; }
    std::size_t subparm_count() const { return subparms_.size(); }
    // The i-th sub-parameter, counted from 0; i < subparm_count().
    const Euit_Parm& get_ith_subparm(std::size_t i) const { return subparms_[i]; }
    Euit_Parm& last_subparm() { return subparms_.back(); }

    // NAME(VALUE) and one blank: a key-list element as the writer puts it.
    // The type and the sub-parameters take no part.
    ZQSTRING toString() const;

private:
    ZQSTRING name_;
    Parm_Type type_ = Plain;
    ZQSTRING value_;
    std::vector<Euit_Parm> subparms_;
};
