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
