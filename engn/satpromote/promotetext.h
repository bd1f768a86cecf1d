// The texts the promotion builds from values it has read: a value between
// single quotes has each single quote inside doubled; a name where a
// statement names an object is a delimited identifier (without the trailing
// blanks of a fixed-width catalog value, in double quotes, each double
// quote inside doubled); and the values of a generated INSERT, separated by
// "," without blanks, texts quoted, satellite markers quoted as they stand,
// numbers in decimal, NULL, the statement ended by ");".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace satpromote {

// `text` without its leading and trailing white space.
std::string trimmedText(std::string_view text);
// `text` with each single quote doubled (no quotes around it).
std::string doubledQuotes(std::string_view text);
// `name` as a delimited identifier.
std::string delimitedName(std::string_view name);
// "schema"."name".
std::string qualifiedName(std::string_view schema, std::string_view name);

// "\nALTER TABLE s.t ADD FOREIGN KEY (A,B) REFERENCES ps.pt ON DELETE ...
// ON UPDATE ...;" with every name delimited: the columns from their
// blank-separated names, a delete rule C, R, N or A and an update rule R or
// A as their clauses, any other rule without one.
std::string foreignKeyStatement(std::string_view schema, std::string_view table, std::string_view columnNames,
                                std::string_view parentSchema, std::string_view parentTable, char deleteRule,
                                char updateRule);

// One INSERT statement: its fixed part (ending in "VALUES (" or
// "VALUES("), then its values in order.
class RowValues {
public:
    explicit RowValues(std::string_view fixedPart) : m_text(fixedPart) {}
    RowValues& text(std::string_view value);
    // The text, or NULL when its indicator is negative.
    RowValues& text(std::string_view value, int16_t indicator) { return indicator < 0 ? null() : text(value); }
    // A satellite marker: between quotes, its inner quotes as they stand.
    RowValues& marker(std::string_view value);
    RowValues& number(long value);
    RowValues& number(long value, int16_t indicator) { return indicator < 0 ? null() : number(value); }
    RowValues& null() { return keyword("NULL"); }
    // A text that enters unquoted (CURRENT TIMESTAMP, a hexadecimal literal).
    RowValues& keyword(std::string_view value);
    // The statement with its closing ");".
    std::string finish() const { return m_text + ");"; }

private:
    void separate();
    std::string m_text;
    bool m_first = true;
};

}  // namespace satpromote
