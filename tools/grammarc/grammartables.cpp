// Lowering and checking a grammar (grammartables.h). The checks reason
// about the engine's walk (sqlag.h): an alternative is chosen by its first
// element alone, and a nonterminal committed to an alternative that then
// fails before a token was consumed in it does not match.
#include "grammartables.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "grammarreader.h"

namespace grammarc {

namespace {

// Compiles the rules that were read into flat node tables and refuses grammars that the table walk
// could not follow. Compiler::run numbers all names first, then lowers each item to an Element,
// turning every nested group into a rule of its own appended to m_rules. Over the finished rules
// it computes which can match nothing and which count as always matching; the checks for
// unreachable alternatives and for loops read those results, so the order of the steps matters.
// Layout comes last, and its tables are given out only if no error was reported.
constexpr int kKindToken = 1, kKindKeyword = 2, kKindAction = 3, kKindRule = 4;
// Such an element keeps its place in the alternative so that the later checks can still run. It
// counts as neither nullable nor consuming, and its first tokens are unknown, which keeps one bad
// name from causing misleading follow-up errors.
constexpr int kUnresolved = 0;  // an element whose name was refused
// The largest int16_t. With 32,767 nodes the last index is 32,766, and even the position just
// after it still fits; -1 stays free to mean no link.
constexpr size_t kMaxEntries = 32767;

// The kind decides what value means: a token class code, a keyword number, an action number or an
// index into m_rules. Repeat is set only on references to a { } group's rule.
struct Element {
    int kind = kUnresolved;
    int value = 0;
    bool repeat = false;
    Location where;
};

struct Alternative {
    std::vector<Element> elements;
    Location where;
};

// Optional belongs to the whole rule, whereas repetition belongs to the Element that refers to it.
struct Rule {
    std::string name;
    Location where;
    bool optional = false;
    std::vector<Alternative> alternatives;
};

// An unknown set of first tokens, or the set.
struct FirstSet {
    // Once known is false, tokens may hold just part of the set, so test known before using them.
    bool known = true;
    std::set<int> tokens;
};

class Compiler {
public:
    Compiler(const Sources& sources, const KeywordList& keywords, Diagnostics& diagnostics)
        : m_sources(sources), m_keywords(keywords), m_diagnostics(diagnostics) {}

    Tables run() {
        declare();
        for (size_t r = 0; r < m_sources.rules.size(); ++r) lowerNamed(r);
        if (m_rules.empty() && !m_sources.files.empty()) m_diagnostics.error(Location{0, 1}, "the grammar has no rule");
        analyse();
        checkAlternatives();
        checkLoops();
        Tables tables = layout();
        // Tests the whole Diagnostics object, so errors reported into it before this call, such as
        // those of the readers, also empty the result.
        if (m_diagnostics.failed()) return Tables{};
        return tables;
    }

private:
    // ------------------------------------------------------------ names

    void declare() {
        std::unordered_map<std::string, Location> actionAt;
        for (const ActionDeclaration& a : m_sources.actions) {
            if (const auto found = actionAt.find(a.name); found != actionAt.end()) {
                m_diagnostics.error(a.where, "action @" + a.name + " declared twice (first at " +
                                                 m_diagnostics.place(found->second) + ")");
                continue;
            }
            actionAt.emplace(a.name, a.where);
            // Numbers count accepted names only: a duplicate action is skipped above and uses none
            // up.
            m_actionIndex.emplace(a.name, static_cast<int>(m_actionNames.size()));
            m_actionNames.push_back(a.name);
        }
        for (const RuleDefinition& d : m_sources.rules) {
            if (const auto found = m_ruleIndex.find(d.name); found != m_ruleIndex.end()) {
                m_diagnostics.error(d.where, "rule " + d.name + " defined twice (first at " +
                                                 m_diagnostics.place(m_rules[found->second].where) + ")");
                // A duplicate rule still takes a slot, because lowerNamed uses one index for both
                // m_sources.rules and m_rules. Its body is lowered and checked too, but references
                // by name go to the first definition.
                m_rules.push_back(Rule{d.name + "(again)", d.where, false, {}});
                continue;
            }
            m_ruleIndex.emplace(d.name, static_cast<int>(m_rules.size()));
            m_rules.push_back(Rule{d.name, d.where, false, {}});
        }
        // Taken before lowering appends the group rules, so indexes below this are the rules
        // written in the sources. All names are indexed by now, which lets a rule refer to one
        // defined later.
        m_namedRules = static_cast<int>(m_rules.size());
    }

    // ------------------------------------------------------------ lowering

    void lowerNamed(size_t index) {
        const RuleDefinition& d = m_sources.rules[index];
        // The rule keeps its number but has no alternatives.
        if (d.broken) return;
        int groups = 0;
        const std::vector<Sequence>* body = &d.alternatives;
        bool optional = false;
        // A rule that is one ( ) or [ ] group is that group.
        if (body->size() == 1 && (*body)[0].items.size() == 1) {
            // Only the outermost group is unwrapped. A { } body is not, because repetition needs a
            // node that refers to a separate rule.
            const Item& only = (*body)[0].items[0];
            if (only.kind == Item::Group || only.kind == Item::Optional) {
                optional = only.kind == Item::Optional;
                body = &only.body;
            }
        }
        // Lowering can append to m_rules and move its storage, so the result is held in a local
        // and the rule is looked up by index afterwards. Do not keep a reference to a Rule across
        // this call.
        std::vector<Alternative> alternatives = lowerAlternatives(*body, d.name, groups);
        m_rules[index].optional = optional;
        m_rules[index].alternatives = std::move(alternatives);
    }

    // The groups counter is shared by reference through all nesting of one named rule, and owner
    // stays that rule's name. In x = A [ B { C } ] ( D ) ; the groups become x.1, x.2 and x.3 in
    // the order [ ], { }, ( ).
    std::vector<Alternative> lowerAlternatives(const std::vector<Sequence>& body, const std::string& owner, int& groups) {
        std::vector<Alternative> out;
        for (const Sequence& s : body) {
            Alternative a;
            a.where = s.items.empty() ? s.where : s.items[0].where;
            for (const Item& item : s.items) a.elements.push_back(lowerItem(item, owner, groups));
            out.push_back(std::move(a));
        }
        return out;
    }

    Element lowerItem(const Item& item, const std::string& owner, int& groups) {
        Element e;
        e.where = item.where;
        switch (item.kind) {
        case Item::Keyword:
            e.value = m_keywords.numberOf(item.text);
            if (e.value < 0) m_diagnostics.error(item.where, item.text + " is not a keyword of " + m_keywords.file);
            else e.kind = kKindKeyword;
            break;
        case Item::Token:
            e.kind = kKindToken;
            e.value = tokenClassCode(item.text);
            break;
        case Item::Action:
            if (const auto found = m_actionIndex.find(item.text); found != m_actionIndex.end())
                e.kind = kKindAction, e.value = found->second;
            else m_diagnostics.error(item.where, "action @" + item.text + " is not declared");
            break;
        case Item::Rule:
            if (const auto found = m_ruleIndex.find(item.text); found != m_ruleIndex.end())
                e.kind = kKindRule, e.value = found->second;
            else m_diagnostics.error(item.where, "no rule named " + item.text);
            break;
        case Item::Group:
        case Item::Optional:
        case Item::Repeat: {
            // The group's rule takes its number before its own groups.
            const int number = static_cast<int>(m_rules.size());
            // This push reserves the number; the alternatives are filled in after the nested
            // groups have been appended behind it.
            m_rules.push_back(Rule{owner + "." + std::to_string(++groups), item.where, item.kind == Item::Optional, {}});
            std::vector<Alternative> alternatives = lowerAlternatives(item.body, owner, groups);
            m_rules[number].alternatives = std::move(alternatives);
            e.kind = kKindRule;
            e.value = number;
            e.repeat = item.kind == Item::Repeat;
            break;
        }
        }
        return e;
    }

    // ------------------------------------------------------------ analysis

    // Whether an element can match without consuming a token.
    bool nullable(const Element& e) const {
        // An action consumes nothing and a repetition may run zero times. An action is
        // nevertheless not counted by cannotFail: it can match without a token, but is not sure to
        // match.
        if (e.kind == kKindAction || e.repeat) return true;
        return e.kind == kKindRule && m_nullable[e.value];
    }

    // Whether an element, tried first, always matches (or ends the parse).
    bool cannotFail(const Element& e) const { return e.repeat || (e.kind == kKindRule && m_neverUnmatched[e.value]); }

    bool consumesOnMatch(const Element& e) const {
        return e.kind == kKindToken || e.kind == kKindKeyword || (e.kind == kKindRule && !e.repeat && !m_nullable[e.value]);
    }

    void analyse() {
        const size_t n = m_rules.size();
        m_nullable.assign(n, false);
        m_neverUnmatched.assign(n, false);
        // Rules may refer to later ones, so a single pass is not enough. With a = b ; and b = [ X
        // ] ; the first pass sees b as not nullable when it reaches a, then marks b; the second
        // pass marks a.
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t r = 0; r < n; ++r) {
                const Rule& rule = m_rules[r];
                // An optional rule is nullable whatever its alternatives hold. A rule without
                // alternatives, such as a broken one, starts with never false and so is not taken
                // to match always.
                bool isNullable = rule.optional, never = !rule.alternatives.empty();
                bool someAlwaysMatches = rule.optional;
                for (const Alternative& a : rule.alternatives) {
                    const bool allNullable = std::all_of(a.elements.begin(), a.elements.end(),
                                                         [&](const Element& e) { return nullable(e); });
                    const bool allCannotFail = std::all_of(a.elements.begin(), a.elements.end(),
                                                           [&](const Element& e) { return cannotFail(e); });
                    isNullable = isNullable || allNullable;
                    someAlwaysMatches = someAlwaysMatches || allCannotFail;
                    // Committing without a token and then failing would leave the rule unmatched.
                    if (!(a.elements.empty() || consumesOnMatch(a.elements[0]) || allCannotFail)) never = false;
                }
                // Two conditions meet here: no alternative may commit without a token and then
                // fail, and something must match whatever the input is. ( X | { Y } ) meets both,
                // while ( X | Y ) fails the second.
                never = never && someAlwaysMatches;
                if (isNullable != m_nullable[r] || never != m_neverUnmatched[r]) changed = true;
                m_nullable[r] = m_nullable[r] || isNullable;
                m_neverUnmatched[r] = m_neverUnmatched[r] || never;
            }
        }
    }

    // The tokens on which rule `r` surely commits to an alternative that
    // consumes them: it then matches or ends the parse, never "not matched".
    std::set<int> takes(int r, std::vector<bool>& visiting) const {
        std::set<int> out;
        // A rule reached again through its own first elements adds nothing. That can make the set
        // too small but never too large, so the check refuses less rather than more.
        if (visiting[r]) return out;
        visiting[r] = true;
        for (const Alternative& a : m_rules[r].alternatives) {
            // Stops instead of skipping: an alternative that may commit without a token could fail
            // there, so tokens of the later ones are no longer sure to be taken. For A | @x B | C
            // the result is A alone.
            if (a.elements.empty() || !consumesOnMatch(a.elements[0])) break;
            const std::set<int> t = takesFirst(a.elements[0], visiting);
            out.insert(t.begin(), t.end());
        }
        visiting[r] = false;
        return out;
    }

    std::set<int> takesFirst(const Element& e, std::vector<bool>& visiting) const {
        if (e.kind == kKindToken || e.kind == kKindKeyword) return {e.value};
        if (e.kind == kKindRule && !e.repeat && !m_nullable[e.value]) return takes(e.value, visiting);
        return {};
    }

    // The tokens that an element tried first can match on, when known.
    FirstSet first(const Element& e, std::vector<bool>& visiting) const {
        if (e.kind == kKindToken || e.kind == kKindKeyword) return FirstSet{true, {e.value}};
        // If the element can match nothing, what follows it also decides which tokens fit, so the
        // set is given as unknown. The same answer ends a recursion into a rule already being
        // visited.
        if (e.kind != kKindRule || e.repeat || m_nullable[e.value] || visiting[e.value]) return FirstSet{false, {}};
        visiting[e.value] = true;
        FirstSet out;
        for (const Alternative& a : m_rules[e.value].alternatives) {
            const FirstSet f = a.elements.empty() ? FirstSet{false, {}} : first(a.elements[0], visiting);
            out.known = out.known && f.known;
            out.tokens.insert(f.tokens.begin(), f.tokens.end());
        }
        visiting[e.value] = false;
        return out;
    }

    std::string tokenName(int code) const {
        // Keyword numbers are looked up first, then the class codes: 895 gives classes[2], which
        // is <end>. The list must keep the order of the codes in tokenClassCode.
        if (code >= 0 && code < static_cast<int>(m_keywords.words.size())) return m_keywords.words[code];
        static const char* classes[] = {"<word>", "<sep>", "<end>", "<dstring>", "<sstring>"};
        return code >= 893 && code <= 897 ? classes[code - 893] : std::to_string(code);
    }

    void checkAlternatives() {
        for (const Rule& rule : m_rules) {
            std::vector<std::pair<std::set<int>, Location>> taken;
            const Location* always = nullptr;
            for (const Alternative& a : rule.alternatives) {
                if (a.elements.empty()) continue;
                const Element& head = a.elements[0];
                // One vector serves both first() and takesFirst() below, because each clears its
                // marks before returning.
                std::vector<bool> visiting(m_rules.size(), false);
                if (always) {
                    m_diagnostics.error(a.where, "this alternative is never taken: the one at " +
                                                     m_diagnostics.place(*always) + " always matches first");
                } else if (const FirstSet f = first(head, visiting); f.known && !f.tokens.empty()) {
                    // The alternative is refused only if earlier ones take every token it can
                    // begin with. In A B | A C the second is refused, since the choice falls on A
                    // alone; A ( B | C ) passes. If an earlier one takes just <dstring>, an
                    // alternative beginning with <dstring> or <sstring> remains.
                    std::set<int> uncovered = f.tokens;
                    const Location* by = nullptr;
                    for (const auto& [tokens, where] : taken)
                        for (int t : tokens)
                            if (uncovered.erase(t) && by == nullptr) by = &where;
                    if (uncovered.empty())
                        m_diagnostics.error(a.where, "this alternative is never taken: " + tokenName(*f.tokens.begin()) +
                                                         " is taken by the one at " + m_diagnostics.place(*by));
                }
                // Records the tokens this alternative surely takes, not all it might begin with,
                // so that a later one is not refused on a mere possibility. The pointer by refers
                // into this vector and must not be used after the append, which can move the
                // entries.
                taken.emplace_back(takesFirst(head, visiting), a.where);
                if (cannotFail(head) && always == nullptr) always = &a.where;
            }
        }
    }

    void checkLoops() {
        // Repeating what can match nothing.
        for (const Rule& rule : m_rules)
            for (const Alternative& a : rule.alternatives)
                for (const Element& e : a.elements)
                    if (e.repeat && m_nullable[e.value])
                        m_diagnostics.error(e.where, "this repetition can loop without consuming a token");
        // Calls that can come back to the rule before a token: a depth-first
        // search over the calls made before any token.
        const size_t n = m_rules.size();
        // State 1 marks rules whose calls are still being followed, so meeting one again closes a
        // cycle. Rules in state 2 are finished and not entered again.
        std::vector<int> state(n, 0);  // 0 unseen, 1 on the path, 2 done
        std::vector<int> path;
        std::function<void(int)> visit = [&](int r) {
            state[r] = 1;
            path.push_back(r);
            for (const Alternative& a : m_rules[r].alternatives) {
                for (const Element& e : a.elements) {
                    if (e.kind == kKindRule) {
                        if (state[e.value] == 1) reportCycle(path, e.value);
                        else if (state[e.value] == 0) visit(e.value);
                    }
                    // Elements after one that must consume a token cannot be reached without
                    // progress. So a = X a ; passes, while a = [ X ] a ; is reported as a -> a,
                    // because the optional group can be passed over.
                    if (!nullable(e)) break;
                }
            }
            path.pop_back();
            state[r] = 2;
        };
        for (size_t r = 0; r < n; ++r)
            if (state[r] == 0) visit(static_cast<int>(r));
    }

    void reportCycle(const std::vector<int>& path, int back) {
        // The rule is in state 1 and therefore on the path. Rules that merely led to the cycle are
        // cut off: with path top, a, b and a call back to a, the chain reads a -> b -> a.
        const auto from = std::find(path.begin(), path.end(), back);
        std::string chain;
        for (auto it = from; it != path.end(); ++it) chain += m_rules[*it].name + " -> ";
        chain += m_rules[back].name;
        m_diagnostics.error(m_rules[back].where,
                            "rule " + m_rules[back].name + " can loop without consuming a token (" + chain + ")");
    }

    // ------------------------------------------------------------ layout

    Tables layout() {
        Tables t;
        size_t count = 0;
        for (const Rule& r : m_rules)
            for (const Alternative& a : r.alternatives) count += a.elements.size();
        // Must come before the loop below, whose casts to int16_t rely on these limits.
        if (count > kMaxEntries || m_rules.size() > kMaxEntries || m_actionNames.size() > kMaxEntries) {
            m_diagnostics.error(Location{0, 1}, "the tables hold more than 32,767 nodes, rules or actions");
            return t;
        }
        for (const Rule& r : m_rules) {
            t.rules.push_back(r.alternatives.empty() ? -1 : static_cast<int16_t>(t.nodes.size()));
            t.ruleNames.push_back(r.name);
            for (size_t k = 0; k < r.alternatives.size(); ++k) {
                const Alternative& a = r.alternatives[k];
                const int16_t head = static_cast<int16_t>(t.nodes.size());
                // Nodes of an alternative are contiguous, so the next one starts at head plus its
                // length: a first alternative of six items at node 0 links to node 6.
                const int16_t afterAlternative = static_cast<int16_t>(head + a.elements.size());
                for (size_t i = 0; i < a.elements.size(); ++i) {
                    const Element& e = a.elements[i];
                    const int16_t self = static_cast<int16_t>(t.nodes.size());
                    const int16_t following = i + 1 < a.elements.size() ? static_cast<int16_t>(self + 1) : -1;
                    Node node;
                    node.kind = static_cast<int16_t>(e.kind);
                    node.value = static_cast<int16_t>(e.value);
                    node.flag = i == 0 && r.optional ? 0 : 1;
                    node.next = following;
                    if (i == 0) node.alternative = k + 1 < r.alternatives.size() ? afterAlternative : -1;
                    // A repetition reuses both links: next leads back to itself and alternative
                    // leads on to the following item, as in node 2 with next 2 and alternative 3.
                    // At the head of an alternative this overwrites the link to the next one, but
                    // checkAlternatives has already refused any alternative after such a head.
                    if (e.repeat) node.next = self, node.alternative = following;
                    t.nodes.push_back(node);
                }
            }
        }
        t.namedRules = m_namedRules;
        t.actions = m_actionNames;
        return t;
    }

    const Sources& m_sources;
    const KeywordList& m_keywords;
    Diagnostics& m_diagnostics;
    // The first m_namedRules entries match m_sources.rules index by index, and the group rules
    // follow. It stops growing once lowering is done, so the analysis and checks may hold
    // references and pointers into it.
    std::vector<Rule> m_rules;
    int m_namedRules = 0;
    std::unordered_map<std::string, int> m_ruleIndex, m_actionIndex;
    std::vector<std::string> m_actionNames;
    // Indexed like m_rules and sized in analyse(), so nullable(), cannotFail() and
    // consumesOnMatch() must not be called on a rule element before that.
    std::vector<bool> m_nullable, m_neverUnmatched;
};

}  // namespace

Tables compileGrammar(const Sources& sources, const KeywordList& keywords, Diagnostics& diagnostics) {
    return Compiler(sources, keywords, diagnostics).run();
}

}  // namespace grammarc
