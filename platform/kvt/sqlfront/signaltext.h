// The back end's text of a trigger's SIGNAL: the executor makes each store
// raise it (SQLite RAISE(ABORT), PostgreSQL RAISE EXCEPTION), and the CLI's
// normaliser reads it back out of the driver's message, whatever the driver
// puts around it, as the engine's -438 with the signalled SQLSTATE and
// text. The text's length is written so that no text can end it early.
#pragma once

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::sqlfront {

inline constexpr std::string_view kSignalMark = "KVT SIGNAL SQLSTATE=";

struct Signalled {
    std::string sqlstate;  // five characters of [0-9A-Z]
    std::string text;
};

// "KVT SIGNAL SQLSTATE=75001 LENGTH=8: negative"
inline std::string signalText(std::string_view sqlstate, std::string_view text) {
    return std::string(kSignalMark) + std::string(sqlstate) + " LENGTH=" + std::to_string(text.size()) + ": " +
           std::string(text);
}

inline std::optional<Signalled> signalledIn(std::string_view message) {
    const size_t at = message.find(kSignalMark);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = message.substr(at + kSignalMark.size());
    constexpr std::string_view kLength = " LENGTH=";
    if (rest.size() < 5 + kLength.size() || rest.substr(5, kLength.size()) != kLength) return std::nullopt;
    for (char c : rest.substr(0, 5))
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c))) return std::nullopt;
    Signalled s{std::string(rest.substr(0, 5)), {}};
    rest.remove_prefix(5 + kLength.size());
    size_t length = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
    if (ec != std::errc() || std::string_view(end, rest.data() + rest.size()).substr(0, 2) != ": ") return std::nullopt;
    rest = std::string_view(end + 2, rest.data() + rest.size() - end - 2);
    if (length > rest.size()) return std::nullopt;
    s.text = std::string(rest.substr(0, length));
    return s;
}

}  // namespace kvt::sqlfront
