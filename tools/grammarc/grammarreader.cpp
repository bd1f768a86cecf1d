// The readers of the keyword list and of the grammar sources: a small
// tokenizer and a recursive-descent reader that keep every item's line.
#include "grammarreader.h"

#include <cctype>
#include <sstream>

namespace grammarc {

namespace {

// Turns the input texts into data that keeps its line numbers: grammar sources become rules and
// action declarations in a shared Sources, and the keyword text becomes a numbered list. For a
// grammar, a Reader pulls one Lexeme at a time from its Tokenizer and holds it in m_now, the only
// token of lookahead. Its reading methods report a problem and return false, and readFile then
// skips past the next ';' so that later declarations are still read. Apart from token classes,
// names are not resolved here. Keywords are read line by line, without the tokenizer.
bool isUpperWord(const std::string& w) {
    if (w.empty() || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
    for (char c : w)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

bool isLowerWord(const std::string& w) {
    if (w.empty() || !std::islower(static_cast<unsigned char>(w[0]))) return false;
    for (char c : w)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// Accepts more than either word test above, so a mixed word such as Show stays one Word and is
// refused whole by readItem. The cast is needed because isalnum is undefined for a negative char.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text comes without its marks: @name gives "name" and <sep> gives "sep". Only a Bad lexeme
// keeps the raw characters, for the message.
struct Lexeme {
    enum Kind { End, Word, Action, Class, Quoted, Punct, Bad } kind = End;
    std::string text;
    int line = 0;
};

class Tokenizer {
public:
    explicit Tokenizer(const std::string& text) : m_text(text) {}

    Lexeme next() {
        skipBlanksAndComments();
        Lexeme l;
        l.line = m_line;
        // The default kind is End, and asking again at the end gives End again, so the loops of
        // the Reader can test for it at any time.
        if (m_at >= m_text.size()) return l;
        const char c = m_text[m_at];
        if (isWordChar(c)) {
            l.kind = Lexeme::Word;
            l.text = word();
        } else if (c == '@') {
            ++m_at;
            l.kind = Lexeme::Action;
            l.text = word();
            if (l.text.empty()) l.kind = Lexeme::Bad, l.text = "@";
        } else if (c == '<') {
            l = enclosed('>', Lexeme::Class);
        } else if (c == '\'') {
            l = enclosed('\'', Lexeme::Quoted);
        } else if (std::string("=|;()[]{}").find(c) != std::string::npos) {
            ++m_at;
            l.kind = Lexeme::Punct;
            l.text = std::string(1, c);
        } else {
            ++m_at;
            l.kind = Lexeme::Bad;
            l.text = std::string(1, c);
        }
        return l;
    }

private:
    void skipBlanksAndComments() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            // The one place where lines are counted. The comment loop below and enclosed() both
            // stop in front of a newline and leave it for this branch; consuming it there would
            // shift every later line number.
            if (c == '\n') ++m_line, ++m_at;
            else if (std::isspace(static_cast<unsigned char>(c))) ++m_at;
            else if (c == '#')
                while (m_at < m_text.size() && m_text[m_at] != '\n') ++m_at;
            else break;
        }
    }

    std::string word() {
        const size_t start = m_at;
        while (m_at < m_text.size() && isWordChar(m_text[m_at])) ++m_at;
        return m_text.substr(start, m_at - start);
    }

    // <class> or 'text': the text between the delimiters, on one line.
    Lexeme enclosed(char close, Lexeme::Kind kind) {
        Lexeme l;
        l.line = m_line;
        const size_t start = ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != close && m_text[m_at] != '\n') ++m_at;
        // Unclosed or empty text is Bad. For "<word" at the end of a line the text is "<word",
        // taken from start - 1 to include the opening mark; for '' it is the opening quote alone,
        // and the second quote is read as the start of the next lexeme.
        if (m_at >= m_text.size() || m_text[m_at] != close || m_at == start) {
            l.kind = Lexeme::Bad;
            l.text = m_text.substr(start - 1, m_at - start + 1);
            return l;
        }
        l.kind = kind;
        l.text = m_text.substr(start, m_at - start);
        ++m_at;
        return l;
    }

    // A reference, not a copy: the text must outlive the tokenizer and the Reader that owns it.
    const std::string& m_text;
    size_t m_at = 0;
    int m_line = 1;
};

class Reader {
public:
    Reader(const std::string& text, int file, Sources& sources, Diagnostics& diagnostics)
        : m_tokens(text), m_file(file), m_sources(sources), m_diagnostics(diagnostics) {
        // Loads the first lexeme, since every reading method expects m_now to hold the token it is
        // to look at.
        advance();
    }

    void readFile() {
        while (m_now.kind != Lexeme::End) {
            if (!declaration()) recover();
        }
    }

private:
    void advance() { m_now = m_tokens.next(); }
    Location here() const { return Location{m_file, m_now.line}; }
    bool isPunct(const char* p) const { return m_now.kind == Lexeme::Punct && m_now.text == p; }

    // Reports at the line of the current token, so call it before advancing past the offending
    // one. The constant false lets callers report and give up in one statement.
    bool fail(const std::string& text) {
        m_diagnostics.error(here(), text);
        return false;
    }

    // After an error: on to the next ';' and past it.
    void recover() {
        while (m_now.kind != Lexeme::End && !isPunct(";")) advance();
        if (m_now.kind != Lexeme::End) advance();
    }

    std::string describe() const {
        if (m_now.kind == Lexeme::End) return "the end of the file";
        return "'" + m_now.text + "'";
    }

    bool declaration() {
        if (m_now.kind != Lexeme::Word) return fail("expected a rule or an action declaration, found " + describe());
        if (m_now.text == "action") return actionDeclaration();
        RuleDefinition rule;
        rule.name = m_now.text;
        rule.where = here();
        // A refused name leaves no rule behind, unlike an error further on, after which the rule
        // is still stored as broken.
        if (!isLowerWord(rule.name)) return fail("a rule's name is lower case letters, digits and _: " + rule.name);
        advance();
        bool read = false;
        if (!isPunct("=")) {
            fail("expected '=' after the rule name " + rule.name + ", found " + describe());
        } else {
            advance();
            read = alternatives(rule.alternatives);
        }
        if (read && !isPunct(";")) fail("expected '|' or ';' in rule " + rule.name + ", found " + describe());
        // A broken rule is stored all the same: its name stays known, so references to it cause no
        // further errors, while lowering skips its body. On failure the current token is left in
        // place, and if that is already the ';', recover() steps over just that one.
        rule.broken = !read || !isPunct(";");
        const bool whole = !rule.broken;
        m_sources.rules.push_back(std::move(rule));
        if (whole) advance();
        return whole;
    }

    bool actionDeclaration() {
        advance();
        if (m_now.kind != Lexeme::Action) return fail("expected @name after 'action', found " + describe());
        while (m_now.kind == Lexeme::Action) {
            // Stored before the ';' is seen, so names read ahead of a missing ';' still count as
            // declared.
            m_sources.actions.push_back(ActionDeclaration{m_now.text, here()});
            advance();
        }
        if (!isPunct(";")) return fail("expected ';' after the action declaration, found " + describe());
        advance();
        return true;
    }

    bool alternatives(std::vector<Sequence>& out) {
        for (;;) {
            Sequence s;
            s.where = here();
            while (startsItem()) {
                Item item;
                if (!readItem(item)) return false;
                s.items.push_back(std::move(item));
            }
            if (s.items.empty()) return fail("an empty alternative: found " + describe());
            out.push_back(std::move(s));
            // Any token other than '|' ends the list successfully. Whether it is the right one is
            // for the caller to check: ';' for a rule, the matching bracket for a group.
            if (!isPunct("|")) return true;
            advance();
        }
    }

    bool startsItem() const {
        switch (m_now.kind) {
        case Lexeme::Word:
        case Lexeme::Action:
        case Lexeme::Class:
        case Lexeme::Quoted: return true;
        case Lexeme::Punct: return m_now.text == "(" || m_now.text == "[" || m_now.text == "{";
        case Lexeme::Bad: return true;  // reported by readItem
        default: return false;
        }
    }

    bool readItem(Item& item) {
        item.where = here();
        item.text = m_now.text;
        switch (m_now.kind) {
        case Lexeme::Word:
            // The case of the word alone decides between keyword and rule. Quoted text skips this
            // test and is always a keyword, which is how marks such as '(' can be named.
            if (isUpperWord(m_now.text)) item.kind = Item::Keyword;
            else if (isLowerWord(m_now.text)) item.kind = Item::Rule;
            else return fail("'" + m_now.text + "' is neither a keyword (upper case) nor a rule name (lower case)");
            break;
        case Lexeme::Quoted: item.kind = Item::Keyword; break;
        case Lexeme::Action: item.kind = Item::Action; break;
        case Lexeme::Class:
            // Checked here, so that lowering can take the code of a token item without testing for
            // -1.
            if (tokenClassCode(m_now.text) < 0) return fail("no token class <" + m_now.text + ">");
            item.kind = Item::Token;
            break;
        case Lexeme::Punct: return group(item);
        default: return fail("unexpected " + describe());
        }
        advance();
        return true;
    }

    // Recurses through alternatives() and readItem(), so groups nest to any depth, and each level
    // checks its own closing bracket. An empty group is refused as an empty alternative.
    bool group(Item& item) {
        const std::string open = m_now.text;
        const char* close = open == "(" ? ")" : open == "[" ? "]" : "}";
        item.kind = open == "(" ? Item::Group : open == "[" ? Item::Optional : Item::Repeat;
        item.text.clear();
        advance();
        if (!alternatives(item.body)) return false;
        if (!isPunct(close)) return fail(std::string("expected '") + close + "', found " + describe());
        advance();
        return true;
    }

    Tokenizer m_tokens;
    Lexeme m_now;
    int m_file;
    Sources& m_sources;
    Diagnostics& m_diagnostics;
};

}  // namespace

int tokenClassCode(const std::string& name) {
    static const struct {
        const char* name;
        // tokenName in grammartables.cpp indexes its own list by code - 893, so a change to these
        // codes or their order must be made there too.
        int code;
    } classes[] = {{"word", 893}, {"sep", 894}, {"end", 895}, {"dstring", 896}, {"sstring", 897}};
    for (const auto& c : classes)
        if (name == c.name) return c.code;
    return -1;
}

KeywordList readKeywords(const std::string& file, const std::string& text, Diagnostics& diagnostics) {
    KeywordList list;
    list.file = file;
    std::istringstream in(text);
    std::string line;
    // Counts every line, blank and comment lines included, for the messages. A keyword's own
    // number comes from its place in the list instead: refused lines use none up, so after A and B
    // the next accepted word is number 2 whatever stood between.
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        // A '#' after the word begins a comment; the line "#" alone is one too.
        std::istringstream words(line.substr(0, hash));
        std::string word, extra;
        if (!(words >> word)) continue;
        if (words >> extra) {
            diagnostics.error(file, number, "one keyword a line: " + line);
            continue;
        }
        // The quote is left out because the grammar could not name it: the tokenizer takes '' as
        // empty quoted text.
        const bool single = word.size() == 1 && std::ispunct(static_cast<unsigned char>(word[0])) && word != "'";
        if (!isUpperWord(word) && !single) {
            diagnostics.error(file, number, "a keyword is upper case letters, digits and _, or one mark: " + word);
            continue;
        }
        if (const int earlier = list.numberOf(word); earlier >= 0) {
            diagnostics.error(file, number,
                              word + " is listed twice (first at line " + std::to_string(list.lines[earlier]) + ")");
            continue;
        }
        list.add(word, number);
    }
    return list;
}

void readGrammar(const std::string& file, const std::string& text, Sources& sources, Diagnostics& diagnostics) {
    // The name goes in first, because the index of this last entry is the file number in every
    // Location the Reader makes. Rules and actions of several files collect in the same Sources.
    sources.files.push_back(file);
    Reader reader(text, static_cast<int>(sources.files.size()) - 1, sources, diagnostics);
    reader.readFile();
}

}  // namespace grammarc
