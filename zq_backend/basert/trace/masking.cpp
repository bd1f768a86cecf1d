#include "masking.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace {

// The mask of one character or unit; anything outside ASCII (a byte of a
// UTF-8 sequence, a unit above 0x7F) is '-'.
char maskOf(char32_t c) {
    if (c >= '0' && c <= '9') return 'N';
    if (c >= 'A' && c <= 'Z') return 'X';
    if (c >= 'a' && c <= 'z') return 'x';
    return '-';
}

template <class Char>
char32_t codeOf(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c);
}

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }
bool isSpace(char32_t c) { return isBlank(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isWordChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Finds the secrets of one text. Keys and keywords are matched on an
// upper-cased copy, values end by the original's characters; the masks go
// to a third copy, so that overlapping forms each see the text as it came.
template <class String>
class SecretScan {
    using Char = typename String::value_type;

public:
    explicit SecretScan(const String& text) : text_(text), upper_(text) {
        std::transform(upper_.begin(), upper_.end(), upper_.begin(),
                       [](Char c) { return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c; });
    }

    // Masks, in out, every secret that a form introduces at each position.
    void maskInto(String& out) {
        out_ = &out;
        for (std::size_t at = 0; at < text_.size(); ++at) {
            switch (upper_[at]) {
            case 'P': keyed(at); break;
            case ':': urlPassword(at); break;
            case '-': dashP(at); break;
            case 'I': identifiedBy(at); break;
            case 'U': userUsing(at); break;
            default: break;
            }
        }
    }

private:
    std::size_t size() const { return text_.size(); }
    char32_t at(std::size_t i) const { return i < size() ? codeOf(text_[i]) : 0; }

    // Whether upper_ holds word at i.
    bool holds(std::size_t i, const char* word) const {
        for (; *word; ++word, ++i)
            if (i >= size() || codeOf(upper_[i]) != static_cast<char32_t>(*word)) return false;
        return true;
    }
    // Whether upper_ holds word at i as a whole word; then i moves past it.
    bool word(std::size_t& i, const char* w) const {
        const std::size_t length = std::char_traits<char>::length(w);
        if ((i > 0 && isWordChar(at(i - 1))) || !holds(i, w) || isWordChar(at(i + length))) return false;
        i += length;
        return true;
    }
    std::size_t skipBlanks(std::size_t i) const {
        while (i < size() && isBlank(at(i))) ++i;
        return i;
    }
    // Past one or more blanks; false when there is none at i.
    bool blanks(std::size_t& i) const {
        const std::size_t after = skipBlanks(i);
        if (after == i) return false;
        i = after;
        return true;
    }

    void mask(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && i < size(); ++i) (*out_)[i] = static_cast<Char>(maskOf(at(i)));
    }

    // A value in quotes or braces: the units inside them, a doubled closing
    // mark standing for itself; one left open runs to the end. Masks it and
    // answers true when the value at begin is such a value.
    bool delimited(std::size_t begin) {
        const char32_t open = at(begin);
        const char32_t close = open == '{' ? '}' : open;
        if (open != '"' && open != '\'' && open != '{') return false;
        std::size_t end = begin + 1;
        while (end < size()) {
            if (at(end) != close) {
                ++end;
            } else if (at(end + 1) == close) {
                end += 2;
            } else {
                break;
            }
        }
        mask(begin + 1, end);
        return true;
    }
    // A value that runs to the first blank, line end or ";".
    void token(std::size_t begin) {
        if (delimited(begin)) return;
        std::size_t end = begin;
        while (end < size() && !isSpace(at(end)) && at(end) != ';') ++end;
        mask(begin, end);
    }
    // The value of a connect-string key: to the first ";", else to the first
    // double quote, else to the first blank, else to the end.
    void connectValue(std::size_t begin) {
        if (delimited(begin)) return;
        std::size_t end = text_.find(Char(';'), begin);
        if (end == String::npos) end = text_.find(Char('"'), begin);
        if (end == String::npos) end = text_.find(Char(' '), begin);
        mask(begin, end == String::npos ? size() : end);
    }

    // "PWD=", "PASSWD=", "PASSWORD=" in any case, blanks around "=" allowed,
    // and the same keys followed by ":" ("Password: value").
    void keyed(std::size_t i) {
        std::size_t after = 0;
        for (const char* key : {"PASSWORD", "PASSWD", "PWD"}) {
            if (holds(i, key)) {
                after = i + std::char_traits<char>::length(key);
                break;
            }
        }
        if (after == 0) return;
        after = skipBlanks(after);
        if (at(after) == '=') connectValue(skipBlanks(after + 1));
        else if (at(after) == ':') token(skipBlanks(after + 1));
    }

    // "scheme://user:password@host": the password of the authority.
    void urlPassword(std::size_t i) {
        if (at(i + 1) != '/' || at(i + 2) != '/') return;
        const std::size_t begin = i + 3;
        std::size_t end = begin;
        while (end < size() && !isSpace(at(end)) && at(end) != '/' && at(end) != '?' && at(end) != '#' &&
               at(end) != '"' && at(end) != '\'')
            ++end;
        const std::size_t atSign = text_.rfind(Char('@'), end == 0 ? 0 : end - 1);
        if (atSign == String::npos || atSign < begin) return;
        const std::size_t colon = text_.find(Char(':'), begin);
        if (colon < atSign) mask(colon + 1, atSign);
    }

    // "-p<password>" as a word of a command line.
    void dashP(std::size_t i) {
        if (i > 0 && !isSpace(at(i - 1)) && at(i - 1) != '"') return;
        if (upper_.size() <= i + 2 || codeOf(upper_[i + 1]) != 'P' || isSpace(at(i + 2))) return;
        token(i + 2);
    }

    // "IDENTIFIED BY <password>".
    void identifiedBy(std::size_t i) {
        if (word(i, "IDENTIFIED") && blanks(i) && word(i, "BY") && blanks(i)) token(i);
    }

    // "USER <name> USING <password>": a join's or merge's USING holds none.
    void userUsing(std::size_t i) {
        if (!word(i, "USER") || !blanks(i)) return;
        while (i < size() && !isSpace(at(i))) ++i;
        if (blanks(i) && word(i, "USING") && blanks(i)) token(i);
    }

    const String& text_;
    String upper_;
    String* out_ = nullptr;
};

template <class String>
void maskSecrets(String& text) {
    const String original = text;
    SecretScan<String>(original).maskInto(text);
}

}  // namespace

RWCString printConnectStr(const ZQSTRING& connectString) {
    std::string text = connectString.toAscii();
    maskSecrets(text);
    return text;
}

ZQSTRING maskConnectString(const ZQSTRING& connectString) {
    std::u16string text = connectString;
    maskSecrets(text);
    return text;
}

char* MaskaString(char* text) {
    if (text) {
        for (char* p = text; *p; ++p) *p = maskOf(codeOf(*p));
    }
    return text;
}

ZQSTRING maskText(const ZQSTRING& text) {
    ZQSTRING out(text);
    for (auto& c : out) c = static_cast<char16_t>(maskOf(c));
    return out;
}
