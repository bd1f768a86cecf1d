/*
 * Copies a connect string item by item, dropping those whose keyword names a password. One
 * function finds where an item ends, braces included, and another judges its keyword, so a
 * semicolon inside a braced value doesn't split the item.
 */
#include "connectpasswords.h"

#include <string_view>

namespace {

constexpr std::u16string_view kBlanks = u" \t";

std::u16string_view trimmed(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

bool isPasswordKeyword(std::u16string_view keyword) {
    std::u16string upper(trimmed(keyword));
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper == u"PWD" || upper == u"PASSWD" || upper == u"PASSWORD";
}

// Where the item that starts at start ends: after its ";", or at the end.
std::size_t itemEnd(std::u16string_view text, std::size_t start) {
    const std::size_t semicolon = text.find(u';', start), equals = text.find(u'=', start);
    std::size_t from = start;
    // With no semicolon left, npos is the largest value, so the last item passes this test too.
    if (equals != std::u16string_view::npos && equals < semicolon) {
        const std::size_t value = text.find_first_not_of(kBlanks, equals + 1);
        if (value != std::u16string_view::npos && text[value] == u'{') {
            // Up to the closing brace; "}}" inside stands for one "}".
            std::size_t at = value + 1;
            for (; at < text.size(); ++at) {
                if (text[at] != u'}') continue;
                if (at + 1 < text.size() && text[at + 1] == u'}') {
                    ++at;
                    continue;
                }
                break;
            }
            // An unclosed brace leaves from at the text's size, so the item takes all the rest.
            from = at;
        }
    }
    const std::size_t end = text.find(u';', from);
    return end == std::u16string_view::npos ? text.size() : end + 1;
}

}  // namespace

ZQSTRING withoutPasswords(const ZQSTRING& connectString) {
    const std::u16string_view text(connectString);
    std::u16string kept;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = itemEnd(text, start);
        const std::size_t equals = text.find(u'=', start);
        // The "=" found may belong to a later item; in "A;PWD=x" the first item ends at 2 and "="
        // is at 5, so "A;" is kept.
        const bool hasKeyword = equals != std::u16string_view::npos && equals < end;
        if (!hasKeyword || !isPasswordKeyword(text.substr(start, equals - start)))
            kept += text.substr(start, end - start);
        start = end;
    }
    return ZQSTRING(kept);
}
