#include "createtablecolumns.h"

#include <cctype>

namespace qmd {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// A character that continues a word of SQL (a name or a keyword).
bool isWordCharacter(char16_t c) {
    return c == u'_' || c >= 128 || (c < 128 && std::isalnum(static_cast<int>(c)) != 0);
}

// The position after the quoted text that opens at start ('...' or "...",
// the quote written twice inside it); the end of text when it is not closed.
std::size_t afterQuoted(std::u16string_view text, std::size_t start) {
    const char16_t quote = text[start];
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return text.size();
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

ZQSTRING firstWord(std::u16string_view definition) {
    if (!definition.empty() && definition.front() == u'"') {
        const std::size_t end = afterQuoted(definition, 0);
        std::u16string name;
        for (std::size_t i = 1; i + 1 < end; ++i) {
            name += definition[i];
            if (definition[i] == u'"') ++i;  // a doubled quote is one
        }
        return ZQSTRING(name);
    }
    std::size_t end = 0;
    while (end < definition.size() && !isBlank(definition[end]) && definition[end] != u'(') ++end;
    return ZQSTRING(std::u16string(definition.substr(0, end)));
}

// The definition's words in upper case, one blank between them and one in
// front, quoted parts reduced to their quotes: " NOT NULL WITH DEFAULT".
std::u16string normalised(std::u16string_view definition) {
    std::u16string out;
    bool blank = true;
    out += u' ';
    for (std::size_t i = 0; i < definition.size();) {
        const char16_t c = definition[i];
        if (c == u'\'' || c == u'"') {
            out += c;
            out += c;
            i = afterQuoted(definition, i);
            blank = false;
            continue;
        }
        if (isBlank(c)) {
            if (!blank) out += u' ';
            blank = true;
        } else {
            out += c < 128 ? static_cast<char16_t>(std::toupper(static_cast<int>(c))) : c;
            blank = false;
        }
        ++i;
    }
    return out + u' ';
}

}  // namespace

std::vector<CreateTableColumn> createTableColumns(const ZQSTRING& createText) {
    const std::u16string_view text(createText);
    std::vector<CreateTableColumn> columns;
    std::size_t i = 0;
    // The list opens at the first parenthesis outside quotes (a delimited
    // table name may hold one).
    while (i < text.size() && text[i] != u'(') i = text[i] == u'"' ? afterQuoted(text, i) : i + 1;
    if (i == text.size()) return columns;
    std::size_t start = ++i;
    int depth = 0;
    auto add = [&](std::size_t end) {
        const std::u16string_view definition = trimmed(text.substr(start, end - start));
        if (!definition.empty()) columns.push_back({firstWord(definition), ZQSTRING(std::u16string(definition))});
    };
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\'' || c == u'"') {
            i = afterQuoted(text, i);
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')' && depth-- == 0) break;
        if (c == u',' && depth == 0) {
            add(i);
            start = i + 1;
        }
        ++i;
    }
    add(i);
    return columns;
}

const CreateTableColumn* findColumn(const std::vector<CreateTableColumn>& columns, const ZQSTRING& name) {
    for (const CreateTableColumn& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

bool definitionHas(const CreateTableColumn& column, std::u16string_view clause) {
    const std::u16string words(trimmed(normalised(clause)));
    if (words.empty()) return false;
    const std::u16string text = normalised(column.definition);
    // The clause stands as whole words: "IDENTITY(1,1)" holds IDENTITY,
    // "IDENTITY_NO" does not.
    for (std::size_t at = text.find(words); at != std::u16string::npos; at = text.find(words, at + 1)) {
        const std::size_t end = at + words.size();
        if (!isWordCharacter(text[at - 1]) && (end == text.size() || !isWordCharacter(text[end]))) return true;
    }
    return false;
}

}  // namespace qmd
