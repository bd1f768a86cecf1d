// The canonical text of names, constants, types and expressions. An
// operand is put in parentheses only where the grammar would otherwise
// bind it differently; a name is always delimited, so that no name is
// read as a keyword and a name's case survives a store that folds to lower
// case.
#include <charconv>

#include "ddlprinter.h"
#include "ddltypes.h"
#include "ddlwords.h"
#include "sqlfront.h"

namespace kvt::sqlfront {

namespace {

// Tells the Negate case of expression() that a minus sign directly before this operand would merge
// with the number.
bool isNumeric(const Expr& e) {
    return e.kind == ExprKind::Literal &&
           (e.literal == LiteralKind::Integer || e.literal == LiteralKind::Decimal || e.literal == LiteralKind::Float);
}

// A higher number binds tighter. Calls, CASE, CAST, names and constants fall under default: they
// hold together by themselves and get the highest class, so that they go without parentheses as
// operands.
int precedenceOf(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Unary:
        case ExprKind::Binary:
            return operatorSpelling(e.op).precedence;
        case ExprKind::IsNull:
        case ExprKind::Between:
        case ExprKind::InList:
        case ExprKind::Like:
            return kPredicatePrecedence;
        default:
            return kPrimaryPrecedence;
    }
}

// The first spelling of a register is its canonical one.
const RegisterSpelling& registerSpelling(SpecialRegister r) {
    // The order of kRegisterSpellings therefore matters: an alias has to stand after the spelling
    // that is to be printed. The first entry is also the fallback, so that a reference can be
    // returned in any case.
    for (const RegisterSpelling& s : kRegisterSpellings)
        if (s.reg == r) return s;
    return kRegisterSpellings[0];
}

}  // namespace

// Gives both the symbol that expression() prints and the precedence that precedenceOf() compares.
// An operator without an entry gets the first entry, so a new ExprOp needs its own line in the
// table.
const OperatorSpelling& operatorSpelling(ExprOp op) {
    for (const OperatorSpelling& s : kOperatorSpellings)
        if (s.op == op) return s;
    return kOperatorSpellings[0];
}

void Printer::name(std::string_view n) { quoted(n, '"'); }

// An empty schema means that the name was unqualified, and it is printed so: "ORDERS" as against
// "SALES"."ORDERS".
void Printer::objectName(const ObjectName& n) {
    if (!n.schema.empty()) {
        name(n.schema);
        m_out += '.';
    }
    name(n.name);
}

void Printer::names(const std::vector<std::string>& list, std::string_view separator) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) m_out += separator;
        name(list[i]);
    }
}

// Writes the parentheses even for an empty list, so a caller with an optional list tests it first.
void Printer::nameList(const std::vector<std::string>& list) {
    m_out += '(';
    names(list);
    m_out += ')';
}

// A quote inside the text is doubled, which is how SQL escapes it: A"B as a name becomes "A""B",
// and it's as a string becomes 'it''s'.
void Printer::quoted(std::string_view characters, char quote) {
    m_out += quote;
    for (char c : characters) {
        m_out += c;
        if (c == quote) m_out += quote;
    }
    m_out += quote;
}

void Printer::integer(int64_t n) { m_out += std::to_string(n); }

// The shortest text that reads back as the same double.
void Printer::number(double n) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough.
    char buffer[32];
    // std::to_chars does not depend on the locale, so the decimal sign stays a point.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    // On an error the range is empty and nothing is appended.
    m_out.append(buffer, ec == std::errc() ? end : buffer);
}

// A page size in K where it is whole kilobytes, so that the number stays
// within what the parser reads.
void Printer::pageSize(int64_t bytes) {
    // 4096 prints as 4 K and 1000 as 1000. Zero stands for no page size with the callers, which
    // leave out the clause before coming here.
    if (bytes % 1024 == 0) {
        integer(bytes / 1024);
        m_out += " K";
    } else {
        integer(bytes);
    }
}

void Printer::dataType(const DataType& t) {
    // Parser::columnType() fills userType for a name that is no built-in type. Such a type is its
    // name alone, so length and scale are not looked at.
    if (!t.userType.name.empty()) {
        objectName(t.userType);
        return;
    }
    const TypeWriting w = typeWriting(t.valueType);
    m_out += w.name;
    switch (w.form) {
        case LengthForm::None:
            break;
        case LengthForm::Optional:
        case LengthForm::Required:
            // A length of 0 means that there is none to print, and the type stands without
            // parentheses.
            if (t.length != 0) {
                m_out += '(';
                integer(t.length);
                m_out += ')';
            }
            break;
        // Both numbers are printed even where the source left them out: DECIMAL(5) is read with
        // scale 0 and comes out as (5,0), so equal types have equal text.
        case LengthForm::Precision:
            m_out += '(';
            integer(t.length);
            m_out += ',';
            integer(t.scale);
            m_out += ')';
            break;
        case LengthForm::Lob: {
            // The largest unit that divides the length keeps the count
            // within what the parser reads.
            static constexpr struct {
                int shift;
                char unit;
            } kUnits[] = {{30, 'G'}, {20, 'M'}, {10, 'K'}, {0, 0}};
            for (const auto& u : kUnits) {
                // The units run from large to small and the last has shift 0, which divides any
                // length, so one entry matches. 2147483648 prints as (2G), although as a plain
                // count it would exceed the parser's limit of INT32_MAX; 1536 is no whole number
                // of K and prints as (1536).
                if (t.length % (int64_t{1} << u.shift) != 0) continue;
                m_out += '(';
                integer(t.length >> u.shift);
                if (u.unit != 0) m_out += u.unit;
                m_out += ')';
                break;
            }
            break;
        }
    }
    // Comes after the length, where Parser::dataType() looks for it.
    if (t.forBitData) m_out += " FOR BIT DATA";
}

void Printer::literal(const Expr& e) {
    switch (e.literal) {
        case LiteralKind::Integer:
        case LiteralKind::Decimal:
        case LiteralKind::Float:
            // The number keeps the text it has in the tree; converting it could change its digits
            // or its kind.
            m_out += e.text;
            break;
        case LiteralKind::String:
            quoted(e.text);
            break;
        case LiteralKind::Hex:
            m_out += 'X';
            quoted(e.text);
            break;
        case LiteralKind::Graphic:
            m_out += 'G';
            quoted(e.text);
            break;
    }
}

// Prints the half-open range [from, to), so that IN can skip the tested value in front of its
// list.
void Printer::operands(const std::vector<Expr>& list, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (i > from) m_out += ", ";
        expression(list[i]);
    }
}

// minPrecedence is the loosest binding that the place allows without parentheses. Each case passes
// the limit for its operands down, and an operand that binds more loosely wraps itself.
void Printer::expression(const Expr& e, int minPrecedence) {
    const int precedence = precedenceOf(e);
    const bool parenthesised = precedence < minPrecedence;
    if (parenthesised) m_out += '(';
    const std::vector<Expr>& o = e.operands;
    const std::string_view no = e.negated ? "NOT " : "";
    switch (e.kind) {
        case ExprKind::Literal:
            literal(e);
            break;
        case ExprKind::Null:
            m_out += "NULL";
            break;
        case ExprKind::SpecialRegister: {
            const RegisterSpelling& s = registerSpelling(e.specialRegister);
            m_out += s.first;
            if (!s.second.empty()) {
                m_out += ' ';
                m_out += s.second;
            }
            break;
        }
        case ExprKind::Column:
            names(e.names, ".");
            break;
        case ExprKind::Unary:
            if (e.op == ExprOp::Not) {
                m_out += "NOT ";
                // The same precedence is enough for the operand, so NOT NOT A needs no
                // parentheses.
                expression(o[0], precedence);
            } else if (isNumeric(o[0]) || (o[0].kind == ExprKind::Unary && o[0].op == ExprOp::Negate)) {
                // -1 would read as one constant, --1 as a comment.
                m_out += "-(";
                // The parentheses are already written, so the operand is printed without a limit
                // of its own.
                expression(o[0]);
                m_out += ')';
            } else {
                m_out += '-';
                expression(o[0], precedence);
            }
            break;
        case ExprKind::Binary: {
            // Left-associative, except the comparisons, which do not chain.
            const bool comparison = precedence == kPredicatePrecedence;
            // The left operand may have the operator's own precedence, the right one must bind
            // tighter: (A - B) - C prints as A - B - C, while A - (B - C) keeps its parentheses.
            // For a comparison both sides must bind tighter, so (A = B) = C keeps them too.
            expression(o[0], comparison ? precedence + 1 : precedence);
            m_out += ' ';
            m_out += operatorSpelling(e.op).symbol;
            m_out += ' ';
            expression(o[1], precedence + 1);
            break;
        }
        case ExprKind::IsNull:
            // One above the predicates, so that a predicate as operand is wrapped: (A = B) IS
            // NULL.
            expression(o[0], kPredicatePrecedence + 1);
            m_out += e.negated ? " IS NOT NULL" : " IS NULL";
            break;
        case ExprKind::Between:
            expression(o[0], kPredicatePrecedence + 1);
            m_out += ' ';
            m_out += no;
            m_out += "BETWEEN ";
            // The same limit keeps a predicate used as a bound in parentheses, where it cannot run
            // into the AND of BETWEEN.
            expression(o[1], kPredicatePrecedence + 1);
            m_out += " AND ";
            expression(o[2], kPredicatePrecedence + 1);
            break;
        case ExprKind::InList:
            expression(o[0], kPredicatePrecedence + 1);
            m_out += ' ';
            m_out += no;
            m_out += "IN (";
            // Operand 0 is the tested value and the rest are the list: {A, 1, 2} gives A IN (1,
            // 2), with the name delimited.
            operands(o, 1, o.size());
            m_out += ')';
            break;
        case ExprKind::Like:
            expression(o[0], kPredicatePrecedence + 1);
            m_out += ' ';
            m_out += no;
            m_out += "LIKE ";
            expression(o[1], kPredicatePrecedence + 1);
            // The third operand exists only where an escape character was given.
            if (o.size() > 2) {
                m_out += " ESCAPE ";
                expression(o[2], kPredicatePrecedence + 1);
            }
            break;
        case ExprKind::Function:
            names(e.names, ".");
            m_out += '(';
            operands(o, 0, o.size());
            m_out += ')';
            break;
        case ExprKind::SimpleCase:
        case ExprKind::SearchedCase: {
            m_out += "CASE";
            // The operands lie flat: the tested value of a simple CASE, then WHEN and THEN in
            // pairs, then the ELSE value. For {X, 1, 'a', 'b'} the loop starts at 1, prints the
            // pair 1 and 'a', and stops at 3 because 3 + 1 is not below 4, which leaves 'b' for
            // ELSE.
            size_t i = 0;
            if (e.kind == ExprKind::SimpleCase) {
                m_out += ' ';
                expression(o[i++]);
            }
            for (; i + 1 < o.size(); i += 2) {
                m_out += " WHEN ";
                expression(o[i]);
                m_out += " THEN ";
                expression(o[i + 1]);
            }
            // ELSE is written unconditionally, so the tree must hold a value for it as the last
            // operand; without one, a result of the last pair would be taken for it.
            m_out += " ELSE ";
            expression(o.back());
            m_out += " END";
            break;
        }
        case ExprKind::Cast:
            m_out += "CAST(";
            expression(o[0]);
            m_out += " AS ";
            dataType(e.castType);
            m_out += ')';
            break;
    }
    if (parenthesised) m_out += ')';
}

std::string toCanonicalText(const Expr& expression) {
    Printer p;
    p.expression(expression);
    return p.take();
}

std::string generationText(const Generation& g) {
    // The written text wins over the tree. The expression is printed from the tree only when there
    // is no text, as in a Generation that was not filled by the parser.
    const std::string& written = g.expressionText.text;
    return "AS (" + (written.empty() && g.expression ? toCanonicalText(*g.expression) : written) + ")";
}

std::string toCanonicalText(const DataType& type) {
    Printer p;
    p.dataType(type);
    return p.take();
}

}  // namespace kvt::sqlfront
