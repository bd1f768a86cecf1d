#include "statementclass.h"

#include "catalogtables.h"
#include "storedialect.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kvt::sqlfront {

namespace {

enum class Kind : uint8_t { Word, Name, Quoted, Symbol, End };

struct Piece {
    Kind kind = Kind::End;
    uint32_t offset = 0;
    uint32_t end = 0;  // one past its last character
    std::string text;  // a word upper-cased, a name without its quotes, a symbol
};

bool isWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isWordPart(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

class Scanner {
public:
    Scanner(std::string_view text, StoreKind store) : m_text(text), m_postgres(store == StoreKind::PostgreSQL) {}

    Piece next() {
        skipBlanksAndComments();
        Piece p;
        p.offset = static_cast<uint32_t>(m_at);
        if (m_at >= m_text.size()) return p;
        const char c = m_text[m_at];
        if (m_postgres && (c == 'E' || c == 'e') && peek(1) == '\'') {
            ++m_at;
            skipQuoted('\'', true);
            p.kind = Kind::Quoted;
        } else if (c == '\'') {
            skipQuoted('\'', false);
            p.kind = Kind::Quoted;
        } else if (c == '"' || (!m_postgres && c == '`')) {
            p.kind = Kind::Name;
            p.text = quotedName(c);
        } else if (!m_postgres && c == '[') {
            const size_t end = m_text.find(']', m_at + 1);
            p.kind = Kind::Name;
            p.text = std::string(m_text.substr(m_at + 1, (end == std::string_view::npos ? m_text.size() : end) - m_at - 1));
            m_at = end == std::string_view::npos ? m_text.size() : end + 1;
        } else if (m_postgres && c == '$' && dollarQuote()) {
            p.kind = Kind::Quoted;
        } else if (isWordStart(static_cast<unsigned char>(c))) {
            p.kind = Kind::Word;
            while (m_at < m_text.size() && isWordPart(static_cast<unsigned char>(m_text[m_at]))) p.text += upper(m_text[m_at++]);
        } else {
            p.kind = Kind::Symbol;
            p.text = std::string(1, c);
            ++m_at;
        }
        p.end = static_cast<uint32_t>(m_at);
        return p;
    }

private:
    char peek(size_t ahead) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0'; }

    void skipBlanksAndComments() {
        while (m_at < m_text.size()) {
            if (isBlank(m_text[m_at])) {
                ++m_at;
            } else if (m_text.substr(m_at, 2) == "--") {
                const size_t end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_at, 2) == "/*") {
                skipBlockComment();
            } else {
                return;
            }
        }
    }

    // PostgreSQL's block comments nest; SQLite's end at the first "*/". An
    // unended one runs to the end of the text.
    void skipBlockComment() {
        int depth = 0;
        while (m_at < m_text.size()) {
            if (m_text.substr(m_at, 2) == "/*" && (m_postgres || depth == 0)) {
                ++depth;
                m_at += 2;
            } else if (m_text.substr(m_at, 2) == "*/") {
                m_at += 2;
                if (--depth == 0) return;
            } else {
                ++m_at;
            }
        }
    }

    // A quoted run from m_at (on its opening quote): a doubled quote stands
    // for one; with backslash escapes a backslash takes the next character.
    void skipQuoted(char quote, bool backslashEscapes) {
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (backslashEscapes && c == '\\') {
                ++m_at;
            } else if (c == quote) {
                if (peek(0) != quote) return;
                ++m_at;
            }
        }
    }

    std::string quotedName(char quote) {
        const size_t start = m_at + 1;
        skipQuoted(quote, false);
        std::string name;
        const size_t end = m_at > start && m_text[m_at - 1] == quote ? m_at - 1 : m_at;
        for (size_t i = start; i < end; ++i) {
            name += m_text[i];
            if (m_text[i] == quote) ++i;
        }
        return name;
    }

    // $tag$ ... $tag$ (the tag empty or a word that does not begin with a
    // digit); false, and nothing read, when no tag opens here.
    bool dollarQuote() {
        size_t end = m_at + 1;
        if (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9') return false;
        while (end < m_text.size() && m_text[end] != '$' && isWordPart(static_cast<unsigned char>(m_text[end]))) ++end;
        if (end >= m_text.size() || m_text[end] != '$') return false;
        const std::string_view tag = m_text.substr(m_at, end - m_at + 1);
        const size_t close = m_text.find(tag, end + 1);
        m_at = close == std::string_view::npos ? m_text.size() : close + tag.size();
        return true;
    }

    std::string_view m_text;
    bool m_postgres;
    size_t m_at = 0;
};

struct FirstWord {
    std::string_view word;
    StatementClass kind;
};
constexpr FirstWord kFirstWords[] = {
    {.word = "CREATE", .kind = StatementClass::Definition},  {.word = "ALTER", .kind = StatementClass::Definition},
    {.word = "DROP", .kind = StatementClass::Definition},    {.word = "COMMENT", .kind = StatementClass::Definition},
    {.word = "RENAME", .kind = StatementClass::Definition},  {.word = "GRANT", .kind = StatementClass::Definition},
    {.word = "REVOKE", .kind = StatementClass::Definition},  {.word = "RECREATE", .kind = StatementClass::Definition},
    {.word = "SELECT", .kind = StatementClass::Passthrough},
    {.word = "VALUES", .kind = StatementClass::Passthrough}, {.word = "WITH", .kind = StatementClass::Passthrough},
    {.word = "INSERT", .kind = StatementClass::Passthrough}, {.word = "UPDATE", .kind = StatementClass::Passthrough},
    {.word = "DELETE", .kind = StatementClass::Passthrough}, {.word = "CALL", .kind = StatementClass::Passthrough},
    {.word = "COMMIT", .kind = StatementClass::EndUnitOfWork}, {.word = "ROLLBACK", .kind = StatementClass::EndUnitOfWork},
};

StatementClass classOf(const Piece& first, const Piece& second) {
    if (first.kind == Kind::End) return StatementClass::Empty;
    if (first.kind == Kind::Symbol && first.text == "(") return StatementClass::Passthrough;
    if (first.kind != Kind::Word) return StatementClass::Other;
    if (first.text == "SET") return second.kind == Kind::Word && second.text == "INTEGRITY" ? StatementClass::Definition : StatementClass::Other;
    for (const FirstWord& w : kFirstWords)
        if (first.text == w.word) return w.kind;
    return StatementClass::Other;
}

// The words that open a write, and those that may stand between them and
// the table they write.
bool opensWrite(const std::string& word) {
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE" || word == "TRUNCATE" ||
           word == "REPLACE";
}
bool isFiller(const std::string& word) {
    return word == "INTO" || word == "FROM" || word == "TABLE" || word == "ONLY" || word == "OR" || word == "ROLLBACK" ||
           word == "ABORT" || word == "FAIL" || word == "IGNORE" || word == "REPLACE";
}

// The calls of CHAR with one argument: the word CHAR (not a type after AS,
// not a qualified name) before '(', its ')' matched with no ',' on its own
// level and something between.
std::vector<CharCall> charCallsOf(const std::vector<Piece>& pieces) {
    std::vector<CharCall> calls;
    const auto symbol = [&](size_t i, char c) {
        return i < pieces.size() && pieces[i].kind == Kind::Symbol && pieces[i].text[0] == c;
    };
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].kind != Kind::Word || pieces[i].text != "CHAR" || !symbol(i + 1, '(')) continue;
        if (i > 0 && (symbol(i - 1, '.') || (pieces[i - 1].kind == Kind::Word && pieces[i - 1].text == "AS"))) continue;
        int depth = 0;
        size_t close = 0;
        for (size_t k = i + 1; k < pieces.size() && close == 0; ++k) {
            if (symbol(k, '(')) ++depth;
            else if (symbol(k, ')') && --depth == 0) close = k;
            else if (symbol(k, ',') && depth == 1) break;
        }
        if (close > i + 2) calls.push_back({.nameAt = pieces[i].offset, .closeAt = pieces[close].offset});
    }
    return calls;
}

std::vector<Piece> piecesOf(std::string_view text, StoreKind store) {
    Scanner scanner(text, store);
    std::vector<Piece> pieces;
    for (Piece p = scanner.next();; p = scanner.next()) {
        const bool end = p.kind == Kind::End;
        pieces.push_back(std::move(p));
        if (end) return pieces;
    }
}

SpecialRegister registerNamed(const std::string& word) {
    if (word == "DATE") return SpecialRegister::CurrentDate;
    if (word == "TIME") return SpecialRegister::CurrentTime;
    if (word == "TIMESTAMP") return SpecialRegister::CurrentTimestamp;
    return SpecialRegister::None;
}

bool isHexDigits(std::string_view digits) {
    return digits.size() % 2 == 0 &&
           digits.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

// The store's spelling of one engine form starting at piece i, and the
// piece after it; nothing for a piece the store takes as it stands.
std::optional<std::pair<std::string, size_t>> respelled(std::string_view text, const std::vector<Piece>& pieces, size_t i,
                                                        const StoreDialect& dialect) {
    const Piece& p = pieces[i];
    const Piece& next = pieces[std::min(i + 1, pieces.size() - 1)];
    Expr e;
    if (p.kind == Kind::Word && p.text == "CURRENT" && next.kind == Kind::Word &&
        registerNamed(next.text) != SpecialRegister::None) {
        e.kind = ExprKind::SpecialRegister;
        e.specialRegister = registerNamed(next.text);
        return std::pair{dialect.expression(e, nullptr), i + 2};
    }
    // Only a literal whose quote closes: an unended one stays the back end's error.
    if (p.kind == Kind::Word && p.text == "X" && next.kind == Kind::Quoted && next.offset == p.end &&
        next.end >= next.offset + 2 && text[next.offset] == '\'' && text[next.end - 1] == '\'') {
        const std::string_view digits = text.substr(next.offset + 1, next.end - next.offset - 2);
        if (!isHexDigits(digits)) return std::nullopt;
        e.kind = ExprKind::Literal;
        e.literal = LiteralKind::Hex;
        e.text = std::string(digits);
        return std::pair{dialect.expression(e, nullptr), i + 2};
    }
    if (p.kind == Kind::Name && dialect.kind() == StoreKind::PostgreSQL && text[p.offset] == '"') {
        try {
            // A well-formed name only (its quotes closed), as the store would write it.
            const std::string_view written = text.substr(p.offset, p.end - p.offset);
            if (written != dialect.quoted(p.text)) return std::nullopt;
            std::string name = catalogColumnText(dialect, p.text);
            if (name != written) return std::pair{std::move(name), i + 1};
        } catch (...) {
            // A name the store cannot hold goes on as written; the server answers for it.
        }
    }
    return std::nullopt;
}

}  // namespace

namespace {

// Whether the text may hold a form to respell: the words scanned only then.
bool mayRespell(std::string_view text, StoreKind store) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == 'X' || c == 'x') && i + 1 < text.size() && text[i + 1] == '\'') return true;
        if ((c == 'C' || c == 'c') && i + 7 <= text.size()) {
            std::string word(text.substr(i, 7));
            for (char& w : word) w = upper(w);
            if (word == "CURRENT") return true;
        }
        if (c == '"' && store == StoreKind::PostgreSQL) return true;
    }
    return false;
}

}  // namespace

std::string backendStatementText(std::string_view text, StoreKind store) {
    if (!mayRespell(text, store)) return std::string(text);
    const StoreDialect& dialect = StoreDialect::of(store);
    const std::vector<Piece> pieces = piecesOf(text, store);
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i + 1 < pieces.size();) {
        std::optional<std::pair<std::string, size_t>> r = respelled(text, pieces, i, dialect);
        if (!r) {
            ++i;
            continue;
        }
        const size_t end = pieces[r->second - 1].end;
        out.append(text.substr(copied, pieces[i].offset - copied));
        out += r->first;
        copied = end;
        i = r->second;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

std::string backendQueryText(std::string_view text, const ClassifiedStatement& classified) {
    if (classified.charCalls.empty()) return std::string(text);
    // The edits from the end backwards, so that each offset still holds.
    std::vector<std::pair<uint32_t, bool>> edits;  // (offset, true: the name, false: the close)
    for (const CharCall& c : classified.charCalls) {
        edits.emplace_back(c.nameAt, true);
        edits.emplace_back(c.closeAt, false);
    }
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string out(text);
    for (const auto& [at, name] : edits) {
        if (name) out.replace(at, 4, "CAST");
        else out.insert(at, " AS VARCHAR(254)");
    }
    return out;
}

ClassifiedStatement classifyStatement(std::string_view text, StoreKind store) {
    const std::vector<Piece> pieces = piecesOf(text, store);
    ClassifiedStatement out;
    const Piece none;
    out.kind = classOf(pieces[0], pieces.size() > 1 ? pieces[1] : none);
    out.firstAt = pieces[0].offset;
    if (pieces[0].kind == Kind::Word) out.firstWord = pieces[0].text;
    const auto piece = [&](size_t i) -> const Piece& { return i < pieces.size() ? pieces[i] : pieces.back(); };
    const auto isNamePart = [&](size_t i) { return piece(i).kind == Kind::Word || piece(i).kind == Kind::Name; };
    const auto isDot = [&](size_t i) { return piece(i).kind == Kind::Symbol && piece(i).text == "."; };
    // In CREATE TRIGGER alone, the ';'s between BEGIN ATOMIC and its END
    // end the trigger's own statements (an END closes a CASE first).
    const auto isWord = [&](size_t i, std::string_view w) { return piece(i).kind == Kind::Word && piece(i).text == w; };
    const bool trigger = isWord(0, "CREATE") && isWord(1, "TRIGGER");
    int atomic = 0, cases = 0;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (trigger && isWord(i, "BEGIN") && isWord(i + 1, "ATOMIC")) ++atomic;
        if (trigger && isWord(i, "CASE")) ++cases;
        if (trigger && isWord(i, "END")) {
            if (cases > 0) --cases;
            else if (atomic > 0) --atomic;
        }
        if (p.kind == Kind::Symbol && p.text == ";" && atomic == 0 && pieces[i + 1].kind != Kind::End && !out.stacked) {
            out.stacked = true;
            out.stackedAt = pieces[i + 1].offset;
        }
        if (p.kind != Kind::Word || !opensWrite(p.text)) continue;
        // INSERT OR REPLACE opens one write, not two.
        if (p.text == "REPLACE" && i > 0 && pieces[i - 1].kind == Kind::Word && pieces[i - 1].text == "OR") continue;
        size_t at = i + 1;
        while (piece(at).kind == Kind::Word && isFiller(piece(at).text)) ++at;
        if (!isNamePart(at)) continue;
        // A dotted name's last two parts: a store may take a database or
        // catalog name in front of the schema.
        WriteTarget target{.schema = "", .name = piece(at).text, .offset = piece(at).offset};
        while (isDot(at + 1) && isNamePart(at + 2)) {
            target.schema = std::move(target.name);
            target.name = piece(at + 2).text;
            at += 2;
        }
        out.writes.push_back(std::move(target));
    }
    if (out.kind == StatementClass::Passthrough) out.charCalls = charCallsOf(pieces);
    return out;
}

}  // namespace kvt::sqlfront
