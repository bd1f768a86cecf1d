// Generated-column expressions computed without SQLite (gencolnative.h).
#include "gencolnative.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <variant>

#include "sqlfront.h"
#include "sqlr.h"

namespace kvt::sql {
namespace {

namespace sf = kvt::sqlfront;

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
    auto add = [&](auto& self, const sf::Expr& e) -> std::pair<Kind, int32_t> {
        Node node;
        Kind kind = Bad;
        switch (e.kind) {
        case sf::ExprKind::Literal: {
            if (e.literal != sf::LiteralKind::Integer) return {Bad, -1};
            const char* first = e.text.data();
            const char* last = first + e.text.size();
            const auto r = std::from_chars(first, last, node.constant);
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
    n.foldOfColumn_ = n.nodes_.size() == 2 && n.nodes_[0].op == Op::TextColumn &&
                      (n.nodes_[1].op == Op::Upper || n.nodes_[1].op == Op::Lower);
    return n;
}

namespace {

// Only the 26 ASCII letters of the other case change (bit 0x20); `from` is
// the first letter of the case that changes.
constexpr size_t kShortText = 32;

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
    v.length = n;
    return 0;
}

int NativeExpression::evaluate(const sqlz_value* values, const Value*& out) {
    if (foldOfColumn_) return foldOne(values, out);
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
        v.kind = Value::Null;
        switch (node.op) {
        case Op::Constant: case Op::IntegerColumn: case Op::TextColumn:
            break;  // set above
        case Op::Negate: {
            // A null operand's integer is whatever it was: it decides nothing.
            const Value& a = values_[size_t(node.left)];
            const bool null = a.kind == Value::Null;
            if ((a.integer == INT64_MIN) & !null) return kLeftToSqlite;
            v.integer = int64_t(0 - uint64_t(a.integer));
            v.kind = null ? Value::Null : Value::Integer;
            break;
        }
        case Op::Add: case Op::Subtract: case Op::Multiply: case Op::Divide: {
            const Value& a = values_[size_t(node.left)];
            const Value& b = values_[size_t(node.right)];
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
    out = &values_.back();
    return 0;
}

int NativeExpression::toColumn(const Value& v, const ColumnType& target, EngineValue& out) {
    switch (v.kind) {
    case Value::Integer: return integerToEngine(v.integer, target, out);
    case Value::Text: return textToEngine(v.text, v.length, false, target, out);
    default: return nullToEngine(target, out);
    }
}

}  // namespace kvt::sql
