// The statement classifier's properties over one input
// (storestatementclasscheck.h). The reference first blanks out what the
// back end does not read as words (comments, string constants, quoted
// names' insides) into a mask of the text, then reads words, names and
// symbols off the mask: a different shape of scan than the classifier's
// one-pass reader, so that the two agree only when both read the rules
// alike.
#include "storestatementclasscheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "statementclass.h"

namespace {

using kvt::sqlfront::ClassifiedStatement;
using kvt::sqlfront::StatementClass;
using kvt::sqlfront::StoreKind;
using kvt::sqlfront::CharCall;
using kvt::sqlfront::WriteTarget;

// What each byte of the text is to the back end.
enum class Role : char { Blank = ' ', Code = 'c', Quoted = 'q', NameQuote = 'n', Comment = '-' };

// Bytes from 0x80 up count as letters, so a name in UTF-8 stays one word. The unsigned parameter
// keeps the argument of isalpha from being negative, which would be undefined.
bool wordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool wordPart(unsigned char c) { return wordStart(c) || std::isdigit(c) || c == '$'; }

// Both vectors are as long as the text. An entry of nameEnd other than 0 stands only at a byte
// that opens a quoted name.
struct Mask {
    std::vector<Role> role;
    // For each byte that opens a quoted name: where the name's text ends.
    std::vector<size_t> nameEnd;
};

// Marks [from, to) with a role.
void mark(Mask& m, size_t from, size_t to, Role r) {
    for (size_t i = from; i < to && i < m.role.size(); ++i) m.role[i] = r;
}

// The end of a run quoted by `q` opening at `at`: a doubled quote stays
// inside; with escapes a backslash takes the next byte.
size_t quotedEnd(std::string_view t, size_t at, char q, bool escapes) {
    // For 'a''b' opening at 0, the doubled quote at 2 moves i to 4, the quote at 5 stands alone,
    // and the answer is 6, one past the run.
    size_t i = at + 1;
    while (i < t.size()) {
        if (escapes && t[i] == '\\') {
            // A backslash as the last byte takes i one past the text; the loop then ends and the
            // answer is still the text's size.
            i += 2;
            continue;
        }
        if (t[i] == q) {
            if (i + 1 < t.size() && t[i + 1] == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // A run that is never closed takes the rest of the text.
    return t.size();
}

// Every byte starts as Code, so only the other roles need marking. Each round takes one whole
// lexical element and moves i to its end, which is at least i + 1, so the scan always ends.
Mask maskOf(std::string_view t, bool pg) {
    Mask m{std::vector<Role>(t.size(), Role::Code), std::vector<size_t>(t.size(), 0)};
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        // substr shortens at the end of the text, so on the last byte this is one character and
        // matches neither comment opener.
        const std::string_view two = t.substr(i, 2);
        size_t end = i + 1;
        // strchr also finds the terminating zero of its list, so the second test is what keeps a
        // NUL byte from counting as a blank. It stays Code and later becomes a symbol.
        if (std::strchr(" \t\n\r\f\v", c) && c != 0) {
            mark(m, i, end, Role::Blank);
        } else if (two == "--") {
            // The newline belongs to the comment. Without one, the comment runs to the end of the
            // text.
            const size_t nl = t.find('\n', i);
            end = nl == std::string_view::npos ? t.size() : nl + 1;
            mark(m, i, end, Role::Comment);
        } else if (two == "/*") {
            int depth = 1;
            end = i + 2;
            while (end < t.size() && depth > 0) {
                if (t.substr(end, 2) == "*/") {
                    --depth;
                    end += 2;
                } else if (pg && t.substr(end, 2) == "/*") {
                    ++depth;
                    end += 2;
                } else {
                    ++end;
                }
            }
            mark(m, i, end, Role::Comment);
        } else if (pg && (c == 'E' || c == 'e') && i + 1 < t.size() && t[i + 1] == '\'') {
            // The quote stands at i + 1, but the mark starts at i, so the E belongs to the
            // constant and never shows up as a word. This test must come before the one for words,
            // which would take the E.
            end = quotedEnd(t, i + 1, '\'', true);
            mark(m, i, end, Role::Quoted);
        } else if (c == '\'') {
            end = quotedEnd(t, i, '\'', false);
            mark(m, i, end, Role::Quoted);
        } else if (c == '"' || (!pg && c == '`')) {
            end = quotedEnd(t, i, static_cast<char>(c), false);
            mark(m, i, end, Role::NameQuote);
            // The end is kept because the mask alone cannot part two names that touch: in SQLite
            // "a"[b] is one unbroken run of NameQuote bytes but two names.
            m.nameEnd[i] = end;
        } else if (!pg && c == '[') {
            // Brackets have no doubled form, so the first ']' closes the name.
            const size_t close = t.find(']', i + 1);
            end = close == std::string_view::npos ? t.size() : close + 1;
            mark(m, i, end, Role::NameQuote);
            m.nameEnd[i] = end;
        } else if (pg && c == '$' && i + 1 < t.size() && !std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
            // Looks for the '$' that completes an opening tag: "$$" has an empty tag, "$a$" the
            // tag a. The digit test above leaves parameters such as $1 as code.
            size_t tagEnd = i + 1;
            while (tagEnd < t.size() && t[tagEnd] != '$' && wordPart(static_cast<unsigned char>(t[tagEnd]))) ++tagEnd;
            // Without a second '$' nothing is marked and end stays i + 1, so the '$' is a plain
            // symbol.
            if (tagEnd < t.size() && t[tagEnd] == '$') {
                const std::string_view tag = t.substr(i, tagEnd - i + 1);
                // The closing tag must repeat the opening one exactly, so "$a$ x $$ y $a$" ends at
                // the last tag and the "$$" is inside. The search starts behind the opening tag so
                // as not to find that one.
                const size_t close = t.find(tag, tagEnd + 1);
                end = close == std::string_view::npos ? t.size() : close + tag.size();
                mark(m, i, end, Role::Quoted);
            }
        } else if (wordStart(c)) {
            while (end < t.size() && wordPart(static_cast<unsigned char>(t[end]))) ++end;
        }
        // A word has been stepped over whole, so an E or '$' inside it opens nothing: in "NAME'x'"
        // the constant starts at the quote, not at the E.
        i = end;
    }
    return m;
}

// `at` is a byte offset into the text, at the opening quote for names and constants. Words are
// held in upper case, names as written, constants without their text.
struct Token {
    char kind;  // 'w' word, 'n' quoted name, 'q' constant, 's' symbol
    size_t at;
    std::string text;
};

// The name inside its quotes, doubled quotes single.
std::string nameText(std::string_view t, size_t at, size_t end) {
    const char open = t[at];
    const char close = open == '[' ? ']' : open;
    std::string out;
    // The last byte is dropped only if it is a closing quote and not the opening one itself, so
    // the unclosed "ab still gives ab and a lone quote gives an empty name.
    const size_t last = end > at + 1 && t[end - 1] == close ? end - 1 : end;
    for (size_t i = at + 1; i < last; ++i) {
        out += t[i];
        // Skips the second of a doubled quote: "a""b" gives a"b.
        if (open != '[' && t[i] == close) ++i;
    }
    return out;
}

std::vector<Token> tokensOf(std::string_view t, bool pg) {
    const Mask m = maskOf(t, pg);
    std::vector<Token> out;
    size_t i = 0;
    while (i < t.size()) {
        const Role r = m.role[i];
        if (r == Role::Blank || r == Role::Comment) {
            ++i;
        } else if (r == Role::NameQuote) {
            out.push_back({'n', i, nameText(t, i, m.nameEnd[i])});
            i = m.nameEnd[i];
        } else if (r == Role::Quoted) {
            // Constants that touch make one token, such as 'a'$$b$$ in PostgreSQL. Only the place
            // of a constant matters to the rules below, not its text.
            out.push_back({'q', i, ""});
            while (i < t.size() && m.role[i] == Role::Quoted) ++i;
        } else if (wordStart(static_cast<unsigned char>(t[i]))) {
            Token w{'w', i, ""};
            while (i < t.size() && m.role[i] == Role::Code && wordPart(static_cast<unsigned char>(t[i])))
                w.text += static_cast<char>(std::toupper(static_cast<unsigned char>(t[i++])));
            out.push_back(std::move(w));
        } else {
            // A digit cannot start a word, so outside one each digit is a symbol of its own: 12ab
            // gives 1, 2 and the word AB.
            out.push_back({'s', i, std::string(1, t[i])});
            ++i;
        }
    }
    return out;
}

// The comparison is exact, so the lists must be in upper case like the words of the tokens.
bool among(const std::string& w, std::initializer_list<const char*> words) {
    for (const char* x : words)
        if (w == x) return true;
    return false;
}

// The calls of CHAR with one argument, by a stack of the open parentheses:
// each closing one knows its opening one and whether a ',' stood on its
// level.
std::vector<CharCall> charCallsOf(const std::vector<Token>& tokens) {
    // `at` is an index into the tokens here, not a byte offset, so that the tokens before the
    // parenthesis can be looked up.
    struct Open {
        size_t at;
        bool comma;
    };
    std::vector<Open> open;
    std::vector<CharCall> calls;
    const auto sym = [&](size_t k, const char* s) { return tokens[k].kind == 's' && tokens[k].text == s; };
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (sym(k, "(")) {
            open.push_back({k, false});
        } else if (sym(k, ",") && !open.empty()) {
            // Only the innermost open level gets the comma, so in CHAR(f(a, b)) it counts for f,
            // and CHAR still has one argument.
            open.back().comma = true;
        } else if (sym(k, ")") && !open.empty()) {
            const Open o = open.back();
            open.pop_back();
            // Left out are a parenthesis with no token before it, a list of several arguments, and
            // an empty pair, whose closing token directly follows the opening one.
            if (o.at == 0 || o.comma || k == o.at + 1) continue;
            const Token& name = tokens[o.at - 1];
            if (name.kind != 'w' || name.text != "CHAR") continue;
            // A qualified x.CHAR(1) is another function, and in CAST(x AS CHAR(3)) the word names
            // a type; neither is a call of CHAR.
            if (o.at >= 2 && (sym(o.at - 2, ".") || (tokens[o.at - 2].kind == 'w' && tokens[o.at - 2].text == "AS"))) continue;
            // Here token indexes turn into byte offsets: CHAR(x) at the start of the text gives 0
            // and 6.
            calls.push_back({.nameAt = static_cast<uint32_t>(name.at), .closeAt = static_cast<uint32_t>(tokens[k].at)});
        }
    }
    // Calls are found as they close, the inner one first. CHAR(CHAR(a)) yields the name at 5
    // before the name at 0; sorting brings the list into the order of the text.
    std::sort(calls.begin(), calls.end(), [](const CharCall& a, const CharCall& b) { return a.nameAt < b.nameAt; });
    return calls;
}

// The class depends on the first token alone, except that SET also needs the word after it.
// Stacked statements and write targets are looked for in the whole token list, whatever the class.
ClassifiedStatement reference(std::string_view t, bool pg) {
    const std::vector<Token> tokens = tokensOf(t, pg);
    ClassifiedStatement out;
    // A text of blanks and comments has no first token; its offset is then the text's size, which
    // the caller's bounds check lets through.
    out.firstAt = tokens.empty() ? static_cast<uint32_t>(t.size()) : static_cast<uint32_t>(tokens[0].at);
    if (tokens.empty()) {
        out.kind = StatementClass::Empty;
    } else if (tokens[0].kind == 's' && tokens[0].text == "(") {
        out.kind = StatementClass::Passthrough;
    } else if (tokens[0].kind != 'w') {
        out.kind = StatementClass::Other;
    } else {
        const std::string& w = tokens[0].text;
        out.firstWord = w;
        // SET INTEGRITY is a definition, while a SET followed by anything else is Other.
        const bool integrity = tokens.size() > 1 && tokens[1].kind == 'w' && tokens[1].text == "INTEGRITY";
        out.kind = among(w, {"CREATE", "ALTER", "DROP", "COMMENT", "RENAME", "GRANT", "REVOKE"}) ||
                           (w == "SET" && integrity)
                       ? StatementClass::Definition
                   : among(w, {"SELECT", "VALUES", "WITH", "INSERT", "UPDATE", "DELETE", "CALL"}) ? StatementClass::Passthrough
                   : among(w, {"COMMIT", "ROLLBACK"})                                           ? StatementClass::EndUnitOfWork
                                                                                                : StatementClass::Other;
    }
    // These three helpers test the index first, so the code below may ask about k + 1 or at + 2
    // without a check of its own.
    const auto nameAt = [&](size_t k) { return k < tokens.size() && (tokens[k].kind == 'w' || tokens[k].kind == 'n'); };
    const auto dotAt = [&](size_t k) { return k < tokens.size() && tokens[k].kind == 's' && tokens[k].text == "."; };
    const auto wordAt = [&](size_t k, const char* w) { return k < tokens.size() && tokens[k].kind == 'w' && tokens[k].text == w; };
    const bool trigger = wordAt(0, "CREATE") && wordAt(1, "TRIGGER");
    int atomic = 0, cases = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (trigger) {
            if (wordAt(k, "BEGIN") && wordAt(k + 1, "ATOMIC")) ++atomic;
            if (wordAt(k, "CASE")) ++cases;
            // An END closes an open CASE before it closes the block. In "BEGIN ATOMIC SET x = CASE
            // ... END; END; DROP" the first END lowers cases, so the ';' behind it is still inside
            // the trigger; the second ends the block, and DROP is stacked.
            if (wordAt(k, "END")) {
                if (cases > 0) --cases;
                else if (atomic > 0) --atomic;
            }
        }
        // A ';' with no token behind it ends the statement without stacking another. Only the
        // first one followed by a token sets the offset, which is that of the token and not of the
        // ';'.
        if (tokens[k].kind == 's' && tokens[k].text == ";" && atomic == 0 && k + 1 < tokens.size() && !out.stacked) {
            out.stacked = true;
            out.stackedAt = static_cast<uint32_t>(tokens[k + 1].at);
        }
        if (tokens[k].kind != 'w' || !among(tokens[k].text, {"INSERT", "UPDATE", "DELETE", "MERGE", "TRUNCATE", "REPLACE"}))
            continue;
        // In INSERT OR REPLACE INTO t the INSERT has already passed over these words and recorded
        // t; counting the REPLACE too would record the target twice.
        if (tokens[k].text == "REPLACE" && k > 0 && tokens[k - 1].kind == 'w' && tokens[k - 1].text == "OR") continue;
        size_t at = k + 1;
        while (at < tokens.size() && tokens[at].kind == 'w' &&
               among(tokens[at].text, {"INTO", "FROM", "TABLE", "ONLY", "OR", "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"}))
            ++at;
        if (!nameAt(at)) continue;
        WriteTarget w{.schema = "", .name = tokens[at].text, .offset = static_cast<uint32_t>(tokens[at].at)};
        // Each round shifts the name into the schema, so a.b.c ends with schema b and name c. The
        // offset stays at the first part, a.
        while (dotAt(at + 1) && nameAt(at + 2)) {
            w.schema = w.name;
            w.name = tokens[at + 2].text;
            at += 2;
        }
        out.writes.push_back(std::move(w));
    }
    if (out.kind == StatementClass::Passthrough) out.charCalls = charCallsOf(tokens);
    return out;
}

// Writes a reading out as one line with its offsets, so that a mismatch shows both sides and where
// they part. The class appears as its enumerator's number.
std::string describe(const ClassifiedStatement& c) {
    std::string out = "class " + std::to_string(int(c.kind)) + " first '" + c.firstWord + "'@" + std::to_string(c.firstAt) +
                      (c.stacked ? " stacked@" + std::to_string(c.stackedAt) : "");
    for (const WriteTarget& w : c.writes) out += " write " + w.schema + "." + w.name + "@" + std::to_string(w.offset);
    for (const CharCall& k : c.charCalls) out += " char@" + std::to_string(k.nameAt) + "-" + std::to_string(k.closeAt);
    return out;
}

}  // namespace

// The checks build on each other: bounds first, then equality with the reference, and only then
// the rewritten texts, whose making relies on the offsets just proved. The first failure ends the
// check.
StoreStatementClassCheck checkStoreStatementClassInput(const std::uint8_t* data, std::size_t size) {
    StoreStatementClassCheck out;
    if (size == 0) return out;
    const bool pg = data[0] & 1;
    const std::unique_ptr<char[]> buffer(new char[size - 1 == 0 ? 1 : size - 1]);
    if (size > 1) std::memcpy(buffer.get(), data + 1, size - 1);
    const std::string_view text(buffer.get(), size - 1);
    const ClassifiedStatement got = kvt::sqlfront::classifyStatement(text, pg ? StoreKind::PostgreSQL : StoreKind::SQLite);
    // These are filled from the classifier's own answer before any check, so they are reported
    // with a failure as well.
    out.stacked = got.stacked;
    out.writes = !got.writes.empty();
    out.charCalls = !got.charCalls.empty();
    // An offset equal to the size is allowed here, since a text without tokens has its first token
    // at its end. The offsets of calls and write targets point at real bytes, so theirs must be
    // smaller.
    if (got.firstAt > text.size() || got.stackedAt > text.size()) return {got.stacked, out.writes, out.charCalls, "an offset lies past the text"};
    for (const CharCall& k : got.charCalls)
        if (k.closeAt >= text.size() || k.nameAt + 4 > k.closeAt)
            return {got.stacked, out.writes, out.charCalls, "a call's offsets lie past the text or out of order"};
    for (const WriteTarget& w : got.writes)
        if (w.offset >= text.size()) return {got.stacked, out.writes, out.charCalls, "a write target's offset lies past the text"};
    const ClassifiedStatement expected = reference(text, pg);
    if (!(got == expected)) {
        out.failure = "the classifier gives " + describe(got) + ", the reference " + describe(expected);
        return out;
    }
    // The back end's text has every call written out and is of the same
    // class, one statement still. (Its write targets are not compared: the
    // catalog-write check reads the client's text, and an AS written after
    // a stray INSERT or UPDATE in an argument reads as a target.)
    // The store's spelling of the engine's forms keeps the text one
    // statement of the same class, and a second pass changes nothing.
    {
        const StoreKind kind = pg ? StoreKind::PostgreSQL : StoreKind::SQLite;
        const std::string spelled = kvt::sqlfront::backendStatementText(text, kind);
        const ClassifiedStatement again = kvt::sqlfront::classifyStatement(spelled, kind);
        if (again.kind != got.kind || again.stacked != got.stacked)
            out.failure = "the spelled text " + spelled + " reads as " + describe(again);
        else if (kvt::sqlfront::backendStatementText(spelled, kind) != spelled)
            out.failure = "the spelled text " + spelled + " is spelled again";
        // Returning here keeps the next check from replacing this failure with its own.
        if (!out.failure.empty()) return out;
    }
    if (!got.charCalls.empty()) {
        // The rewriting takes the calls from the reading of the original text, so it must be given
        // that text and not the spelled one.
        const std::string sent = kvt::sqlfront::backendQueryText(text, got);
        const ClassifiedStatement again = kvt::sqlfront::classifyStatement(sent, pg ? StoreKind::PostgreSQL : StoreKind::SQLite);
        if (!again.charCalls.empty() || again.kind != got.kind || again.stacked != got.stacked)
            out.failure = "the back end's text " + sent + " reads as " + describe(again);
    }
    return out;
}
