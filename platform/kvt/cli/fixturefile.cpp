#include "fixturefile.h"

#include <sqlext.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace kvt::cli {

namespace {

struct TypeName {
    const char* name;
    SQLSMALLINT type;
};
constexpr TypeName kTypes[] = {
    {"CHAR", SQL_CHAR},         {"VARCHAR", SQL_VARCHAR},     {"LONGVARCHAR", SQL_LONGVARCHAR},
    {"WCHAR", SQL_WCHAR},       {"WVARCHAR", SQL_WVARCHAR},   {"DECIMAL", SQL_DECIMAL},
    {"NUMERIC", SQL_NUMERIC},   {"SMALLINT", SQL_SMALLINT},   {"INTEGER", SQL_INTEGER},
    {"BIGINT", SQL_BIGINT},     {"REAL", SQL_REAL},           {"FLOAT", SQL_FLOAT},
    {"DOUBLE", SQL_DOUBLE},     {"DATE", SQL_TYPE_DATE},      {"TIME", SQL_TYPE_TIME},
    {"TIMESTAMP", SQL_TYPE_TIMESTAMP}, {"BINARY", SQL_BINARY}, {"VARBINARY", SQL_VARBINARY},
    {"LONGVARBINARY", SQL_LONGVARBINARY},
};

bool isBinary(SQLSMALLINT type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

// The next blank-separated word of `rest`, which keeps what follows it.
std::string_view word(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    const std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return w;
}

template <class T>
bool number(std::string_view text, T* out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool hexBytes(std::string_view hex, std::string* out) {
    if (hex.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) return false;
        out->push_back(static_cast<char>(value));
    }
    return true;
}

// The values of a row line, split at unescaped bars.
bool rowValues(std::string_view text, const std::vector<FixtureColumn>& columns, std::vector<FixtureValue>* row,
               std::string* why) {
    std::vector<std::string> fields(1);
    std::vector<bool> nulls(1, false);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|') {
            fields.emplace_back();
            nulls.push_back(false);
            continue;
        }
        if (c != '\\') {
            fields.back() += c;
            continue;
        }
        if (++i == text.size()) return *why = "a backslash ends the row", false;
        switch (text[i]) {
        case '|': fields.back() += '|'; break;
        case '\\': fields.back() += '\\'; break;
        case 'n': fields.back() += '\n'; break;
        case 'N':
            if (!fields.back().empty() || (i + 1 < text.size() && text[i + 1] != '|'))
                return *why = "\\N is a value of its own", false;
            nulls.back() = true;
            break;
        default: return *why = "an unknown escape", false;
        }
    }
    if (fields.size() != columns.size())
        return *why = "the row has " + std::to_string(fields.size()) + " values for " +
                      std::to_string(columns.size()) + " columns",
               false;
    row->clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        FixtureValue value{nulls[i], std::move(fields[i])};
        if (!value.null && isBinary(columns[i].type)) {
            std::string bytes;
            if (!hexBytes(value.text, &bytes)) return *why = "a binary value is not hex digits", false;
            value.text = std::move(bytes);
        }
        if (value.null && columns[i].nullable == SQL_NO_NULLS) return *why = "a null in a column without nulls", false;
        row->push_back(std::move(value));
    }
    return true;
}

bool columnLine(std::string_view rest, FixtureColumn* column, std::string* why) {
    column->name = std::string(word(rest));
    const std::string_view type = word(rest), size = word(rest), digits = word(rest), nullable = word(rest);
    if (column->name.empty() || nullable.empty() || !word(rest).empty())
        return *why = "a column is: name type size digits nullable|nonnull", false;
    bool known = false;
    for (const TypeName& t : kTypes)
        if (type == t.name) {
            column->type = t.type;
            known = true;
        }
    if (!known) return *why = "an unknown column type", false;
    if (!number(size, &column->size) || !number(digits, &column->digits) || column->digits < 0)
        return *why = "a column's size and digits are numbers", false;
    if (nullable == "nullable") column->nullable = SQL_NULLABLE;
    else if (nullable == "nonnull") column->nullable = SQL_NO_NULLS;
    else return *why = "a column is nullable or nonnull", false;
    return true;
}

bool errorLine(std::string_view rest, FixtureEntry* entry, std::string* why) {
    const std::string_view phase = word(rest), state = word(rest), native = word(rest);
    FixtureDiagnostic d;
    d.sqlstate = std::string(state);
    d.message = std::string(rest);
    bool ok = d.sqlstate.size() == 5 && number(native, &d.native);
    for (char c : d.sqlstate) ok = ok && std::isalnum(static_cast<unsigned char>(c));
    if (!ok) return *why = "an error is: prepare|execute|fetch SQLSTATE native message", false;
    if (phase == "prepare") entry->prepareErrors.push_back(std::move(d));
    else if (phase == "execute") entry->executeErrors.push_back(std::move(d));
    else if (phase == "fetch") entry->fetchErrors.push_back(std::move(d));
    else return *why = "an error's call is prepare, execute or fetch", false;
    return true;
}

// One line into the fixture; false with `why`.
bool line(std::string_view text, Fixture* fixture, std::string* why) {
    if (text.size() > kFixtureMaxLine) return *why = "the line is too long", false;
    if (text.find('\0') != std::string_view::npos) return *why = "a zero byte", false;
    if (text.empty() || text[0] == '#' || text.find_first_not_of(" \t\r") == std::string_view::npos) return true;
    if (text.back() == '\r') text.remove_suffix(1);
    std::string_view rest = text;
    const std::string_view directive = word(rest);
    if (directive == "statement" || directive == "match") {
        if (rest.empty()) return *why = "a statement needs its text", false;
        FixtureEntry entry;
        entry.text = std::string(rest);
        if (directive == "match") {
            if (rest.size() > kFixtureMaxPattern) return *why = "the pattern is too long", false;
            // The regex compiler reads counts and back references into a
            // long without a bound: a number of more than 4 digits is refused.
            size_t digits = 0;
            for (char c : rest) {
                digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
                if (digits > 4) return *why = "a number in the pattern is too long", false;
            }
            try {
                entry.pattern.emplace(entry.text, std::regex::ECMAScript);
            } catch (const std::regex_error&) {
                return *why = "the pattern is not a regular expression", false;
            }
        }
        fixture->entries.push_back(std::move(entry));
        return true;
    }
    if (fixture->entries.empty()) return *why = "a " + std::string(directive) + " line before any statement", false;
    FixtureEntry& entry = fixture->entries.back();
    if (directive == "column") {
        if (!entry.rows.empty()) return *why = "a column after the rows", false;
        if (entry.columns.size() >= kFixtureMaxColumns) return *why = "too many columns", false;
        FixtureColumn column;
        if (!columnLine(rest, &column, why)) return false;
        entry.columns.push_back(std::move(column));
        return true;
    }
    if (directive == "row") {
        if (entry.columns.empty()) return *why = "a row without columns", false;
        std::vector<FixtureValue> row;
        if (!rowValues(rest, entry.columns, &row, why)) return false;
        entry.rows.push_back(std::move(row));
        return true;
    }
    if (directive == "error") return errorLine(rest, &entry, why);
    if (directive == "count") {
        long count = 0;
        if (!number(word(rest), &count) || !rest.empty()) return *why = "a count is a number", false;
        entry.count = count;
        return true;
    }
    return *why = "an unknown directive", false;
}

}  // namespace

const std::vector<FixtureDiagnostic>& FixtureEntry::errors(FixturePhase phase) const {
    return phase == FixturePhase::Prepare ? prepareErrors : phase == FixturePhase::Execute ? executeErrors : fetchErrors;
}

const FixtureEntry* Fixture::find(std::string_view text) const {
    for (const FixtureEntry& entry : entries)
        if (!entry.pattern && entry.text == text) return &entry;
    const std::string whole(text);
    for (const FixtureEntry& entry : entries)
        if (entry.pattern && std::regex_match(whole, *entry.pattern)) return &entry;
    return nullptr;
}

std::optional<Fixture> parseFixture(std::string_view text, std::string* why) {
    if (text.size() > kFixtureMaxFile) {
        *why = "the file is too large";
        return std::nullopt;
    }
    Fixture fixture;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view one = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string reason;
        if (!line(one, &fixture, &reason)) {
            *why = "line " + std::to_string(number) + ": " + reason;
            return std::nullopt;
        }
    }
    return fixture;
}

}  // namespace kvt::cli
