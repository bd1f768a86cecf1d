// The words and symbols that the parser reads and the printer writes, each
// in one table, so that the two cannot disagree.
#pragma once

#include <string_view>

#include "ddlast.h"

namespace kvt::sqlfront {

// A special register's spellings: the canonical one first. `second` is
// empty for a register of one word.
struct RegisterSpelling {
    SpecialRegister reg;
    std::string_view first;
    std::string_view second;
};
inline constexpr RegisterSpelling kRegisterSpellings[] = {
    {.reg = SpecialRegister::CurrentDate, .first = "CURRENT", .second = "DATE"},
    {.reg = SpecialRegister::CurrentDate, .first = "CURRENT_DATE", .second = ""},
    {.reg = SpecialRegister::CurrentTime, .first = "CURRENT", .second = "TIME"},
    {.reg = SpecialRegister::CurrentTime, .first = "CURRENT_TIME", .second = ""},
    {.reg = SpecialRegister::CurrentTimestamp, .first = "CURRENT", .second = "TIMESTAMP"},
    {.reg = SpecialRegister::CurrentTimestamp, .first = "CURRENT_TIMESTAMP", .second = ""},
    {.reg = SpecialRegister::CurrentTimezone, .first = "CURRENT", .second = "TIMEZONE"},
    {.reg = SpecialRegister::CurrentSchema, .first = "CURRENT", .second = "SCHEMA"},
    {.reg = SpecialRegister::CurrentServer, .first = "CURRENT", .second = "SERVER"},
    {.reg = SpecialRegister::CurrentPath, .first = "CURRENT", .second = "PATH"},
    {.reg = SpecialRegister::User, .first = "USER", .second = ""},
    {.reg = SpecialRegister::SessionUser, .first = "SESSION_USER", .second = ""},
    {.reg = SpecialRegister::SystemUser, .first = "SYSTEM_USER", .second = ""},
};

// An operator's symbol, and the binding strength that the parser's rules
// give it (higher binds tighter).
struct OperatorSpelling {
    ExprOp op;
    std::string_view symbol;
    int precedence;
};
inline constexpr OperatorSpelling kOperatorSpellings[] = {
    {.op = ExprOp::Or, .symbol = "OR", .precedence = 1},
    {.op = ExprOp::And, .symbol = "AND", .precedence = 2},
    {.op = ExprOp::Not, .symbol = "NOT", .precedence = 3},
    {.op = ExprOp::Equal, .symbol = "=", .precedence = 4},
    {.op = ExprOp::NotEqual, .symbol = "<>", .precedence = 4},
    {.op = ExprOp::Less, .symbol = "<", .precedence = 4},
    {.op = ExprOp::Greater, .symbol = ">", .precedence = 4},
    {.op = ExprOp::LessEqual, .symbol = "<=", .precedence = 4},
    {.op = ExprOp::GreaterEqual, .symbol = ">=", .precedence = 4},
    {.op = ExprOp::Add, .symbol = "+", .precedence = 5},
    {.op = ExprOp::Subtract, .symbol = "-", .precedence = 5},
    {.op = ExprOp::Concat, .symbol = "||", .precedence = 5},
    {.op = ExprOp::Multiply, .symbol = "*", .precedence = 6},
    {.op = ExprOp::Divide, .symbol = "/", .precedence = 6},
    {.op = ExprOp::Negate, .symbol = "-", .precedence = 7},
};
inline constexpr int kPredicatePrecedence = 4;
inline constexpr int kPrimaryPrecedence = 8;

const OperatorSpelling& operatorSpelling(ExprOp op);

// Words that never name a column or function unless delimited: the
// expression grammar's own.
inline constexpr std::string_view kExpressionWords[] = {"AND",  "OR",   "NOT",  "IS",   "IN",   "LIKE",
                                                        "BETWEEN", "CASE", "WHEN", "THEN", "ELSE", "END",
                                                        "CAST", "AS",   "NULL", "ESCAPE"};

}  // namespace kvt::sqlfront
