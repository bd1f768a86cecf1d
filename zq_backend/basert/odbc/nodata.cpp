#include "nodata.h"

#include <sqlext.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace {

// The words looked for are ASCII, and only ASCII letters fold to them, so
// the folding and the name characters below need no table. (This runs for
// every statement at every execution.)
char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool isNamePart(char16_t c) {
    const char16_t upper = upperAscii(c);
    return (upper >= u'A' && upper <= u'Z') || upper == u'_' || (upper >= u'0' && upper <= u'9');
}

// Whether the name that runs from at to end is the word, in any case.
bool isWord(const char16_t* text, std::size_t at, std::size_t end, std::u16string_view word) {
    if (end - at != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upperAscii(text[at + k]) != word[k]) return false;
    return true;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The end of the name that starts at at (at itself when none starts there).
std::size_t nameEnd(const char16_t* text, std::size_t size, std::size_t at) {
    while (at < size && isNamePart(text[at])) ++at;
    return at;
}

// Whether the statement (after blanks) starts with the word, followed by
// anything but a letter.
bool startsWithWord(const ZQSTRING& statement, std::u16string_view word) {
    const char16_t* text = statement.data();
    const std::size_t size = statement.size();
    std::size_t at = 0;
    while (at < size && isBlank(text[at])) ++at;
    for (char16_t letter : word) {
        if (at >= size || upperAscii(text[at]) != letter) return false;
        ++at;
    }
    if (at == size) return true;
    const char16_t next = upperAscii(text[at]);
    return !(next >= u'A' && next <= u'Z');
}

// Whether one of the words stands anywhere in the text as a word of its
// own (not a part of a name such as update_ts): one pass over its names.
bool hasAnyWord(const ZQSTRING& statement, std::initializer_list<std::u16string_view> words) {
    const char16_t* text = statement.data();
    const std::size_t size = statement.size();
    for (std::size_t at = 0; at < size;) {
        if (!isNamePart(text[at])) {
            ++at;
            continue;
        }
        const std::size_t end = nameEnd(text, size, at);
        for (std::u16string_view word : words)
            if (isWord(text, at, end, word)) return true;
        at = end;
    }
    return false;
}

}  // namespace

bool isSearchedChange(const ZQSTRING& statement) {
    return startsWithWord(statement, u"UPDATE") || startsWithWord(statement, u"DELETE");
}

bool isRowChange(const ZQSTRING& statement) {
    return isSearchedChange(statement) || startsWithWord(statement, u"INSERT");
}

bool isPlainQuery(const ZQSTRING& statement) {
    if (!startsWithWord(statement, u"SELECT")) return false;
    // FOR UPDATE, FOR SHARE, FOR NO KEY UPDATE, FOR KEY SHARE all end in one of these.
    return !hasAnyWord(statement, {u"INTO", u"UPDATE", u"SHARE"});
}

SQLRETURN noDataFromRowCount(SQLHSTMT statement, SQLRETURN rc, bool searchedChange) {
    if (!searchedChange || !SQL_SUCCEEDED(rc)) return rc;
    SQLLEN rows = -1;
    if (SQL_SUCCEEDED(SQLRowCount(statement, &rows)) && rows == 0) return SQL_NO_DATA;
    return rc;
}
