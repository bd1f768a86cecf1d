// The parser's cursor, its readers of names, constants and kept texts, and
// the choice of statement by its first words.
#include <algorithm>
#include <charconv>

#include "ddlparser.h"
#include "kvtnumbers.h"
#include "sqlidentifier.h"

namespace kvt::sqlfront {

namespace {

constexpr size_t kMaxTokenShown = 64;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameKeyword(std::string_view word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) { return upper(a) == b; });
}

// At most kMaxTokenShown bytes of a token, cut before a UTF-8 continuation
// byte so that the text stays whole characters.
std::string shown(std::string_view text) {
    if (text.size() <= kMaxTokenShown) return std::string(text);
    size_t n = kMaxTokenShown;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

}  // namespace

Parser::Parser(std::string_view text) : m_text(text), m_tokens(readTokens(text)) {}

ParseResult Parser::run() {
    ParseResult result;
    try {
        Statement s = statement();
        acceptSymbol(";");
        if (peek().kind != TokenKind::End) fail("the end of the statement");
        result.statement = std::move(s);
    } catch (const Failed& failed) {
        result.error = failed.error;
    }
    return result;
}

// ------------------------------------------------------------------ cursor

const Token& Parser::peek(size_t ahead) const {
    // The last token is End, or the Bad token that stopped the reader.
    return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)];
}

bool Parser::isWord(std::string_view keyword, size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Word && sameKeyword(textOf(t), keyword);
}

bool Parser::isWords(std::initializer_list<std::string_view> keywords) const {
    size_t ahead = 0;
    for (std::string_view k : keywords)
        if (!isWord(k, ahead++)) return false;
    return true;
}

bool Parser::isSymbol(std::string_view symbol, size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Symbol && textOf(t) == symbol;
}

bool Parser::accept(std::string_view keyword) {
    if (!isWord(keyword)) return false;
    ++m_at;
    return true;
}

bool Parser::acceptWords(std::initializer_list<std::string_view> keywords) {
    if (!isWords(keywords)) return false;
    m_at += keywords.size();
    return true;
}

bool Parser::acceptSymbol(std::string_view symbol) {
    if (!isSymbol(symbol)) return false;
    ++m_at;
    return true;
}

void Parser::expect(std::string_view keyword) {
    if (!accept(keyword)) fail(keyword);
}

void Parser::expectWords(std::initializer_list<std::string_view> keywords) {
    for (std::string_view k : keywords) expect(k);
}

void Parser::expectSymbol(std::string_view symbol) {
    if (!acceptSymbol(symbol)) fail(symbol);
}

void Parser::fail(std::string_view expected, int32_t sqlCode) const {
    const Token& t = peek();
    Failed failed;
    failed.error.sqlCode = t.kind == TokenKind::Bad ? t.failure : sqlCode != 0 ? sqlCode : KVT_PARSE_SYNTAX;
    failed.error.offset = t.offset;
    failed.error.token = shown(textOf(t));
    if (m_at > 0 && m_at <= m_tokens.size()) failed.error.following = shown(textOf(m_tokens[m_at - 1]));
    failed.error.expected = std::string(expected);
    throw failed;
}

// A clause that may stand once: its second appearance, which began at the
// token `start`, is refused at its first word.
void Parser::once(bool seen, std::string_view clause, size_t start) {
    if (!seen) return;
    m_at = start;
    fail("no second " + std::string(clause));
}

// ----------------------------------------------------- names and constants

bool Parser::isName(size_t ahead) const {
    const TokenKind k = peek(ahead).kind;
    return k == TokenKind::Word || k == TokenKind::Name;
}

std::string Parser::name() {
    if (!isName()) fail("a name");
    return kvt::values::identifierName(textOf(m_tokens[m_at++]));
}

ObjectName Parser::objectName() {
    ObjectName n;
    n.pos = here();
    n.name = name();
    if (acceptSymbol(".")) {
        n.schema = std::move(n.name);
        n.name = name();
    }
    return n;
}

std::vector<std::string> Parser::nameList() {
    std::vector<std::string> names;
    expectSymbol("(");
    do {
        names.push_back(name());
    } while (acceptSymbol(","));
    expectSymbol(")");
    return names;
}

std::vector<std::string> Parser::dottedName(size_t maxParts) {
    std::vector<std::string> parts{name()};
    while (parts.size() < maxParts && isSymbol(".") && isName(1)) {
        ++m_at;
        parts.push_back(name());
    }
    return parts;
}

int64_t Parser::integer(int64_t max, int64_t min) {
    const std::string expected = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    if (peek().kind != TokenKind::Integer) fail(expected);
    int64_t value = 0;
    for (char c : textOf(peek())) {
        value = value * 10 + (c - '0');
        if (value > max) fail(expected);
    }
    if (value < min) fail(expected);
    ++m_at;
    return value;
}

std::string Parser::integerText() {
    const bool negative = acceptSymbol("-");
    if (!negative) acceptSymbol("+");
    if (peek().kind != TokenKind::Integer) fail("an integer");
    std::string_view digits = textOf(m_tokens[m_at++]);
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return (negative && digits != "0" ? "-" : "") + std::string(digits);
}

double Parser::unsignedNumber() {
    const TokenKind k = peek().kind;
    if (k != TokenKind::Integer && k != TokenKind::Decimal && k != TokenKind::Float) fail("a number");
    const std::string_view t = textOf(peek());
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) fail("a number that a double holds");
    ++m_at;
    return value;
}

std::string Parser::stringConstant() {
    if (peek().kind != TokenKind::String) fail("a string constant");
    return unquoted(textOf(m_tokens[m_at++]));
}

// The text from the current token to the last before the terminator; the
// cursor stays on the terminator (or the end).
std::string Parser::textToEnd() {
    size_t end = m_at;
    for (; m_tokens[end].kind != TokenKind::End; ++end) {
        if (m_tokens[end].kind == TokenKind::Bad) {
            m_at = end;
            fail("a token");
        }
    }
    const auto isTerminator = [&](size_t i) {
        return m_tokens[i].kind == TokenKind::Symbol && textOf(m_tokens[i]) == ";";
    };
    if (end > m_at && isTerminator(end - 1)) --end;
    if (end == m_at) fail("the text of the body");
    // One terminator ends the statement; a second would leave the first in
    // the body, where a reprint would read it as the end.
    if (isTerminator(end - 1)) {
        m_at = end - 1;
        fail("one ';' at the end");
    }
    const Token& a = m_tokens[m_at];
    const Token& b = m_tokens[end - 1];
    m_at = end;
    return std::string(m_text.substr(a.offset, b.offset + b.length - a.offset));
}

std::string Parser::parenthesisedText() {
    expectSymbol("(");
    const size_t first = m_at;
    for (int depth = 1;;) {
        const TokenKind k = peek().kind;
        if (k == TokenKind::End || k == TokenKind::Bad) fail(")");
        if (isSymbol("(")) ++depth;
        if (isSymbol(")") && --depth == 0) break;
        ++m_at;
    }
    if (m_at == first) fail("the text between the parentheses");
    const Token& a = m_tokens[first];
    const Token& b = m_tokens[m_at - 1];
    ++m_at;
    return std::string(m_text.substr(a.offset, b.offset + b.length - a.offset));
}

// -------------------------------------------------------------- statements

Statement Parser::statement() {
    const SourcePos pos = here();
    if (accept("CREATE")) return create();
    if (accept("ALTER")) {
        if (accept("TABLE")) return alterTable(pos);
        if (accept("TABLESPACE")) return alterTableSpace(pos);
        if (accept("BUFFERPOOL")) return alterBufferPool(pos);
        fail("TABLE, TABLESPACE or BUFFERPOOL");
    }
    if (accept("DROP")) return drop(pos);
    if (acceptWords({"COMMENT", "ON"})) return commentOn(pos);
    if (accept("RENAME")) return rename(pos);
    if (accept("GRANT")) return grantRevoke(pos, false);
    if (accept("REVOKE")) return grantRevoke(pos, true);
    if (acceptWords({"SET", "INTEGRITY"})) return setIntegrity(pos);
    if (acceptWords({"RECREATE", "VIEW"})) return recreateView(pos);
    for (const bool commit : {true, false}) {
        if (accept(commit ? "COMMIT" : "ROLLBACK")) {
            accept("WORK");
            return EndUnitOfWork{commit, pos};
        }
    }
    fail("a statement of the dialect (CREATE, ALTER, DROP, COMMENT, RENAME, GRANT, REVOKE, SET INTEGRITY, COMMIT, ROLLBACK)");
}

Statement Parser::create() {
    const SourcePos pos{m_tokens[m_at - 1].offset};
    if (accept("TABLE")) return createTable(pos);
    if (acceptWords({"SUMMARY", "TABLE"})) return createSummaryTable(pos);
    if (accept("INDEX")) return createIndex(pos, false);
    if (acceptWords({"UNIQUE", "INDEX"})) return createIndex(pos, true);
    if (accept("TABLESPACE")) return createTableSpace(pos, TableSpaceKind::Regular);
    if (acceptWords({"REGULAR", "TABLESPACE"})) return createTableSpace(pos, TableSpaceKind::Regular);
    if (acceptWords({"LONG", "TABLESPACE"})) return createTableSpace(pos, TableSpaceKind::Long);
    if (acceptWords({"TEMPORARY", "TABLESPACE"}) || acceptWords({"SYSTEM", "TEMPORARY", "TABLESPACE"}))
        return createTableSpace(pos, TableSpaceKind::SystemTemporary);
    if (acceptWords({"USER", "TEMPORARY", "TABLESPACE"})) return createTableSpace(pos, TableSpaceKind::UserTemporary);
    if (accept("BUFFERPOOL")) return createBufferPool(pos);
    if (accept("NODEGROUP") || acceptWords({"DATABASE", "PARTITION", "GROUP"})) return createPartitionGroup(pos);
    if (accept("SCHEMA")) return createSchema(pos);
    if (accept("VIEW")) return createView(pos);
    if (accept("TRIGGER")) return createTrigger(pos);
    if (accept("TYPE")) return createType(pos, false);
    if (accept("FUNCTION")) return createRoutine(pos, RoutineKind::Function);
    if (accept("PROCEDURE")) return createRoutine(pos, RoutineKind::Procedure);
    if (acceptWords({"DISTINCT", "TYPE"})) return createType(pos, true);
    fail("TABLE, SUMMARY TABLE, [UNIQUE] INDEX, TABLESPACE, BUFFERPOOL, DATABASE PARTITION GROUP, SCHEMA, VIEW, TRIGGER, TYPE, "
         "FUNCTION or PROCEDURE");
}

ParseResult parseStatement(std::string_view text) {
    if (text.size() > kMaxStatementBytes) {
        ParseResult tooLong;
        tooLong.error.sqlCode = KVT_PARSE_TOO_LONG;
        tooLong.error.expected = "at most 2 MiB of statement text";
        return tooLong;
    }
    return Parser(text).run();
}

}  // namespace kvt::sqlfront
