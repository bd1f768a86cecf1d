#include "textfields.h"

ZQSTRING getAString(const ZQSTRING& text, unsigned& position, unsigned& count, int& done) {
    const std::size_t start = position;
    const std::size_t sep = start <= text.size() ? text.find(u';', start) : ZQSTRING::npos;
    std::size_t end = sep;
    if (sep == ZQSTRING::npos) {
        done = 1;
        end = text.size();
    }
    if (start >= end) return ZQSTRING();
    ++count;
    position = sep == ZQSTRING::npos ? 0 : static_cast<unsigned>(sep + 1);
    return text.subString(start, end - start);
}
