/*
 * Splits a connect string into items that tile it without gaps, so the functions that drop or mask
 * passwords can rebuild the rest character for character. connectItems walks the text, itemAt
 * finds the bounds of one item, and bracedValue reads values in which a ";" does not end the item.
 */
#include "connectitems.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kBlanks = u" \t";

std::u16string_view trimmed(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks alone ends here, as substr would throw on npos.
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// The braced value whose "{" is text[at]: its text into value; the index
// after the closing brace (the text's end when there is none).
std::size_t bracedValue(std::u16string_view text, std::size_t at, std::u16string& value) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        // A doubled brace is data and a single one ends the value: "{a}}b}" yields "a}b".
        if (text[i] == u'}') {
            if (i + 1 < text.size() && text[i + 1] == u'}') {
                value += u'}';
                i += 2;
                continue;
            }
            return i + 1;
        }
        value += text[i++];
    }
    return i;
}

// The item that starts at at.
ConnectItem itemAt(std::u16string_view text, std::size_t at) {
    ConnectItem item;
    item.begin = at;
    const std::size_t equals = text.find(u'=', at);
    const std::size_t semicolon = text.find(u';', at);
    // npos is the largest index, so a missing ";" never counts as before "=". In "abc;PWD=x" the
    // ";" at 3 precedes the "=" at 7, so "abc;" is an item without key that ends at 4.
    if (equals == std::u16string_view::npos || semicolon < equals) {
        item.end = semicolon == std::u16string_view::npos ? text.size() : semicolon + 1;
        return item;
    }
    item.hasKey = true;
    item.key = text.substr(at, equals - at);
    std::size_t value = text.find_first_not_of(kBlanks, equals + 1);
    if (value != std::u16string_view::npos && text[value] == u'{') {
        item.valueBegin = value;
        item.valueEnd = bracedValue(text, value, item.value);
    } else {
        item.valueBegin = equals + 1;
        // min turns npos, when no ";" follows, into the text's end.
        item.valueEnd = std::min(text.find(u';', equals + 1), text.size());
        item.value = text.substr(item.valueBegin, item.valueEnd - item.valueBegin);
    }
    // Whatever follows a closing brace up to the ";" is the item's too.
    const std::size_t next = text.find(u';', item.valueEnd);
    item.end = next == std::u16string_view::npos ? text.size() : next + 1;
    return item;
}

}  // namespace

std::vector<ConnectItem> connectItems(std::u16string_view connectString) {
    std::vector<ConnectItem> items;
    // Each item ends past its start, even a lone ";", so the walk terminates; an empty string
    // gives no items.
    for (std::size_t at = 0; at < connectString.size(); at = items.back().end)
        items.push_back(itemAt(connectString, at));
    return items;
}

bool isPasswordItem(const ConnectItem& item) {
    if (!item.hasKey) return false;
    std::u16string upper(trimmed(item.key));
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper == u"PWD" || upper == u"PASSWD" || upper == u"PASSWORD";
}

ZQSTRING withoutPasswords(const ZQSTRING& connectString) {
    const std::u16string_view text(connectString);
    std::u16string kept;
    for (const ConnectItem& item : connectItems(text))
        if (!isPasswordItem(item)) kept += text.substr(item.begin, item.end - item.begin);
    return ZQSTRING(kept);
}

ZQSTRING maskedPasswords(const ZQSTRING& connectString) {
    const std::u16string_view text(connectString);
    std::u16string shown;
    for (const ConnectItem& item : connectItems(text)) {
        if (!isPasswordItem(item)) {
            shown += text.substr(item.begin, item.end - item.begin);
            continue;
        }
        // "PWD={a;b};" has its value from 4 to 9 and comes out as "PWD=xxxxx;".
        shown += text.substr(item.begin, item.valueBegin - item.begin);
        shown += u"xxxxx";
        shown += text.substr(item.valueEnd, item.end - item.valueEnd);
    }
    return ZQSTRING(shown);
}
