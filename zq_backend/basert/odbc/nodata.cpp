#include "nodata.h"

#include <sqlext.h>

#include <cstddef>

namespace {

bool startsWithWord(const ZQSTRING& text, std::size_t at, const char16_t* word) {
    for (; *word; ++word, ++at)
        if (at >= text.size() || RWWString::upperOf(text[at]) != *word) return false;
    return at == text.size() || !(RWWString::upperOf(text[at]) >= u'A' &&
                                  RWWString::upperOf(text[at]) <= u'Z');
}

}  // namespace

bool isSearchedChange(const ZQSTRING& statement) {
    std::size_t at = 0;
    while (at < statement.size() && (statement[at] == u' ' || statement[at] == u'\t' ||
                                      statement[at] == u'\n' || statement[at] == u'\r'))
        ++at;
    return startsWithWord(statement, at, u"UPDATE") || startsWithWord(statement, at, u"DELETE");
}

SQLRETURN noDataFromRowCount(SQLHSTMT statement, SQLRETURN rc, bool searchedChange) {
    if (!searchedChange || !SQL_SUCCEEDED(rc)) return rc;
    SQLLEN rows = -1;
    if (SQL_SUCCEEDED(SQLRowCount(statement, &rows)) && rows == 0) return SQL_NO_DATA;
    return rc;
}
