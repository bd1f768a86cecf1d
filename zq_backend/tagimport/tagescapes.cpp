#include "tagescapes.h"

#include <cstdlib>
#include <string_view>

namespace {

// Replaces every occurrence of from, scanning from the left and going on
// after each replacement, so that what a replacement writes is never looked
// at again. One pass: linear in the text however many replacements it makes.
ZQSTRING& replaceEach(ZQSTRING& text, std::u16string_view from, std::u16string_view to) {
    std::size_t found = text.find(from);
    if (found == ZQSTRING::npos) return text;
    std::u16string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; found != ZQSTRING::npos; found = text.find(from, done)) {
        out.append(text, done, found - done).append(to);
        done = found + from.size();
    }
    out.append(text, done);
    text.swap(out);
    return text;
}

constexpr std::u16string_view kOpen = u"(", kClose = u")";
constexpr std::u16string_view kQuotedOpen = u"'('", kQuotedClose = u"')'";
constexpr std::u16string_view kLineFeed = u"\n", kTab = u"\t";
constexpr std::u16string_view kLineFeedEscape = u":NL. ", kTabEscape = u":TAB. ";

// strtol's reading, as the C library's atol: leading white space, a sign,
// the digits up to the first other character; out of range saturates.
long decimalOf(const ZQSTRING& value) {
    const RWCString text = value.toAscii();
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

ZQSTRING& tag_escape_parens(ZQSTRING& value) {
    return replaceEach(replaceEach(value, kOpen, kQuotedOpen), kClose, kQuotedClose);
}

ZQSTRING& tag_escape_newlines(ZQSTRING& value) {
    return replaceEach(replaceEach(value, kLineFeed, kLineFeedEscape), kTab, kTabEscape);
}

bool tag_quoted_paren_at(std::u16string_view text, std::size_t pos) {
    return pos + 2 < text.size() && text[pos] == u'\'' && (text[pos + 1] == u'(' || text[pos + 1] == u')') &&
           text[pos + 2] == u'\'';
}

ZQSTRING& tag_unescape_parens(ZQSTRING& value) {
    return replaceEach(replaceEach(value, kQuotedOpen, kOpen), kQuotedClose, kClose);
}

ZQSTRING& decode_escapes(ZQSTRING& value) {
    return replaceEach(replaceEach(value, kLineFeedEscape, kLineFeed), kTabEscape, kTab);
}

TagValue decode_value(const ZQSTRING& value, ValueForm form) {
    ZQSTRING text = value;
    switch (form) {
        case ValueForm::Raw:
            return text;
        case ValueForm::Text:
            return unquote_parens(text);
        case ValueForm::LongText:
            return decode_escapes(unquote_parens(text));
        case ValueForm::Number:
            return decimalOf(value);
        case ValueForm::Flag:
            return value == ZQSTRING("Y") ? 1L : 0L;
    }
    return text;
}
