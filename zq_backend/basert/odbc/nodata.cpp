#include "nodata.h"

#include <sqlext.h>

#include <cstddef>
#include <string>

namespace {

bool startsWithWord(const ZQSTRING& text, std::size_t at, const char16_t* word) {
    for (; *word; ++word, ++at)
        if (at >= text.size() || RWWString::upperOf(text[at]) != *word) return false;
    return at == text.size() || !(RWWString::upperOf(text[at]) >= u'A' &&
                                  RWWString::upperOf(text[at]) <= u'Z');
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::size_t firstWord(const ZQSTRING& statement) {
    std::size_t at = 0;
    while (at < statement.size() && isBlank(statement[at])) ++at;
    return at;
}

bool isNamePart(char16_t c) {
    const char16_t upper = RWWString::upperOf(c);
    return (upper >= u'A' && upper <= u'Z') || upper == u'_' || (upper >= u'0' && upper <= u'9');
}

// Whether the word stands anywhere in the text as a word of its own (not
// a part of a name such as update_ts).
bool hasWord(const ZQSTRING& text, const char16_t* word) {
    const std::size_t length = std::char_traits<char16_t>::length(word);
    for (std::size_t at = 0; at + length <= text.size(); ++at) {
        if (at > 0 && isNamePart(text[at - 1])) continue;
        std::size_t k = 0;
        while (k < length && RWWString::upperOf(text[at + k]) == word[k]) ++k;
        if (k == length && (at + length == text.size() || !isNamePart(text[at + length]))) return true;
    }
    return false;
}

}  // namespace

bool isSearchedChange(const ZQSTRING& statement) {
    const std::size_t at = firstWord(statement);
    return startsWithWord(statement, at, u"UPDATE") || startsWithWord(statement, at, u"DELETE");
}

bool isPlainQuery(const ZQSTRING& statement) {
    if (!startsWithWord(statement, firstWord(statement), u"SELECT")) return false;
    // FOR UPDATE, FOR SHARE, FOR NO KEY UPDATE, FOR KEY SHARE all end in one of these.
    return !hasWord(statement, u"INTO") && !hasWord(statement, u"UPDATE") && !hasWord(statement, u"SHARE");
}

SQLRETURN noDataFromRowCount(SQLHSTMT statement, SQLRETURN rc, bool searchedChange) {
    if (!searchedChange || !SQL_SUCCEEDED(rc)) return rc;
    SQLLEN rows = -1;
    if (SQL_SUCCEEDED(SQLRowCount(statement, &rows)) && rows == 0) return SQL_NO_DATA;
    return rc;
}
