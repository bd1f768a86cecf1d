/*
 * Builds SQL text by concatenation, doubling quote characters so that a value cannot end its own
 * literal or name early. Literals and delimited names share one doubling helper, and the foreign
 * key statement is put together from the name helpers and the rule clauses. RowValues appends to a
 * single growing string, so its calls must follow the column order of the fixed part.
 */
#include "promotetext.h"

#include <algorithm>

namespace satpromote {

namespace {

std::string doubled(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote) out += c;
    }
    return out;
}

}  // namespace

std::string trimmedText(std::string_view text) {
    constexpr const char* kWhite = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(kWhite);
    // Text of white space alone ends here, since substr at npos would throw.
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
}

std::string doubledQuotes(std::string_view text) { return doubled(text, '\''); }

std::string delimitedName(std::string_view name) {
    // Only trailing blanks go, leading ones stay: AB followed by two blanks becomes "AB", and A"B
    // becomes "A""B". An all-blank name yields just the two quotes.
    const size_t end = name.find_last_not_of(' ');
    name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
    return '"' + doubled(name, '"') + '"';
}

std::string qualifiedName(std::string_view schema, std::string_view name) {
    return delimitedName(schema) + "." + delimitedName(name);
}

namespace {

// Each blank-separated name delimited, joined by ",".
std::string nameList(std::string_view names) {
    std::string out;
    size_t at = 0;
    while (at < names.size()) {
        const size_t start = names.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // After the last name find gives npos; min turns it into the text's size, which ends the
        // loop. Runs of blanks add no empty names.
        const size_t end = std::min(names.find(' ', start), names.size());
        if (!out.empty()) out += ',';
        out += delimitedName(names.substr(start, end - start));
        at = end;
    }
    return out;
}

const char* deleteClause(char rule) {
    switch (rule) {
        case 'C': return " ON DELETE CASCADE";
        case 'R': return " ON DELETE RESTRICT";
        case 'N': return " ON DELETE SET NULL";
        case 'A': return " ON DELETE NO ACTION";
        default: return "";
    }
}

const char* updateClause(char rule) {
    switch (rule) {
        case 'R': return " ON UPDATE RESTRICT";
        case 'A': return " ON UPDATE NO ACTION";
        default: return "";
    }
}

}  // namespace

std::string foreignKeyStatement(std::string_view schema, std::string_view table, std::string_view columnNames,
                                std::string_view parentSchema, std::string_view parentTable, char deleteRule,
                                char updateRule) {
    return "\nALTER TABLE " + qualifiedName(schema, table) + " ADD FOREIGN KEY (" + nameList(columnNames) +
           ") REFERENCES " + qualifiedName(parentSchema, parentTable) + deleteClause(deleteRule) +
           updateClause(updateRule) + ";";
}

void RowValues::separate() {
    // A flag is needed because m_text already holds the fixed part and so cannot show whether a
    // value was added.
    if (!m_first) m_text += ',';
    m_first = false;
}

RowValues& RowValues::text(std::string_view value) {
    separate();
    m_text += '\'';
    m_text += doubledQuotes(value);
    m_text += '\'';
    return *this;
}

RowValues& RowValues::marker(std::string_view value) {
    separate();
    m_text += '\'';
    m_text += value;
    m_text += '\'';
    return *this;
}

// keyword() adds the separator; calling separate() here too would write a second comma.
RowValues& RowValues::number(long value) { return keyword(std::to_string(value)); }

RowValues& RowValues::keyword(std::string_view value) {
    separate();
    m_text += value;
    return *this;
}

}  // namespace satpromote
