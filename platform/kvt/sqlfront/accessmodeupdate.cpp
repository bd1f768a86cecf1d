// The one write of a catalog table that the store takes, while the
// connection's catalog-update setting is on (sqlerds): the catalog
// procedure's update of the access mode of the tables catalog,
//   UPDATE SYSJQZ.SYSTABLES set ACCESS_MODE = '<c>' where ACCESS_MODE = '<c>'
// applied to SYSCAT.TABLES and, on SQLite, its mirror SYSJQZ.SYSTABLES.
#include <cctype>

#include "ddltokens.h"
#include "executor.h"

namespace kvt::sqlfront {

std::optional<std::pair<char, char>> accessModeUpdate(std::string_view text) {
    const std::vector<Token> tokens = readTokens(text);
    constexpr std::string_view kShape[] = {"UPDATE", "SYSJQZ", ".", "SYSTABLES", "SET", "ACCESS_MODE", "=", "'",
                                           "WHERE", "ACCESS_MODE", "=", "'"};
    std::vector<char> modes;
    size_t at = 0;
    for (std::string_view expected : kShape) {
        if (at >= tokens.size()) return std::nullopt;
        const Token& t = tokens[at++];
        std::string word(tokenText(text, t));
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (expected == "'") {
            const std::string value = t.kind == TokenKind::String ? unquoted(tokenText(text, t)) : std::string();
            if (value.size() != 1) return std::nullopt;
            modes.push_back(value[0]);
        } else if (word != expected) {
            return std::nullopt;
        }
    }
    if (at < tokens.size() && tokens[at].kind == TokenKind::Symbol && tokenText(text, tokens[at]) == ";") ++at;
    if (at >= tokens.size() || tokens[at].kind != TokenKind::End) return std::nullopt;
    return std::pair{modes[0], modes[1]};
}

void updateAccessMode(Executor& ex, char to, char from) {
    ex.catalog().update(CatalogTableId::CATALOG_TABLES, {{"ACCESS_MODE", std::string(1, to)}},
                        {{"ACCESS_MODE", std::string(1, from)}});
}

}  // namespace kvt::sqlfront
