// Expressions: generation expressions, check conditions and defaults. One
// rule per binding strength, loosest first: OR, AND, NOT, the predicates
// and comparisons, + - ||, * /, unary minus, then the primaries.
#include <algorithm>

#include "ddlparser.h"
#include "ddlwords.h"
#include "kvtnumbers.h"

namespace kvt::sqlfront {

namespace {

// Turns tokens into an expression tree by recursive descent, one method for each binding strength,
// each calling the next tighter one for its operands. The methods share the parser's cursor m_at
// and pass Nodes upward, a Node being an Expr with the depth of its tree. combine builds the inner
// nodes and limits that depth, while Deeper limits how far the methods recurse. A method that
// meets a token it has no use for leaves it in place for its caller. defaultConstant is a second,
// narrower entry that accepts constants and calls on constants.
bool isNumber(const Token& t) {
    return t.kind == TokenKind::Integer || t.kind == TokenKind::Decimal || t.kind == TokenKind::Float;
}

// Takes pointers because the elements of an initializer_list are const and could not be moved
// from. The nodes pointed to are left moved-from, and their order becomes the operand order.
std::vector<Parser::Node> take(std::initializer_list<Parser::Node*> nodes) {
    std::vector<Parser::Node> out;
    out.reserve(nodes.size());
    for (Parser::Node* n : nodes) out.push_back(std::move(*n));
    return out;
}

}  // namespace

// Counts before comparing, so a nesting of exactly kMaxNesting passes. The recursive paths each go
// through a method that holds a Deeper: orExpression for parentheses, CASE, CAST, IN lists and
// arguments, and notExpression, unary and defaultConstant for calls to themselves. A new recursive
// rule needs one too, or long input could exhaust the stack.
Parser::Deeper::Deeper(Parser& parser) : m_parser(parser) {
    if (++m_parser.m_nesting > kMaxNesting) m_parser.fail("an expression nested less deeply", KVT_PARSE_TOO_LONG);
}

// Builds a node one level deeper than its deepest operand. In A + B + C the columns have depth 1,
// A + B has 2 and the whole has 3. Such a chain is built by a loop, without recursion, so Deeper
// does not notice its growth and the check here has to.
Parser::Node Parser::combine(ExprKind kind, ExprOp op, SourcePos pos, std::vector<Node> operands) {
    Node n;
    n.expr.kind = kind;
    n.expr.op = op;
    n.expr.pos = pos;
    int depth = 0;
    n.expr.operands.reserve(operands.size());
    for (Node& o : operands) {
        depth = std::max(depth, o.depth);
        n.expr.operands.push_back(std::move(o.expr));
    }
    n.depth = depth + 1;
    if (n.depth > kMaxNesting) fail("an expression nested less deeply", KVT_PARSE_TOO_LONG);
    return n;
}

// The depth matters just while the tree is being built, so callers receive the bare Expr.
Expr Parser::expression() { return orExpression().expr; }

Parser::Node Parser::orExpression() {
    const Deeper deeper(*this);
    Node left = andExpression();
    while (isWord("OR")) {
        const SourcePos pos = here();
        ++m_at;
        Node right = andExpression();
        // The tree so far becomes the left operand, so A OR B OR C groups as (A OR B) OR C. take
        // empties left, and the assignment fills it again before the next turn.
        left = combine(ExprKind::Binary, ExprOp::Or, pos, take({&left, &right}));
    }
    return left;
}

Parser::Node Parser::andExpression() {
    Node left = notExpression();
    while (isWord("AND")) {
        const SourcePos pos = here();
        ++m_at;
        Node right = notExpression();
        left = combine(ExprKind::Binary, ExprOp::And, pos, take({&left, &right}));
    }
    return left;
}

Parser::Node Parser::notExpression() {
    if (!isWord("NOT")) return predicate();
    const SourcePos pos = here();
    ++m_at;
    // Taken after the NOT, so an operand without NOT adds no nesting here. The operand is a whole
    // predicate or another NOT: NOT A = 1 AND B reads as (NOT (A = 1)) AND B.
    const Deeper deeper(*this);
    Node operand = notExpression();
    return combine(ExprKind::Unary, ExprOp::Not, pos, take({&operand}));
}

// Takes at most one comparison or test after the first operand. In A = B = C it returns A = B and
// leaves the second = to the caller.
Parser::Node Parser::predicate() {
    Node left = additive();
    const SourcePos pos = here();
    for (const OperatorSpelling& s : kOperatorSpellings) {
        // The spelling table also holds operators of other strengths, which must be skipped here.
        // != is a second spelling of NotEqual beside the one in the table.
        if (s.precedence != kPredicatePrecedence || !(isSymbol(s.symbol) || (s.op == ExprOp::NotEqual && isSymbol("!="))))
            continue;
        ++m_at;
        Node right = additive();
        return combine(ExprKind::Binary, s.op, pos, take({&left, &right}));
    }
    // IS NOT NULL becomes an IsNull node with its negated flag set, not a Not node around it.
    if (accept("IS")) {
        const bool negated = accept("NOT");
        expect("NULL");
        Node n = combine(ExprKind::IsNull, ExprOp::None, pos, take({&left}));
        n.expr.negated = negated;
        return n;
    }
    // NOT is taken only when BETWEEN, IN or LIKE follows. One of the branches below then matches,
    // so the last else, which returns left alone, is never reached with a NOT already consumed.
    const bool negated = isWord("NOT") && (isWord("BETWEEN", 1) || isWord("IN", 1) || isWord("LIKE", 1));
    if (negated) ++m_at;
    Node n;
    if (accept("BETWEEN")) {
        Node low = additive();
        // This AND separates the bounds. They are read by additive, which stops at AND, so in X
        // BETWEEN 1 AND 5 AND Y = 2 the first AND is taken here and the second is left to
        // andExpression.
        expect("AND");
        Node high = additive();
        n = combine(ExprKind::Between, ExprOp::None, pos, take({&left, &low, &high}));
    } else if (accept("IN")) {
        // The tested value is operand 0 and the list items follow it: X IN (1, 2) has three
        // operands.
        std::vector<Node> items = take({&left});
        expectSymbol("(");
        do {
            items.push_back(orExpression());
        } while (acceptSymbol(","));
        expectSymbol(")");
        n = combine(ExprKind::InList, ExprOp::None, pos, std::move(items));
    } else if (accept("LIKE")) {
        Node pattern = additive();
        std::vector<Node> items = take({&left, &pattern});
        // The operand count tells whether ESCAPE was written: two without it, three with it.
        if (accept("ESCAPE")) items.push_back(additive());
        n = combine(ExprKind::Like, ExprOp::None, pos, std::move(items));
    } else {
        return left;
    }
    n.expr.negated = negated;
    return n;
}

Parser::Node Parser::additive() {
    Node left = multiplicative();
    for (;;) {
        const SourcePos pos = here();
        ExprOp op = ExprOp::None;
        if (isSymbol("+")) op = ExprOp::Add;
        else if (isSymbol("-")) op = ExprOp::Subtract;
        else if (isSymbol("||") || isWord("CONCAT")) op = ExprOp::Concat;
        else return left;
        ++m_at;
        Node right = multiplicative();
        // Groups from the left, which subtraction depends on: A - B - C is (A - B) - C.
        left = combine(ExprKind::Binary, op, pos, take({&left, &right}));
    }
}

Parser::Node Parser::multiplicative() {
    Node left = unary();
    for (;;) {
        const SourcePos pos = here();
        ExprOp op = ExprOp::None;
        if (isSymbol("*")) op = ExprOp::Multiply;
        else if (isSymbol("/")) op = ExprOp::Divide;
        else return left;
        ++m_at;
        Node right = unary();
        left = combine(ExprKind::Binary, op, pos, take({&left, &right}));
    }
}

// A minus right before a number makes a negative constant, as a default's
// -1 is one constant; before anything else it negates. A plus leaves
// nothing.
Parser::Node Parser::unary() {
    const SourcePos pos = here();
    // Only a minus at the start of an operand gets here, because additive takes the one in A - 1
    // as a subtraction. For - -5 the first minus is not followed by a number, so it becomes a
    // Negate over the constant -5.
    if (isSymbol("-") && isNumber(peek(1))) {
        ++m_at;
        Node n = literal();
        n.expr.text.insert(0, "-");
        n.expr.pos = pos;
        return n;
    }
    const bool minus = isSymbol("-");
    if (!minus && !isSymbol("+")) return primary();
    ++m_at;
    const Deeper deeper(*this);
    Node operand = unary();
    return minus ? combine(ExprKind::Unary, ExprOp::Negate, pos, take({&operand})) : operand;
}

Parser::Node Parser::primary() {
    const Token& t = peek();
    switch (t.kind) {
        case TokenKind::Integer:
        case TokenKind::Decimal:
        case TokenKind::Float:
        case TokenKind::String:
        case TokenKind::HexString:
        case TokenKind::GraphicString:
            return literal();
        case TokenKind::Name:
            return namedPrimary();
        case TokenKind::Word:
            break;
        default: {
            if (!acceptSymbol("(")) fail("an expression");
            // Parentheses add no node to the tree; they just group, and their nesting is counted
            // by the Deeper in orExpression.
            Node inner = orExpression();
            expectSymbol(")");
            return inner;
        }
    }
    if (accept("NULL")) return combine(ExprKind::Null, ExprOp::None, {t.offset}, {});
    if (isWord("CASE")) return caseExpression();
    if (isWord("CAST") && isSymbol("(", 1)) return castExpression();
    Node n;
    // Tried before the name rules, which would otherwise read a register as a column.
    if (specialRegister(n)) return n;
    // These words cannot begin a column or function name. The test applies to Word tokens alone,
    // as a Name token has already returned through namedPrimary above.
    if (std::any_of(std::begin(kExpressionWords), std::end(kExpressionWords), [&](std::string_view w) { return isWord(w); }))
        fail("an expression");
    return namedPrimary();
}

// Takes the token unchecked, and a kind without a case of its own is labelled Graphic, so callers
// must first see that a literal is next.
Parser::Node Parser::literal() {
    const Token& t = m_tokens[m_at++];
    Node n;
    n.expr.kind = ExprKind::Literal;
    n.expr.pos = {t.offset};
    const std::string_view text = textOf(t);
    switch (t.kind) {
        case TokenKind::Integer: n.expr.literal = LiteralKind::Integer; break;
        case TokenKind::Decimal: n.expr.literal = LiteralKind::Decimal; break;
        case TokenKind::Float: n.expr.literal = LiteralKind::Float; break;
        case TokenKind::String: n.expr.literal = LiteralKind::String; break;
        case TokenKind::HexString: n.expr.literal = LiteralKind::Hex; break;
        default: n.expr.literal = LiteralKind::Graphic; break;
    }
    if (t.kind == TokenKind::String || t.kind == TokenKind::GraphicString || t.kind == TokenKind::HexString)
        n.expr.text = unquoted(text.substr(t.kind == TokenKind::String ? 0 : 1));  // past X, G or N
    else
        n.expr.text = std::string(text);
    // Upper case gives one spelling for equal values, so 1e5 is kept as 1E5. Strings and graphic
    // strings are left alone, since case is part of their value.
    if (t.kind == TokenKind::Float || t.kind == TokenKind::HexString)
        std::transform(n.expr.text.begin(), n.expr.text.end(), n.expr.text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return n;
}

bool Parser::specialRegister(Node& out) {
    for (const RegisterSpelling& s : kRegisterSpellings) {
        // A one-word register followed by ( is left to be read as a function call.
        const bool matches = s.second.empty() ? isWord(s.first) && !isSymbol("(", 1) : isWords({s.first, s.second});
        if (!matches) continue;
        // The position has to be read before the cursor moves past the register's words. On a
        // false return neither the cursor nor out has changed.
        out = combine(ExprKind::SpecialRegister, ExprOp::None, here(), {});
        out.expr.specialRegister = s.reg;
        m_at += s.second.empty() ? 1 : 2;
        return true;
    }
    return false;
}

Parser::Node Parser::caseExpression() {
    const SourcePos pos = here();
    expect("CASE");
    // WHEN directly after CASE marks the searched form. Otherwise an operand comes first and is
    // stored ahead of the WHEN and THEN pairs. The ELSE value is last even when unwritten, so two
    // WHENs give 5 parts in the searched form and 6 in the simple one.
    const bool searched = isWord("WHEN");
    std::vector<Node> parts;
    if (!searched) parts.push_back(orExpression());
    do {
        expect("WHEN");
        parts.push_back(orExpression());
        expect("THEN");
        parts.push_back(orExpression());
    } while (isWord("WHEN"));
    // No ELSE is ELSE NULL.
    parts.push_back(accept("ELSE") ? orExpression() : combine(ExprKind::Null, ExprOp::None, here(), {}));
    expect("END");
    return combine(searched ? ExprKind::SearchedCase : ExprKind::SimpleCase, ExprOp::None, pos, std::move(parts));
}

Parser::Node Parser::castExpression() {
    const SourcePos pos = here();
    expect("CAST");
    expectSymbol("(");
    Node operand = orExpression();
    expect("AS");
    DataType type = dataType();
    expectSymbol(")");
    Node n = combine(ExprKind::Cast, ExprOp::None, pos, take({&operand}));
    n.expr.castType = std::move(type);
    return n;
}

// A column, [qualifier.]...column, or a function call [schema.]name(...).
Parser::Node Parser::namedPrimary() {
    const SourcePos pos = here();
    std::vector<std::string> names = dottedName(3);
    // The name alone does not tell a column from a function; the parenthesis decides. That is why
    // the limit of two parts for functions is checked after three have been allowed.
    if (!acceptSymbol("(")) {
        Node n = combine(ExprKind::Column, ExprOp::None, pos, {});
        n.expr.names = std::move(names);
        return n;
    }
    if (names.size() > 2) fail("a function named [schema.]name");
    std::vector<Node> arguments;
    if (!acceptSymbol(")")) {
        do {
            arguments.push_back(orExpression());
        } while (acceptSymbol(","));
        expectSymbol(")");
    }
    Node n = combine(ExprKind::Function, ExprOp::None, pos, std::move(arguments));
    n.expr.names = std::move(names);
    return n;
}

// The value of WITH DEFAULT: a constant (a number with its sign), a special
// register, NULL, or a cast function of such values; nothing when the next
// token starts none of them. Never an arbitrary text: "0; DROP TABLE T" is
// a constant and then a token that the statement cannot take.
std::optional<Expr> Parser::defaultConstant() {
    const Deeper deeper(*this);
    const Token& t = peek();
    if (isNumber(t) || t.kind == TokenKind::String || t.kind == TokenKind::HexString ||
        t.kind == TokenKind::GraphicString || ((isSymbol("-") || isSymbol("+")) && isNumber(peek(1))))
        return unary().expr;
    if (accept("NULL")) return combine(ExprKind::Null, ExprOp::None, {t.offset}, {}).expr;
    Node n;
    if (specialRegister(n)) return std::move(n.expr);
    // CHECK ( after a default is the column's check constraint.
    if (!isName() || isWord("CHECK") || !(isSymbol("(", 1) || (isSymbol(".", 1) && isName(2) && isSymbol("(", 3))))
        return std::nullopt;
    // The lookahead has seen name ( or name . name (, so the name and its parenthesis are certain
    // to be there. Until that test passes nothing is consumed, which lets the caller go on from
    // the same token after an empty result.
    const SourcePos pos = here();
    std::vector<std::string> names = dottedName(2);
    expectSymbol("(");
    std::vector<Node> arguments;
    do {
        std::optional<Expr> argument = defaultConstant();
        // At the top an empty result means that no constant was written, but inside a call it is
        // an error. So F() is refused here, though namedPrimary accepts it.
        if (!argument) fail("a constant, a special register, NULL or a cast function");
        // The argument comes back as a bare Expr without its depth, so combine does not add up the
        // levels of nested calls. The Deeper at the top of this method bounds them.
        arguments.push_back(Node{std::move(*argument)});
    } while (acceptSymbol(","));
    expectSymbol(")");
    n = combine(ExprKind::Function, ExprOp::None, pos, std::move(arguments));
    n.expr.names = std::move(names);
    return std::move(n.expr);
}

}  // namespace kvt::sqlfront
