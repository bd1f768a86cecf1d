// A load's generated-column expression computed without SQLite, for the
// forms whose SQLite value is plain to compute: SMALLINT, INTEGER and
// BIGINT columns and integer constants under + - * / and unary minus,
// UPPER and LOWER of character data (SQLite's own fold only ASCII letters)
// and LENGTH of character data (SQLite's count of UTF-8 characters). The value is SQLite's: 64-bit integer arithmetic, a division
// truncated toward zero, a null for a null operand, -802 for a zero divisor
// (as the section's divisor check gives it, also beside a null dividend).
// A row whose SQLite value is of another kind (an integer overflow, which
// SQLite computes in floating point) is left to SQLite. The section runs
// every other expression, and every row of a table with LOB columns,
// through its SQLite statement as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sqlvalues.h"

namespace kvt::sql {

class NativeExpression {
public:
    // The value of one run: null, an integer, or text (valid until the next run).
    struct Value {
        enum Kind : uint8_t { Null, Integer, Text } kind = Null;
        int64_t integer = 0;
        const char* text = nullptr;
        size_t length = 0;
    };

    // An expression of the catalog (its text without "AS (...)") over the
    // table's columns `names` of types `types`; nothing when it has another
    // form.
    static std::optional<NativeExpression> compile(const std::string& expression, const std::vector<std::string>& names,
                                                   const std::vector<ColumnType>& types);

    // The value over the row's values (one per table column, each of its
    // column's type), the expression's own until the next run: 0,
    // SQLR_DIVIDE_BY_ZERO, or kLeftToSqlite.
    int evaluate(const sqlz_value* values, const Value*& out);
    static constexpr int kLeftToSqlite = 1;

    // The value in the column's type, converted as SQLite's would be.
    static int toColumn(const Value& v, const ColumnType& target, EngineValue& out);

    // UPPER or LOWER of one column, whose value is a text of up to
    // kShortText bytes or null: true, with the folded text in `to`
    // (kShortText bytes, those past the text zero) and its length, or
    // `null`. False for another expression or a longer text.
    static constexpr size_t kShortText = 32;
    bool foldsColumn() const { return foldOfColumn_; }
    bool foldShort(const sqlz_value* values, char* to, size_t& length, bool& null) const;

private:
    enum class Op : uint8_t {
        Constant, IntegerColumn, TextColumn, Negate, Add, Subtract, Multiply, Divide, Upper, Lower, Length
    };
    struct Node {
        Op op = Op::Constant;
        int64_t constant = 0;
        int32_t column = -1;
        int32_t left = -1, right = -1;  // operands' nodes (before this one)
    };
    std::vector<Node> nodes_;      // children first; the root last
    std::vector<Value> values_;    // per node, during a run
    std::vector<std::string> folded_;  // per UPPER or LOWER node its text
    std::vector<int32_t> columns_;     // the nodes reading a column
    std::vector<int32_t> steps_;       // the operations' nodes, in order
    // UPPER or LOWER of one column (the commonest text expression): the
    // column read and folded in one step, its own buffer kept at the
    // longest text seen.
    bool foldOfColumn_ = false;
    int foldOne(const sqlz_value* values, const Value*& out);
    // An integer expression of sums, differences, negations and products
    // with a constant only, none of whose values can pass 64 bits whatever
    // its columns hold (their types bound them): computed as a constant
    // plus each column read times its factor, with no overflow check (the
    // same integer as step by step). Null when a column it reads is null.
    struct Term {
        int32_t column = -1;
        int64_t factor = 0;  // 0 for a column that only makes the value null
    };
    bool linear_ = false;
    int64_t linearConstant_ = 0;
    std::vector<Term> terms_;
    void findLinearForm(const std::vector<ColumnType>& types);
};

}  // namespace kvt::sql
