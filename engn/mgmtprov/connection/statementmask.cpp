// Masking the secrets of a statement.
#include "statementmask.h"

#include <cctype>

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool sameWord(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) return false;
    return true;
}

// The end of the literal that starts at `open` (past its closing quote, a
// doubled quote standing for one), or the text's end.
size_t literalEnd(std::string_view text, size_t open) {
    size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            i += 2;
        } else if (text[i] == '\'') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

}  // namespace

std::string wmiMaskedStatement(std::string_view statement) {
    std::string out;
    bool armed = false;  // a PASSWORD or USING waits for its literal
    size_t i = 0;
    while (i < statement.size()) {
        const char c = statement[i];
        if (c == '\'') {
            const size_t end = literalEnd(statement, i);
            out += armed ? std::string_view("'***'") : statement.substr(i, end - i);
            armed = false;
            i = end;
        } else if (isWordChar(c)) {
            size_t end = i;
            while (end < statement.size() && isWordChar(statement[end])) ++end;
            const std::string_view word = statement.substr(i, end - i);
            if (sameWord(word, "PASSWORD") || sameWord(word, "USING")) armed = true;
            out += word;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
