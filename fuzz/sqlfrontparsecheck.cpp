// The DDL parser's properties over one input (sqlfrontparsecheck.h).
#include "sqlfrontparsecheck.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "kvtnumbers.h"
#include "sqlfront.h"

namespace {

bool isParseCode(int32_t code) {
    static constexpr int32_t kCodes[] = {
#define KVT_NUMBER(name, value, meaning) value,
#include "parsecodes.def"
#undef KVT_NUMBER
    };
    for (int32_t c : kCodes)
        if (c == code) return true;
    return false;
}

std::string refusalProblem(std::string_view text, const kvt::sqlfront::ParseError& e) {
    if (!isParseCode(e.sqlCode)) return "the refusal's code " + std::to_string(e.sqlCode) + " is no parse code";
    // Must come before the substr below, which throws for an offset past the end. An offset equal
    // to the size is allowed and points at the end of the text, where only an empty token can
    // match.
    if (e.offset > text.size()) return "the refusal points past the text";
    if (e.token.size() > 64 || e.following.size() > 64) return "the refusal's token is longer than 64 bytes";
    if (!text.substr(e.offset).starts_with(e.token)) return "the refusal's token is not the text at its offset";
    return "";
}

std::string roundTripProblem(const kvt::sqlfront::Statement& statement) {
    const std::string canonical = kvt::sqlfront::toCanonicalText(statement);
    const kvt::sqlfront::ParseResult again = kvt::sqlfront::parseStatement(canonical);
    if (!again) return "the canonical text does not parse: " + canonical + " (at " + again.error.token + ")";
    // Comparing the statements catches a printer that drops or alters a clause yet still prints
    // valid text; comparing the texts alone would miss it, as the shortened text prints the same
    // again.
    if (*again.statement != statement) return "the canonical text parses to another statement: " + canonical;
    if (kvt::sqlfront::toCanonicalText(*again.statement) != canonical) return "the canonical text is not stable: " + canonical;
    return "";
}

}  // namespace

SqlFrontParseCheck checkSqlFrontParseInput(const std::uint8_t* data, std::size_t size) {
    // A buffer of its own, exactly the text's size.
    const std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
    // An empty input may come with a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (size != 0) std::memcpy(buffer.get(), data, size);
    const std::string_view text(buffer.get(), size);
    SqlFrontParseCheck out;
    const kvt::sqlfront::ParseResult result = kvt::sqlfront::parseStatement(text);
    out.parsed = static_cast<bool>(result);
    out.sqlCode = result.error.sqlCode;
    out.failure = out.parsed ? roundTripProblem(*result.statement) : refusalProblem(text, result.error);
    return out;
}
