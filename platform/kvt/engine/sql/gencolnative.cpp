// Generated-column expressions computed without SQLite (gencolnative.h).
#include "gencolnative.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <variant>

#include "sqlfront.h"
#include "sqlr.h"

namespace kvt::sql {
namespace {

namespace sf = kvt::sqlfront;

// Turns a generated column's expression into a flat list of nodes once, then computes it for row
// after row over the engine's own values. compile accepts integer arithmetic over integer columns
// and literals, and UPPER, LOWER and LENGTH over character columns; for anything else it gives
// nothing. evaluate takes one of three paths: a case fold of one column, a linear sum, or the node
// list in order. Its result lies in arrays the object reuses, so it holds until the next evaluate.
// A computation that leaves 64 bits is answered with kLeftToSqlite.
bool isIntegerType(uint16_t t) { return t == SQLV_TYPE_SMALLINT || t == SQLV_TYPE_INTEGER || t == SQLV_TYPE_BIGINT; }
bool isCharacterType(uint16_t t) {
    return t == SQLV_TYPE_CHAR || t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR;
}

bool sameLetters(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// The one column named `name`; -1 when none is, or when SQLite, which
// names columns without regard to case, could find another.
int32_t columnNamed(const std::string& name, const std::vector<std::string>& names) {
    // An exact match counts only when it is also the sole match without case. With columns "Ab"
    // and "AB", the name "AB" finds index 1 but alike is 2, so the answer is -1; with "ab" alone,
    // alike is 1 but nothing was found, again -1.
    int32_t found = -1, alike = 0;
    for (size_t c = 0; c < names.size(); ++c) {
        if (names[c] == name) found = int32_t(c);
        if (names[c].size() == name.size() &&
            std::equal(name.begin(), name.end(), names[c].begin(), [](char x, char y) {
                return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
            }))
            ++alike;
    }
    return alike == 1 ? found : -1;
}

}  // namespace

std::optional<NativeExpression> NativeExpression::compile(const std::string& expression,
                                                          const std::vector<std::string>& names,
                                                          const std::vector<ColumnType>& types) {
    const sf::ParseResult parsed =
        sf::parseStatement("CREATE TABLE \"T\" (\"C\" INTEGER GENERATED ALWAYS AS (" + expression + "))");
    const auto* create = parsed ? std::get_if<sf::CreateTable>(&*parsed.statement) : nullptr;
    if (!create || create->columns.size() != 1 || !create->columns[0].options.generated ||
        !create->columns[0].options.generated->expression)
        return std::nullopt;
    NativeExpression n;
    // Each node with its operands before it; the kinds checked as they
    // are added (integer operands for arithmetic, text for the folds).
    enum Kind { Bad, Integer, Text };
    // Adds the node for e after those of its operands and returns its kind and index. For a + b *
    // 2 the order is a, b, 2, the product, the sum, with the root last, which is what evaluate and
    // findLinearForm rely on. A Bad anywhere ends the whole compile, so nodes already added do not
    // matter.
    auto add = [&](auto& self, const sf::Expr& e) -> std::pair<Kind, int32_t> {
        Node node;
        Kind kind = Bad;
        switch (e.kind) {
        case sf::ExprKind::Literal: {
            if (e.literal != sf::LiteralKind::Integer) return {Bad, -1};
            const char* first = e.text.data();
            const char* last = first + e.text.size();
            const auto r = std::from_chars(first, last, node.constant);
            // A literal must fit int64_t and be used up to its last character; 9223372036854775808
            // is out of range, so the lowest BIGINT written as a negated literal is not compiled.
            if (r.ec != std::errc() || r.ptr != last) return {Bad, -1};
            node.op = Op::Constant;
            kind = Integer;
            break;
        }
        case sf::ExprKind::Column: {
            if (e.names.size() != 1) return {Bad, -1};
            node.column = columnNamed(e.names[0], names);
            if (node.column < 0 || size_t(node.column) >= types.size()) return {Bad, -1};
            const uint16_t t = types[size_t(node.column)].type;
            if (isIntegerType(t)) {
                node.op = Op::IntegerColumn;
                kind = Integer;
            } else if (isCharacterType(t)) {
                node.op = Op::TextColumn;
                kind = Text;
            } else {
                return {Bad, -1};
            }
            break;
        }
        case sf::ExprKind::Unary: {
            if (e.op != sf::ExprOp::Negate || e.operands.size() != 1) return {Bad, -1};
            const auto [k, at] = self(self, e.operands[0]);
            if (k != Integer) return {Bad, -1};
            node.op = Op::Negate;
            node.left = at;
            kind = Integer;
            break;
        }
        case sf::ExprKind::Binary: {
            switch (e.op) {
            case sf::ExprOp::Add: node.op = Op::Add; break;
            case sf::ExprOp::Subtract: node.op = Op::Subtract; break;
            case sf::ExprOp::Multiply: node.op = Op::Multiply; break;
            case sf::ExprOp::Divide: node.op = Op::Divide; break;
            default: return {Bad, -1};
            }
            if (e.operands.size() != 2) return {Bad, -1};
            const auto [lk, l] = self(self, e.operands[0]);
            if (lk != Integer) return {Bad, -1};
            const auto [rk, r] = self(self, e.operands[1]);
            if (rk != Integer) return {Bad, -1};
            node.left = l;
            node.right = r;
            kind = Integer;
            break;
        }
        case sf::ExprKind::Function: {
            if (e.names.size() != 1 || e.operands.size() != 1) return {Bad, -1};
            if (sameLetters(e.names[0], "UPPER")) node.op = Op::Upper;
            else if (sameLetters(e.names[0], "LOWER")) node.op = Op::Lower;
            else if (sameLetters(e.names[0], "LENGTH")) node.op = Op::Length;
            else return {Bad, -1};
            const auto [k, at] = self(self, e.operands[0]);
            if (k != Text) return {Bad, -1};
            node.left = at;
            kind = node.op == Op::Length ? Integer : Text;
            break;
        }
        default:
            return {Bad, -1};
        }
        n.nodes_.push_back(node);
        return {kind, int32_t(n.nodes_.size() - 1)};
    };
    const auto [kind, root] = add(add, *create->columns[0].options.generated->expression);
    if (kind == Bad || root != int32_t(n.nodes_.size()) - 1) return std::nullopt;
    n.values_.resize(n.nodes_.size());
    n.folded_.resize(n.nodes_.size());
    // Constants hold their values from here on; columns are read first in
    // a run, then the operations go in order.
    for (size_t i = 0; i < n.nodes_.size(); ++i) {
        const Node& node = n.nodes_[i];
        if (node.op == Op::Constant) n.values_[i] = {Value::Integer, node.constant, nullptr, 0};
        else if (node.op == Op::IntegerColumn || node.op == Op::TextColumn) n.columns_.push_back(int32_t(i));
        else n.steps_.push_back(int32_t(i));
    }
    // Two nodes with a text column first and a fold second can only be UPPER(c) or LOWER(c);
    // foldOne and foldShort use the indexes 0 and 1 on the strength of this.
    n.foldOfColumn_ = n.nodes_.size() == 2 && n.nodes_[0].op == Op::TextColumn &&
                      (n.nodes_[1].op == Op::Upper || n.nodes_[1].op == Op::Lower);
    n.findLinearForm(types);
    return n;
}

// Tries to reduce the whole expression to a constant plus one factor per column. linear_ is set
// last, so an early return leaves evaluate on the node list. For (s + 3) * 2 with s SMALLINT the
// result is constant 6 and factor 2.
void NativeExpression::findLinearForm(const std::vector<ColumnType>& types) {
    using Wide = __int128;
    constexpr Wide kLow = std::numeric_limits<int64_t>::min(), kHigh = std::numeric_limits<int64_t>::max();
    // Per node the range of its values and its form: a constant plus a
    // factor per column read (every column kept, also at factor 0).
    struct Form {
        Wide low = 0, high = 0, constant = 0;
        std::vector<std::pair<int32_t, Wide>> factors;
    };
    std::vector<Form> forms(nodes_.size());
    auto scaled = [](const Form& f, Wide by) {
        Form r;
        r.constant = f.constant * by;
        for (const auto& [c, k] : f.factors) r.factors.emplace_back(c, k * by);
        return r;
    };
    auto sum = [](const Form& a, const Form& b, Wide sign) {
        Form r = a;
        r.constant += sign * b.constant;
        for (const auto& [c, k] : b.factors) {
            auto at = std::find_if(r.factors.begin(), r.factors.end(), [&](const auto& e) { return e.first == c; });
            // A factor that comes to 0 stays in the list: s - s is 0 for a value but null for a
            // null, and evaluate learns of the null only by reading the column.
            if (at == r.factors.end()) r.factors.emplace_back(c, sign * k);
            else at->second += sign * k;
        }
        return r;
    };
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        Form f;
        switch (node.op) {
        case Op::Constant:
            f.low = f.high = f.constant = node.constant;
            break;
        case Op::IntegerColumn: {
            const uint16_t t = types[size_t(node.column)].type;
            const int bits = t == SQLV_TYPE_SMALLINT ? 16 : t == SQLV_TYPE_INTEGER ? 32 : 64;
            // A SMALLINT column ranges from -32768 to 32767. The range rests on the declared type,
            // so the values given to evaluate must not be wider than the types given to compile.
            f.low = -(Wide(1) << (bits - 1));
            f.high = (Wide(1) << (bits - 1)) - 1;
            f.factors.emplace_back(node.column, 1);
            break;
        }
        case Op::Negate: {
            const Form& a = forms[size_t(node.left)];
            f = scaled(a, -1);
            f.low = -a.high;
            f.high = -a.low;
            break;
        }
        case Op::Add: case Op::Subtract: {
            const Form& a = forms[size_t(node.left)];
            const Form& b = forms[size_t(node.right)];
            const bool add = node.op == Op::Add;
            f = sum(a, b, add ? 1 : -1);
            f.low = add ? a.low + b.low : a.low - b.high;
            f.high = add ? a.high + b.high : a.high - b.low;
            break;
        }
        case Op::Multiply: {
            const Form& a = forms[size_t(node.left)];
            const Form& b = forms[size_t(node.right)];
            if (!a.factors.empty() && !b.factors.empty()) return;  // a product of two columns
            f = a.factors.empty() ? scaled(b, a.constant) : scaled(a, b.constant);
            // The ends of a product's range lie among the four products of the operands' ends,
            // since a negative factor swaps them: -32768 to 32767 times -2 gives -65534 to 65536.
            const Wide p[] = {a.low * b.low, a.low * b.high, a.high * b.low, a.high * b.high};
            f.low = *std::min_element(std::begin(p), std::end(p));
            f.high = *std::max_element(std::begin(p), std::end(p));
            break;
        }
        default:
            return;  // a division, or text
        }
        // A node whose range may leave 64 bits could make the node list answer kLeftToSqlite. The
        // linear form has no such check, so it is taken only where no value of the columns can
        // overflow at any node.
        if (f.low < kLow || f.high > kHigh) return;
        forms[i] = std::move(f);
    }
    // Each partial sum of the computation within 64 bits too.
    const Form& root = forms.back();
    Wide bound = root.constant < 0 ? -root.constant : root.constant;
    for (const auto& [c, k] : root.factors) {
        const Form& column = forms[size_t(std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) {
                                               return n.op == Op::IntegerColumn && n.column == c;
                                           }) - nodes_.begin())];
        // -low is the largest magnitude a column can have. For 2 * s + 1 with s SMALLINT the bound
        // is 1 + 2 * 32768 = 65537. A BIGINT column gives 2^63, one more than kHigh, so with a
        // factor other than 0 it keeps the expression on the node list.
        bound += (k < 0 ? -k : k) * -column.low;
        if (bound > kHigh) return;
    }
    linearConstant_ = int64_t(root.constant);
    for (const auto& [c, k] : root.factors) terms_.push_back({c, int64_t(k)});
    linear_ = true;
}

namespace {

// Only the 26 ASCII letters of the other case change (bit 0x20); `from` is
// the first letter of the case that changes.
constexpr size_t kShortText = NativeExpression::kShortText;

// The subtraction wraps in 8 bits, so one comparison with 26 tests both ends of the alphabet. With
// from 'a', 'c' (0x63) gives 2 and becomes 'C' (0x43); '5', a zero byte and bytes from 0x80 up
// give 26 or more and stay.
inline void fold(const uint8_t* in, uint8_t* to, size_t n, uint8_t from) {
    for (size_t k = 0; k < n; ++k) to[k] = uint8_t(in[k] ^ (uint8_t(uint8_t(in[k] - from) < 26) << 5));
}

}  // namespace

int NativeExpression::foldOne(const sqlz_value* values, const Value*& out) {
    const sqlz_value& in = values[nodes_[0].column];
    Value& v = values_[1];
    out = &v;
    if (in.flags & SQLZ_VALUE_NULL) {
        v.kind = Value::Null;
        return 0;
    }
    const size_t n = uint16_t(in.length);
    std::string& f = folded_[1];
    const uint8_t from = nodes_[1].op == Op::Upper ? 'a' : 'A';
    if (n <= kShortText) {
        // A short text folded as a whole block of kShortText bytes (no loop
        // whose end depends on the length); the bytes past it stay zero.
        if (f.size() < kShortText) f.resize(kShortText);
        uint8_t block[kShortText] = {};
        if (n) std::memcpy(block, in.data, n);
        fold(block, block, kShortText, from);
        std::memcpy(f.data(), block, kShortText);
    } else {
        if (f.size() < n) f.resize(n);
        fold(static_cast<const uint8_t*>(in.data), reinterpret_cast<uint8_t*>(f.data()), n, from);
    }
    v.kind = Value::Text;
    v.text = f.data();
    // The text's own length: the string behind it may be longer, filled up to kShortText or left
    // from an earlier row.
    v.length = n;
    return 0;
}

// Folds straight into the caller's memory without touching the object's arrays. False means the
// caller has to use evaluate: the expression is no plain fold, or the text is longer than
// kShortText. `to` needs room for kShortText bytes whatever the length, and for a null neither
// `to` nor `length` is written.
bool NativeExpression::foldShort(const sqlz_value* values, char* to, size_t& length, bool& null) const {
    if (!foldOfColumn_) return false;
    const sqlz_value& in = values[nodes_[0].column];
    null = in.flags & SQLZ_VALUE_NULL;
    if (null) return true;
    const size_t n = uint16_t(in.length);
    if (n > kShortText) return false;
    uint8_t block[kShortText] = {};
    if (n) std::memcpy(block, in.data, n);
    fold(block, block, kShortText, nodes_[1].op == Op::Upper ? 'a' : 'A');
    std::memcpy(to, block, kShortText);
    length = n;
    return true;
}

int NativeExpression::evaluate(const sqlz_value* values, const Value*& out) {
    if (foldOfColumn_) return foldOne(values, out);
    if (linear_) {
        // Nulls carried without a branch, as below.
        int64_t sum = linearConstant_;
        bool null = false;
        for (const Term& t : terms_) {
            const sqlz_value& in = values[t.column];
            const bool isNull = in.flags & SQLZ_VALUE_NULL;
            static const int64_t kZero = 0;
            const void* p = isNull ? &kZero : in.data;
            int64_t x;
            // memcpy asks no alignment of the data; the narrower types are widened with their
            // sign.
            switch (in.type) {
            case SQLV_TYPE_SMALLINT: { int16_t y; std::memcpy(&y, p, 2); x = y; break; }
            case SQLV_TYPE_INTEGER: { int32_t y; std::memcpy(&y, p, 4); x = y; break; }
            default: std::memcpy(&x, p, 8); break;
            }
            // findLinearForm has bounded every partial sum, in whatever order the terms come, so
            // neither the product nor the sum can overflow.
            sum += t.factor * x;
            null |= isNull;
        }
        Value& v = values_.back();
        v.integer = sum;
        v.kind = null ? Value::Null : Value::Integer;
        out = &v;
        return 0;
    }
    // Each node sets its value's kind (a null leaves it Null) and what that kind reads.
    for (const int32_t i : columns_) {
        const Node& node = nodes_[size_t(i)];
        Value& v = values_[size_t(i)];
        const sqlz_value& in = values[node.column];
        // Which values are null varies from row to row: the nulls are
        // carried without a branch (a null's integer is read as 0 and goes
        // nowhere), so that no guess of it can go wrong.
        const bool null = in.flags & SQLZ_VALUE_NULL;
        if (node.op == Op::TextColumn) {
            v.kind = null ? Value::Null : Value::Text;
            // The text still lies in the row, uncopied: the row must stay in place while the node
            // list runs, and while the result is used if the expression is a bare column.
            v.text = static_cast<const char*>(in.data);
            v.length = uint16_t(in.length);
            continue;
        }
        static const int64_t kZero = 0;
        const void* p = null ? &kZero : in.data;
        switch (in.type) {
        case SQLV_TYPE_SMALLINT: { int16_t x; std::memcpy(&x, p, 2); v.integer = x; break; }
        case SQLV_TYPE_INTEGER: { int32_t x; std::memcpy(&x, p, 4); v.integer = x; break; }
        default: std::memcpy(&v.integer, p, 8); break;
        }
        v.kind = null ? Value::Null : Value::Integer;
    }
    for (const int32_t i : steps_) {
        const Node& node = nodes_[size_t(i)];
        Value& v = values_[size_t(i)];
        // Null unless the case below finds a value; the node's kind from the row before would
        // otherwise remain.
        v.kind = Value::Null;
        switch (node.op) {
        case Op::Constant: case Op::IntegerColumn: case Op::TextColumn:
            break;  // set above
        case Op::Negate: {
            // A null operand's integer is whatever it was: it decides nothing.
            const Value& a = values_[size_t(node.left)];
            const bool null = a.kind == Value::Null;
            if ((a.integer == INT64_MIN) & !null) return kLeftToSqlite;
            // Negated as unsigned, where wrapping is defined: a null operand's integer can be any
            // number, INT64_MIN too.
            v.integer = int64_t(0 - uint64_t(a.integer));
            v.kind = null ? Value::Null : Value::Integer;
            break;
        }
        case Op::Add: case Op::Subtract: case Op::Multiply: case Op::Divide: {
            const Value& a = values_[size_t(node.left)];
            const Value& b = values_[size_t(node.right)];
            // Only a divisor that is not null can be zero: NULL / 0 fails with
            // SQLR_DIVIDE_BY_ZERO, while 5 / NULL is null.
            const bool bNull = b.kind == Value::Null;
            // The divisor is checked whatever the dividend is.
            if ((node.op == Op::Divide) & !bNull & (b.integer == 0)) return SQLR_DIVIDE_BY_ZERO;
            const bool null = (a.kind == Value::Null) | bNull;
            int64_t r = 0;
            bool over = false;
            switch (node.op) {
            case Op::Add: over = __builtin_add_overflow(a.integer, b.integer, &r); break;
            case Op::Subtract: over = __builtin_sub_overflow(a.integer, b.integer, &r); break;
            case Op::Multiply: over = __builtin_mul_overflow(a.integer, b.integer, &r); break;
            default: {
                // A null divisor's integer may be 0, and INT64_MIN / -1 has
                // no 64-bit value: neither is divided by.
                const int64_t divisor = b.integer == 0 ? 1 : b.integer;
                over = (a.integer == INT64_MIN) & (divisor == -1);
                // Truncates toward zero, as C++ does: -7 / 2 is -3. With over set it divides by 1
                // only to keep the processor from trapping; that result is dropped, either for
                // kLeftToSqlite or because the value is null.
                r = a.integer / (over ? 1 : divisor);
                break;
            }
            }
            if (over & !null) return kLeftToSqlite;
            v.integer = r;
            v.kind = null ? Value::Null : Value::Integer;
            break;
        }
        case Op::Upper: case Op::Lower: {
            const Value& a = values_[size_t(node.left)];
            if (a.kind == Value::Null) break;
            std::string& f = folded_[size_t(i)];
            // folded_ is indexed by node, so nested folds such as UPPER(LOWER(c)) write to
            // separate strings and no fold overwrites the text it reads.
            f.resize(a.length);
            fold(reinterpret_cast<const uint8_t*>(a.text), reinterpret_cast<uint8_t*>(f.data()), a.length,
                 node.op == Op::Upper ? 'a' : 'A');
            v.kind = Value::Text;
            v.text = f.data();
            v.length = f.size();
            break;
        }
        case Op::Length: {
            // SQLite's count of a text's characters: up to its first NUL,
            // each byte from 0xC0 up taking the continuation bytes after it.
            const Value& a = values_[size_t(node.left)];
            if (a.kind == Value::Null) break;
            const auto* z = reinterpret_cast<const uint8_t*>(a.text);
            const uint8_t* end = z + a.length;
            int64_t count = 0;
            // For the bytes 61 C3 A9 the count is 2: C3 takes A9 with it. A continuation byte with
            // no lead before it counts as one character.
            while (z < end && *z != 0) {
                const uint8_t c = *z++;
                if (c >= 0xC0)
                    while (z < end && (*z & 0xC0) == 0x80) ++z;
                ++count;
            }
            v.kind = Value::Integer;
            v.integer = count;
            break;
        }
        }
    }
    // The root is the last node. The earlier returns of this loop leave `out` unset, so it may be
    // read only after a 0.
    out = &values_.back();
    return 0;
}

// The value's kind picks the conversion, which gets the target column's type; what the conversion
// answers, a failure included, goes back unchanged.
int NativeExpression::toColumn(const Value& v, const ColumnType& target, EngineValue& out) {
    switch (v.kind) {
    case Value::Integer: return integerToEngine(v.integer, target, out);
    case Value::Text: return textToEngine(v.text, v.length, false, target, out);
    default: return nullToEngine(target, out);
    }
}

}  // namespace kvt::sql
