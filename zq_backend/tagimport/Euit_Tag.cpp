#include "Euit_Tag.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tagcodes.h"
#include "tagescapes.h"

namespace {

constexpr std::array<std::u16string_view, 8> kTagNames = {
    u"DISKCNTL", u"COMMENT", u"ACTION", u"OBJECT", u"RELTYPE", u"INSTANCE", u"PROPERTY", u"COMMIT"};

bool carriesParameters(Euit_Tag::Kind kind) {
    return kind == Euit_Tag::ACTION || kind == Euit_Tag::OBJECT || kind == Euit_Tag::RELTYPE ||
           kind == Euit_Tag::INSTANCE || kind == Euit_Tag::COMMIT;
}

// The parameter grammar, one pass over the text with two states:
//
//   name expected:  blanks; ")" closes an open nested parameter; else a name
//                   up to a blank, "(" or the end, then anything up to "("
//   value:          blanks, then the value up to its unquoted ")"; an
//                   unquoted "(" first makes the parameter nested: the text
//                   before it names the first sub-parameter
//
// "'('" and "')'" are a value's quoted parentheses, stepped over whole. The
// current parameter is always the list's last, the current sub-parameter
// always its last.
class ParmParser {
public:
    ParmParser(std::u16string_view text, Euit_ParmList& parms) : text_(text), parms_(parms) {}

    void run() {
        while (nameExpected()) value();
    }

private:
    static constexpr const char* kMethod = "Euit_Tag::build_parm_list";

    bool atEnd() const { return pos_ >= text_.size(); }
    bool at(char16_t c) const { return !atEnd() && text_[pos_] == c; }
    void skipBlanks() {
        while (at(u' ')) ++pos_;
    }
    bool atQuotedParen() const { return tag_quoted_paren_at(text_, pos_); }
    Euit_Parm& current() { return nested_ ? parms_.back().last_subparm() : parms_.back(); }

    [[noreturn]] void fail(int code) {
        throw tagFailure(code, tagcode::kTagsModule, kMethod, {current().name()});
    }

    // Reads a name and steps over its "("; false at the end of the text.
    bool nameExpected() {
        skipBlanks();
        if (nested_ && at(u')')) {
            nested_ = false;
            ++pos_;
            skipBlanks();
        }
        if (atEnd()) return false;
        const std::size_t start = pos_;
        while (!atEnd() && !at(u' ') && !at(u'(')) ++pos_;
        Euit_Parm parm(text_.substr(start, pos_ - start));
        if (nested_)
            parms_.back().add_subparm(std::move(parm));
        else
            parms_.append(std::move(parm));
        pos_ = std::min(text_.find(u'(', pos_), text_.size());
        if (atEnd()) fail(tagcode::kParmNotClosed);
        ++pos_;
        return true;
    }

    // Reads a value up to its closing ")" and steps over it.
    void value() {
        skipBlanks();
        std::size_t start = pos_;
        while (!atEnd()) {
            if (atQuotedParen()) {
                pos_ += 3;
            } else if (at(u'(')) {
                if (nested_) fail(tagcode::kNestedTooDeep);
                openNested(start);
                start = pos_;
            } else if (at(u')')) {
                current().set_parm_value(text_.substr(start, pos_ - start));
                ++pos_;
                return;
            } else {
                ++pos_;
            }
        }
        fail(tagcode::kParmNotClosed);
    }

    // The "(" at pos_ makes the current parameter nested; the text from
    // start names its first sub-parameter, whose value begins after blanks.
    void openNested(std::size_t start) {
        Euit_Parm& parm = parms_.back();
        parm.set_parm_type(Nested);
        parm.add_subparm(Euit_Parm(text_.substr(start, pos_ - start)));
        nested_ = true;
        ++pos_;
        skipBlanks();
    }

    std::u16string_view text_;
    Euit_ParmList& parms_;
    std::size_t pos_ = 0;
    bool nested_ = false;
};

}  // namespace

Euit_Tag::Euit_Tag(ZQSTRING line) : text_(std::move(line)) {
    // The name runs from after the ":" to the first "."; a tag line without
    // "." is all name, and its parameters begin on the next line.
    const std::size_t from = text_.starts_with(u':') ? 1 : 0;
    const std::size_t dot = std::min(text_.find(u'.', from), text_.size());
    name_.assign(std::u16string_view(text_).substr(from, dot - from));
    parmStart_ = std::min(dot + 1, text_.size());
    const auto found = std::find(kTagNames.begin(), kTagNames.end(), std::u16string_view(name_));
    if (found == kTagNames.end())
        throw tagFailure(tagcode::kUnknownTag, tagcode::kTagsModule, "Euit_Tag::parse_tag", {name_});
    kind_ = static_cast<Kind>(found - kTagNames.begin());
}

void Euit_Tag::build_parm_list() {
    parms_ = Euit_ParmList();
    if (!carriesParameters(kind_)) return;
    ParmParser(std::u16string_view(text_).substr(parmStart_), parms_).run();
}
