// The one check of SQL names that the engine platform writes into
// statement text (schemas, tables, columns, store databases): a name either
// passes it in a form that can only be read as that name, or is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::values {

inline constexpr size_t kMaxIdentifier = 128;

// An ordinary identifier: a letter, then letters, digits and '_', at most
// kMaxIdentifier bytes.
bool isOrdinaryIdentifier(std::string_view name);

// A name for statement text: an ordinary identifier as it stands (the
// store folds its case as the engine does), a delimited one ("a ""b""",
// no control character) as it stands; nullopt for anything else.
std::optional<std::string> checkedIdentifier(std::string_view name);

// The length of the identifier (ordinary or delimited) that `text` begins
// with; 0 when it begins with none.
size_t identifierLength(std::string_view text);

// The name an identifier stands for: an ordinary one upper-cased, a
// delimited one without its quotes.
std::string identifierName(std::string_view identifier);

}  // namespace kvt::values
