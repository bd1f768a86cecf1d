// The grammar compiler's model: the grammar source as read (rules, their
// alternatives and items, action declarations), the keyword list, the
// tables it lowers to, and the diagnostics of every stage.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace grammarc {

// A place in one of the sources: the file's index in Sources::files and its
// line (1 and up).
struct Location {
    int file = 0;
    int line = 0;
};

// The diagnostics of a compile: "file:line: text", by file (in the order
// first named) and line.
class Diagnostics {
public:
    explicit Diagnostics(const std::vector<std::string>& files) : m_files(files) {}
    void error(Location where, const std::string& text);
    void error(const std::string& file, int line, const std::string& text);
    std::vector<std::string> messages() const;
    bool failed() const { return !m_entries.empty(); }
    std::string place(Location where) const;

private:
    struct Entry {
        std::string file;
        int line;
        std::string text;
    };
    const std::vector<std::string>& m_files;
    std::vector<Entry> m_entries;
};

struct Sequence;

// One item of an alternative.
struct Item {
    enum Kind { Keyword, Token, Action, Rule, Group, Optional, Repeat };
    Kind kind = Keyword;
    std::string text;             // the keyword's text, the class, the action or the rule name
    Location where;
    std::vector<Sequence> body;   // the alternatives of a group
};

struct Sequence {
    std::vector<Item> items;
    Location where;
};

struct RuleDefinition {
    std::string name;
    Location where;
    std::vector<Sequence> alternatives;
    bool broken = false;  // not read whole (reported): its name is known, its body is not checked
};

struct ActionDeclaration {
    std::string name;
    Location where;
};

// What the sources hold, in the order read.
struct Sources {
    std::vector<std::string> files;
    std::vector<RuleDefinition> rules;
    std::vector<ActionDeclaration> actions;
};

// The keyword list: the words by number, and where each stands.
struct KeywordList {
    std::string file;
    std::vector<std::string> words;
    std::vector<int> lines;
    std::unordered_map<std::string, int> numbers;
    void add(const std::string& word, int line);
    int numberOf(const std::string& text) const;  // -1 when not a keyword
};

// One node of the node table.
struct Node {
    int16_t kind = 0;
    int16_t flag = 1;
    int16_t value = 0;
    int16_t zero = 0;
    int16_t next = -1;
    int16_t alternative = -1;
    bool operator==(const Node&) const = default;
};

// The tables of a grammar.
struct Tables {
    std::vector<Node> nodes;
    std::vector<int16_t> rules;          // first node of each nonterminal, nonterminal 0 first
    std::vector<std::string> ruleNames;  // named rules, then the groups ("statement.2")
    int namedRules = 0;
    std::vector<std::string> actions;    // action names by index
};

}  // namespace grammarc
