// Text for the statements the classes build, in plain types (the ODBC and
// the COM sides both use it): a value between single quotes with each quote
// inside doubled, a real as "%lf" writes it in the C locale whatever the
// process's locale, and a name that must be read as one name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string wmiSqlLiteral(std::string_view text);
std::string wmiSqlReal(double value);
// An ordinary identifier or one well-formed delimited identifier, as it
// stands; nullopt for anything else (which would change the statement).
std::optional<std::string> wmiSqlName(std::string_view name);
// One name as wmiSqlName takes it, or schema.name of two such names.
std::optional<std::string> wmiSqlQualifiedName(std::string_view name);
// A name read from the catalog, for statement text: as it stands when it
// is an ordinary identifier in upper case (it then means the same), else
// delimited with its double quotes doubled, so that it names exactly that
// object.
std::string wmiSqlCatalogName(std::string_view name);
// A client's name as one delimited identifier: folded to upper case byte
// by byte, between double quotes, each double quote inside doubled; it
// names the same object as the ordinary identifier the catalog holds and
// cannot add to the statement.
std::string wmiSqlDelimited(std::string_view name);
// The same for a qualified name: split at its first full stop (when it
// has one with text on both sides), each part delimited, joined by a full
// stop.
std::string wmiSqlDelimitedQualified(std::string_view name);

// Client SQL that a statement embeds whole (a check condition, a view's
// full select) stays one clause: its parentheses balance and it holds no
// statement end outside literals and delimited names, so it cannot close
// the clause it stands in and add to the statement.
bool wmiSqlOneClause(std::string_view text);
