// The walk of the node table (sqlag.h states its rules). Recursive over
// nonterminals, bounded in depth; every table index is checked before use,
// and a sequence that goes round without consuming a token ends, so that no
// table, however broken, makes the walk read outside it or run forever.
#include "kvtexport.h"
#include "sqlag.h"

namespace {

// What an element or a nonterminal gave: matched, not matched (nothing
// consumed that counts), or ended: the parse ends with m_result (any value
// an action or the callback answered, so it is kept apart from the outcome).
enum Outcome { kMatched, kNotMatched, kEnded };

class Walk {
public:
    explicit Walk(sqlagp_parser& parser) : m_parser(parser), m_scanner(*parser.scanner) {}

    // Nonterminal `rule`: matched, not matched (with the token it asked for
    // first in m_expected) or ended.
    Outcome nonterminal(int rule) {
        if (rule < 0 || rule >= m_parser.rule_count || m_depth >= SQLAGP_MAX_DEPTH) return end(SQLAGP_BAD_TABLES);
        ++m_depth;
        const Outcome result = alternatives(m_parser.rules[rule]);
        --m_depth;
        return result;
    }

    int16_t expected() const { return m_expected; }
    int result() const { return m_result; }

private:
    // The tokens read so far that are no longer pending: it moves exactly
    // when a token was consumed, by a node or by an action.
    uint32_t position() const {
        return m_scanner.next_position[0] - (m_scanner.token_code != SQLAG_NO_TOKEN ? 1u : 0u);
    }

    Outcome end(int result) {
        m_result = result;
        return kEnded;
    }

    const sqlagp_node* node(int index) const {
        return index >= 0 && index < m_parser.node_count ? &m_parser.nodes[index] : nullptr;
    }

    Outcome alternatives(int first) {
        const uint32_t start = position();
        bool optional = false;
        int16_t asked = SQLAG_NO_TOKEN;
        for (int steps = 0; first != SQLAGP_NONE; ++steps) {
            const sqlagp_node* n = node(first);
            if (n == nullptr || steps > m_parser.node_count) return end(SQLAGP_BAD_TABLES);
            const Outcome result = sequence(first);
            if (result == kNotMatched) {
                optional = optional || n->flag == SQLAGP_FLAG_OPTIONAL;
                if (asked == SQLAG_NO_TOKEN) asked = m_expected;
                first = n->alternative;
                continue;
            }
            // Committed: a syntax error before any token was consumed here
            // means that this nonterminal did not match.
            if (result == kEnded && m_result == SQLAGP_SYNTAX_ERROR && position() == start) {
                m_expected = m_parser.expected_token;
                return kNotMatched;
            }
            return result;
        }
        if (optional) return kMatched;
        m_expected = asked;
        return kNotMatched;
    }

    // The alternative that begins at `index`, from its first element on.
    Outcome sequence(int index) {
        bool first = true;
        uint32_t progress = position();
        for (int steps = 0; index != SQLAGP_NONE; ++steps) {
            const sqlagp_node* n = node(index);
            if (n == nullptr) return end(SQLAGP_BAD_TABLES);
            if (position() != progress) progress = position(), steps = 0;
            if (steps > m_parser.node_count) return end(SQLAGP_BAD_TABLES);  // a cycle that consumes nothing
            if (n->next == index) {
                const Outcome result = repetition(*n);
                if (result != kMatched) return result;
                index = n->alternative;
                first = false;
                continue;
            }
            const Outcome result = element(*n, first);
            if (result == kNotMatched) {
                if (first) {
                    m_expected = asks(*n);
                    return kNotMatched;
                }
                m_parser.expected_token = asks(*n);
                return end(SQLAGP_SYNTAX_ERROR);
            }
            if (result != kMatched) return result;
            index = n->next;
            first = false;
        }
        return kMatched;
    }

    // A repeating node: matched as often as it matches (zero times too);
    // a round that consumes nothing ends it.
    Outcome repetition(const sqlagp_node& n) {
        for (;;) {
            const uint32_t before = position();
            const Outcome result = element(n, true);
            if (result == kNotMatched) return kMatched;
            if (result != kMatched) return result;
            if (position() == before) return kMatched;
        }
    }

    // The token a node that did not match asked for: its own, or the one the
    // nonterminal asked for first.
    int16_t asks(const sqlagp_node& n) const {
        if (n.kind == SQLAGP_KIND_TOKEN || n.kind == SQLAGP_KIND_KEYWORD) return n.value;
        if (n.kind == SQLAGP_KIND_RULE) return m_expected;
        return SQLAG_NO_TOKEN;
    }

    Outcome element(const sqlagp_node& n, bool first) {
        switch (n.kind) {
        case SQLAGP_KIND_TOKEN:
        case SQLAGP_KIND_KEYWORD: return token(n.value);
        case SQLAGP_KIND_ACTION: {
            if (n.value < 0 || n.value >= m_parser.action_count || m_parser.actions[n.value] == nullptr)
                return end(SQLAGP_BAD_TABLES);
            const int result = m_parser.actions[n.value](&m_parser);
            if (result == 0) return kMatched;
            if (result == SQLAGP_SYNTAX_ERROR && first) return kNotMatched;
            return end(result);
        }
        case SQLAGP_KIND_RULE: {
            m_expected = SQLAG_NO_TOKEN;
            return nonterminal(n.value);
        }
        default: return end(SQLAGP_BAD_TABLES);
        }
    }

    Outcome token(int16_t code) {
        if (m_scanner.token_code == SQLAG_NO_TOKEN) {
            const int result = m_parser.token_callback(&m_scanner);
            if (result != 0) return end(result);
        }
        if (m_scanner.token_code != code) return kNotMatched;
        m_scanner.token_code = SQLAG_NO_TOKEN;
        return kMatched;
    }

    sqlagp_parser& m_parser;
    sqlagl_scanner& m_scanner;
    int m_depth = 0;
    int m_result = 0;
    int16_t m_expected = SQLAG_NO_TOKEN;
};

}  // namespace

extern "C" KVT_EXPORT int sqlagp_parse(sqlagp_parser* parser, int32_t start, int32_t /*reserved*/) {
    if (parser == nullptr || parser->scanner == nullptr || parser->token_callback == nullptr ||
        parser->nodes == nullptr || parser->rules == nullptr || (parser->action_count > 0 && !parser->actions))
        return SQLAGP_BAD_TABLES;
    Walk walk(*parser);
    switch (walk.nonterminal(start)) {
    case kMatched: return 0;
    case kEnded: return walk.result();
    case kNotMatched: break;
    }
    parser->expected_token = walk.expected();
    return SQLAGP_SYNTAX_ERROR;
}
