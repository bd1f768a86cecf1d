#include "sqlcomments.h"

namespace qmd {

ZQSTRING removeSQLComments(const ZQSTRING& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\'' || c == u'"') {
            // Copy the quoted part whole; a doubled quote inside it is one.
            std::size_t end = i + 1;
            while (end < text.size() && !(text[end] == c && (end + 1 == text.size() || text[end + 1] != c)))
                end += text[end] == c ? 2 : 1;
            end = end < text.size() ? end + 1 : text.size();
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            const std::size_t lineEnd = text.find(u'\n', i);
            if (lineEnd == ZQSTRING::npos) break;  // the last line's comment stays below
            i = lineEnd + 1;
            continue;
        }
        out += c;
        ++i;
    }
    out.append(text, i, ZQSTRING::npos);
    return ZQSTRING(std::move(out));
}

}  // namespace qmd
