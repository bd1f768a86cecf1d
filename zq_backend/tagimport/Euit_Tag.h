// Euit_Tag: one tag of a tag-language file, ":NAME." and what follows it:
// its tag line and every continuation line, joined without separator, line
// ends removed. The name, the text between the ":" and the first "." of the
// tag line, gives its kind; the text after that "." holds its parameters,
// which build_parm_list parses for the kinds that carry some.
#pragma once

#include <cstddef>

#include "Euit_ParmList.h"
#include "ZQSTRING.h"

class Euit_Tag {
public:
    // The kinds, in the order the names are looked up.
    enum Kind {
        DISKCNTL = 0,
        COMMENT = 1,
        ACTION = 2,
        OBJECT = 3,
        RELTYPE = 4,
        INSTANCE = 5,
        PROPERTY = 6,
        COMMIT = 7,
        Unnamed = 8,  // no tag line read yet
    };

    // An empty tag without a name.
    Euit_Tag() = default;
    // The tag that the tag line begins (its first character is ":"). Raises
    // 13217, token 1 the name, for a name outside the eight.
    explicit Euit_Tag(ZQSTRING line);
    // A tag is moved from the reader to its tag set, never copied.
    Euit_Tag(Euit_Tag&&) noexcept = default;
    Euit_Tag& operator=(Euit_Tag&&) noexcept = default;
    Euit_Tag(const Euit_Tag&) = delete;
    Euit_Tag& operator=(const Euit_Tag&) = delete;

    // Appends a continuation line, as it was read.
    void append_text(std::u16string_view line) { text_.append(line); }

    // Parses the parameters of an ACTION, OBJECT, RELTYPE, INSTANCE or
    // COMMIT tag (the other kinds carry none), replacing any parsed before.
    // Blanks are spaces only. Raises 13222 (token 1 the parameter's name) for
    // a parameter without its "(" or its closing ")", and 13221 for an
    // unquoted "(" inside a sub-parameter's value.
    void build_parm_list();

    const ZQSTRING& name() const { return name_; }
    Kind kind() const { return kind_; }
    const ZQSTRING& text() const { return text_; }

    bool has_parm(const ZQSTRING& name) const { return parms_.getElem(name) != nullptr; }
    // The first parameter named name; null when there is none.
    const Euit_Parm* find_parm(const ZQSTRING& name) const { return parms_.getElem(name); }
    const Euit_Parm& get_ith_parm(std::size_t i) const { return parms_[i]; }
    std::size_t parm_count() const { return parms_.entries(); }
    const Euit_ParmList& parms() const { return parms_; }
    void add_parm(Euit_Parm parm) { parms_.append(std::move(parm)); }

private:
    ZQSTRING text_;
    ZQSTRING name_;
    Kind kind_ = Unnamed;
    std::size_t parmStart_ = 0;  // where the parameter text begins in text_
    Euit_ParmList parms_;
};
