/*
 * Turns the input bytes into a text, passes it through both escaping calls, and tests the result
 * three ways: by searching for a line feed, by parsing it as a parameter's value, and by decoding
 * it. The first test that fails ends the check and sets the failure.
 */
#include "tagescapecheck.h"

#include <algorithm>

#include "Euit_Tag.h"
#include "RWWString.h"
#include "ZQRC.h"
#include "tagescapes.h"

namespace {

ZQSTRING textOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    if (data[0] % 2 == 0) return RWWString(std::string_view(bytes, size - 1), RWWString::multiByte);
    ZQSTRING text;
    // A byte left without a partner is dropped: four bytes with an odd first one give a single
    // unit, from data[1] and data[2].
    for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

// The encoded value as a written parameter line, with a parameter after it.
std::string checkParsed(const ZQSTRING& encoded) {
    try {
        Euit_Tag tag(ZQSTRING(":INSTANCE.    VALUE(") + encoded + ")    NEXT(1)");
        tag.build_parm_list();
        // A parenthesis left unescaped in the value could end it early or swallow NEXT, which the
        // count and the comparisons below would show.
        if (tag.parm_count() != 2) return "the value parses as " + std::to_string(tag.parm_count()) + " parameters";
        // The grammar drops a value's leading blanks; the rest is kept.
        const std::size_t start = std::min(encoded.find_first_not_of(u' '), encoded.size());
        // For an empty or all-blank text the search gives npos, which min turns into the size, so
        // substr gives an empty text instead of throwing.
        if (tag.get_ith_parm(0).value() != encoded.substr(start)) return "the value parses as another text";
        if (tag.get_ith_parm(1).value() != ZQSTRING("1")) return "the parameter after the value is changed";
    } catch (const ZQRC& rc) {
        return "the value does not parse: " + std::to_string(rc.GetCode());
    }
    return {};
}

}  // namespace

TagEscapeCheck checkTagEscapeInput(const std::uint8_t* data, std::size_t size) {
    TagEscapeCheck result;
    const ZQSTRING text = textOf(data, size);
    ZQSTRING encoded = text;
    tag_escape_newlines(tag_escape_parens(encoded));
    if (encoded.find(u'\n') != ZQSTRING::npos) {
        result.failure = "the encoded text holds a line feed";
        return result;
    }
    if (result.failure = checkParsed(encoded); !result.failure.empty()) return result;
    result.holdsEscapes = text.contains(u":NL. ") || text.contains(u":TAB. ");
    ZQSTRING expected = text;
    if (result.holdsEscapes) decode_escapes(expected);
    if (std::get<ZQSTRING>(decode_value(encoded, ValueForm::LongText)) != expected)
        result.failure = "decoding does not give the text back";
    return result;
}
