// The parse engine over small grammars that the build compiles with
// grammarc (grammars/), a lexer of the test's own (blank-separated words,
// the marks ( , ), double-quoted strings, and '~' as a character that may
// not stand), and actions that note their names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "actions_grammar.h"
#include "choice_grammar.h"
#include "optional_grammar.h"
#include "repeat_grammar.h"
#include "sqlag.h"

namespace {

// ------------------------------------------------------------ lexer

const char* g_text = "";
const char* g_position = "";
char g_tokenBuffer[256];
std::vector<std::string> g_called;

int testLexer(sqlagl_scanner* s) {
    while (*g_position == ' ') ++g_position;
    const char* start = g_position;
    s->token_length = 0;
    if (*g_position == '\0') {
        s->token_code = SQLAG_TOKEN_END;
    } else if (*g_position == '~') {
        ++g_position;
        s->token_code = SQLAG_NO_TOKEN;
        return 5;
    } else if (std::strchr("(,)", *g_position)) {
        ++g_position;
        s->token_code = SQLAG_TOKEN_SEP;
    } else if (*g_position == '"') {
        const char* close = std::strchr(g_position + 1, '"');
        if (close == nullptr) return 5;
        ++start;
        g_position = close + 1;
        s->token_code = SQLAG_TOKEN_DSTRING;
        std::memcpy(s->token_text, start, static_cast<size_t>(close - start));
        s->token_length = static_cast<uint16_t>(close - start);
        s->token_text[s->token_length] = '\0';
        return 0;
    } else {
        while (*g_position && !std::strchr(" (,)\"~", *g_position)) ++g_position;
        s->token_code = SQLAG_TOKEN_WORD;
    }
    s->token_length = static_cast<uint16_t>(g_position - start);
    std::memcpy(s->token_text, start, s->token_length);
    s->token_text[s->token_length] = '\0';
    return 0;
}

// The token callback: the reader, then words and marks looked up as keywords.
int testCallback(sqlagl_scanner* s) {
    const int result = sqlagl_get_token(s);
    if (result != 0 || (s->token_code != SQLAG_TOKEN_WORD && s->token_code != SQLAG_TOKEN_SEP)) return result;
    std::string upper(s->token_text, s->token_length);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const sqlags_symbol* found = nullptr;
    if (sqlags_find_symbol(s->symbols, 0, upper.data(), static_cast<int32_t>(upper.size()), 0, &found, 0) == 0)
        s->token_code = found->number;
    return result;
}

int note(const char* name, int result) {
    g_called.emplace_back(name);
    return result;
}

// The current token's text, for the actions that keep it.
std::string tokenText(sqlagp_parser* p) { return std::string(p->scanner->token_text, p->scanner->token_length); }

}  // namespace

// ------------------------------------------------------------ actions

int clp_act_connect(sqlagp_parser*) { return note("connect", 0); }
int clp_act_list(sqlagp_parser*) { return note("list", 0); }
int clp_act_name(sqlagp_parser* p) {
    g_called.push_back("name:" + tokenText(p));
    return 0;
}
int clp_act_check(sqlagp_parser*) { return note("check", 0); }
int clp_act_open(sqlagp_parser*) { return note("open", 0); }
int clp_act_all(sqlagp_parser*) { return note("all", 0); }
int clp_act_detail(sqlagp_parser*) { return note("detail", 0); }
int clp_act_drop(sqlagp_parser*) { return note("drop", 0); }
int clp_act_run(sqlagp_parser*) { return note("run", 0); }
// Ends the parse with a result of its own.
int clp_act_stop(sqlagp_parser*) { return note("stop", 7); }
// Rejects the statement, naming what it wanted, as the front end's actions do.
int clp_act_reject(sqlagp_parser* p) {
    p->expected_token = actions_kw_ALL;
    return note("reject", 2);
}
// Takes the rest of the text: the next token read is the end.
int clp_act_rest(sqlagp_parser*) {
    g_position = g_text + std::strlen(g_text);
    return note("rest", 0);
}
// Reads the next token itself and gives it back.
int clp_act_peek(sqlagp_parser* p) {
    if (p->scanner->token_code == SQLAG_NO_TOKEN && p->token_callback(p->scanner) != 0) return 99;
    g_called.push_back("peek:" + tokenText(p));
    return 0;
}
// "Not this alternative" unless the next word begins with a digit.
int clp_act_numeric(sqlagp_parser* p) {
    if (p->scanner->token_code == SQLAG_NO_TOKEN && p->token_callback(p->scanner) != 0) return 99;
    const bool digit = p->scanner->token_length > 0 && std::isdigit(static_cast<unsigned char>(p->scanner->token_text[0]));
    return note("numeric", digit ? 0 : 2);
}
int clp_act_other(sqlagp_parser*) { return note("other", 0); }

namespace {

// ------------------------------------------------------------ cases

struct ParseCase {
    const char* grammar;
    void (*install)(sqlagp_parser*);
    const char* statement;
    std::vector<std::string> actions;
    int result;
    int expectedToken;
};

// Runs one statement through the engine: the actions called, the result
// and expected_token.
struct Outcome {
    std::vector<std::string> actions;
    int result;
    int expectedToken;
};

Outcome parse(void (*install)(sqlagp_parser*), const char* statement) {
    g_text = g_position = statement;
    g_called.clear();
    sqlagl_scanner scanner{};
    scanner.token_text = g_tokenBuffer;
    scanner.token_code = SQLAG_NO_TOKEN;
    scanner.lexer = testLexer;
    sqlagp_parser parser{};
    install(&parser);
    scanner.symbols = parser.symbol_table;
    parser.scanner = &scanner;
    parser.token_callback = testCallback;
    parser.expected_token = parser.prev_token = -1;
    const int result = sqlagp_parse(&parser, 0, 1);
    return Outcome{g_called, result, parser.expected_token};
}

const ParseCase kCases[] = {
    // Ordered choice: the alternative whose first element matches.
    {"choice", choice_install, "CONNECT TO db", {"connect", "check", "name:db"}, 0, -1},
    {"choice", choice_install, "list tables for all", {"list", "all"}, 0, -1},
    {"choice", choice_install, "LIST TABLES FOR \"me\"", {"list", "name:me"}, 0, -1},
    {"choice", choice_install, "LIST TABLES FOR someone", {"list", "name:someone"}, 0, -1},
    // No alternative begins so: expected is the first alternative's token.
    {"choice", choice_install, "DROP TABLE t", {}, 2, choice_kw_CONNECT},
    // Committed after the first token: the other alternatives are not tried.
    {"choice", choice_install, "CONNECT FOR db", {"connect"}, 2, choice_kw_TO},
    {"choice", choice_install, "LIST TABLES", {"list"}, 2, choice_kw_FOR},
    {"choice", choice_install, "LIST TABLES FOR ALL more", {"list", "all"}, 2, SQLAG_TOKEN_END},
    // guarded_name commits on its action, then fails before a token: it has
    // not matched, and the parenthesis alternative is taken (the action ran).
    {"choice", choice_install, "CONNECT TO ( db )", {"connect", "check", "open", "name:db"}, 0, -1},
    {"choice", choice_install, "CONNECT TO", {"connect", "check"}, 2, SQLAG_TOKEN_WORD},
    {"choice", choice_install, "CONNECT TO ( db", {"connect", "check", "open", "name:db"}, 2, choice_kw_CLOSE_PAREN},
    // A lexer result passes up unchanged.
    {"choice", choice_install, "CONNECT TO ~", {"connect", "check"}, 5, -1},
    {"choice", choice_install, "~", {}, 5, -1},
    // Optional groups: taken whole or not at all.
    {"optional", optional_install, "LIST TABLES", {"list"}, 0, -1},
    {"optional", optional_install, "LIST TABLES FOR me", {"list", "name:me"}, 0, -1},
    {"optional", optional_install, "LIST TABLES SHOW DETAIL", {"list", "detail"}, 0, -1},
    {"optional", optional_install, "LIST TABLES FOR me SHOW DETAIL", {"list", "name:me", "detail"}, 0, -1},
    {"optional", optional_install, "LIST TABLES SHOW", {"list"}, 2, optional_kw_DETAIL},
    {"optional", optional_install, "LIST TABLES FOR", {"list"}, 2, SQLAG_TOKEN_WORD},
    {"optional", optional_install, "LIST TABLES DETAIL", {"list"}, 2, SQLAG_TOKEN_END},
    // Repetition with a comma.
    {"repeat", repeat_install, "DROP TABLE a", {"drop", "name:a"}, 0, -1},
    {"repeat", repeat_install, "DROP TABLE a, b ,c", {"drop", "name:a", "name:b", "name:c"}, 0, -1},
    {"repeat", repeat_install, "DROP TABLE a,", {"drop", "name:a"}, 2, SQLAG_TOKEN_WORD},
    {"repeat", repeat_install, "DROP TABLE a b", {"drop", "name:a"}, 2, SQLAG_TOKEN_END},
    {"repeat", repeat_install, "DROP TABLE", {"drop"}, 2, SQLAG_TOKEN_WORD},
    // A first action that answers 2: not this alternative.
    {"actions", actions_install, "7up", {"numeric", "name:7up"}, 0, -1},
    {"actions", actions_install, "abc", {"numeric", "other"}, 0, -1},
    // An action's own result ends the parse.
    {"actions", actions_install, "RUN TO", {"run", "stop"}, 7, -1},
    // 2 from an action after the first element: a syntax error, with the
    // expected token it set.
    {"actions", actions_install, "RUN FOR x", {"run", "reject"}, 2, actions_kw_ALL},
    // An action that ends the parse early: the rest is never read.
    {"actions", actions_install, "RUN ALL ~ ( anything", {"run", "rest"}, 0, -1},
    // An action that reads a token and gives it back.
    {"actions", actions_install, "RUN TABLE t1", {"run", "peek:t1", "name:t1"}, 0, -1},
};

TEST(AbindParse, GrammarsRunAsTheWalkingRulesSay) {
    for (const ParseCase& c : kCases) {
        const Outcome o = parse(c.install, c.statement);
        EXPECT_EQ(o.actions, c.actions) << c.grammar << ": " << c.statement;
        EXPECT_EQ(o.result, c.result) << c.grammar << ": " << c.statement;
        if (c.result == 2) {
            EXPECT_EQ(o.expectedToken, c.expectedToken) << c.grammar << ": " << c.statement;
        }
    }
}

// ------------------------------------------------------------ broken tables

// A parser record over hand-made tables, with the test's lexer.
struct HandTables {
    std::vector<sqlagp_node> nodes;
    std::vector<int16_t> rules;
    sqlagl_scanner scanner{};
    sqlagp_parser parser{};

    int parse(const char* statement) {
        g_text = g_position = statement;
        scanner.token_text = g_tokenBuffer;
        scanner.token_code = SQLAG_NO_TOKEN;
        scanner.lexer = testLexer;
        scanner.symbols = &choice_symbol_table;
        parser.nodes = nodes.data();
        parser.node_count = static_cast<int32_t>(nodes.size());
        parser.rules = rules.data();
        parser.rule_count = static_cast<int32_t>(rules.size());
        parser.scanner = &scanner;
        parser.token_callback = testCallback;
        return sqlagp_parse(&parser, 0, 1);
    }
};

TEST(AbindParse, BrokenTablesAnswerThreeAndNeverRunAway) {
    const int16_t word = SQLAG_TOKEN_WORD, end = SQLAG_TOKEN_END;
    struct Broken {
        const char* what;
        std::vector<sqlagp_node> nodes;
        std::vector<int16_t> rules;
    } cases[] = {
        {"a next outside the table", {{1, 1, word, 0, 7, -1}}, {0}},
        {"an alternative outside the table", {{1, 1, end, 0, -1, 9}}, {0}},
        {"a rule outside the rule table", {{4, 1, 5, 0, -1, -1}}, {0}},
        {"an action without an action table", {{3, 1, 0, 0, -1, -1}}, {0}},
        {"an unknown kind", {{9, 1, 0, 0, -1, -1}}, {0}},
        {"a rule that calls itself first", {{4, 1, 0, 0, 1, -1}, {1, 1, word, 0, -1, -1}}, {0}},
        // Rule 1 is optional and matches nothing here: the next links go round.
        {"a cycle of next links", {{4, 1, 1, 0, 1, -1}, {4, 1, 1, 0, 0, -1}, {2, 0, 0, 0, -1, -1}}, {0, 2}},
        // Two keywords that the word does not match, each the other's alternative.
        {"a cycle of alternatives", {{2, 1, 0, 0, -1, 1}, {2, 1, 1, 0, -1, 0}}, {0}},
        {"a first node outside the table", {}, {3}},
    };
    for (auto& c : cases) {
        HandTables t;
        t.nodes = c.nodes;
        t.rules = c.rules;
        EXPECT_EQ(t.parse("a b"), SQLAGP_BAD_TABLES) << c.what;
    }
    EXPECT_EQ(sqlagp_parse(nullptr, 0, 1), SQLAGP_BAD_TABLES);
}

// A repeated element that matches without consuming a token ends its
// repetition instead of looping.
TEST(AbindParse, ARepetitionThatConsumesNothingEnds) {
    HandTables t;
    // 0: repeat nonterminal 1, then <end>. Rule 1: an action alone.
    t.nodes = {{4, 1, 1, 0, 0, 1}, {1, 1, SQLAG_TOKEN_END, 0, -1, -1}, {3, 1, 0, 0, -1, -1}};
    t.rules = {0, 2};
    const sqlagp_action actions[] = {clp_act_connect};
    t.parser.actions = actions;
    t.parser.action_count = 1;
    g_called.clear();
    EXPECT_EQ(t.parse(""), 0);
    EXPECT_EQ(g_called, std::vector<std::string>{"connect"});
}

int g_actionResult = 0;
int answerAsTold(sqlagp_parser*) { return g_actionResult; }

// Whatever an action answers besides 0 and 2 ends the parse with it, a
// negative answer too.
TEST(AbindParse, AnActionsAnswerEndsTheParseWhateverItIs) {
    const sqlagp_action actions[] = {answerAsTold};
    for (int answer : {-1, 1, 3, 7, -7099}) {
        HandTables t;
        t.nodes = {{3, 1, 0, 0, 1, -1}, {1, 1, SQLAG_TOKEN_END, 0, -1, -1}};
        t.rules = {0};
        t.parser.actions = actions;
        t.parser.action_count = 1;
        g_actionResult = answer;
        EXPECT_EQ(t.parse(""), answer);
    }
}

}  // namespace
