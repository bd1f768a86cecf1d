// The divisor check of the load's generated-column section (divisorcheck.h).
#include "divisorcheck.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <variant>

#include "sqlfront.h"
#include "storedialect.h"
#include "storerefusal.h"

namespace kvt::sql {
namespace {

namespace sf = kvt::sqlfront;

// Puts a zero test around each divisor of a generated column's expression.
// divisorCheckedExpression parses the text, markDivisors takes the divisors out of the tree and
// leaves numbered markers, and the column writer puts each back inside a kvt_divisor call. The
// rewritten text runs only on a connection where registerDivisorCheck was called. The message here
// links the last two steps: checkedDivisor raises it and failedOnZeroDivisor recognises the
// failure by comparing it.
constexpr const char* kZeroDivisor = "kvt_divisor: division by zero";

// A divisor stands in the tree as a column named {"", "#n"} (no real
// column has an empty qualifier): the writer writes divisor n there.
bool markDivisors(sf::Expr& e, std::vector<sf::Expr>& divisors) {
    bool any = false;
    // The recursive call stands before "|| any" so that it runs for each operand. Operands come
    // first, so a divisor holds only markers of lower numbers: in a / (b / c), c becomes #0 and b
    // / #0 becomes #1.
    for (sf::Expr& o : e.operands) any = markDivisors(o, divisors) || any;
    if (e.kind == sf::ExprKind::Binary && e.op == sf::ExprOp::Divide && e.operands.size() == 2) {
        sf::Expr marker;
        marker.kind = sf::ExprKind::Column;
        marker.names = {"", "#" + std::to_string(divisors.size())};
        divisors.push_back(std::move(e.operands[1]));
        e.operands[1] = std::move(marker);
        any = true;
    }
    return any;
}

std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

void checkedDivisor(sqlite3_context* context, int, sqlite3_value** argv) {
    // SQLite divides by the value's numeric form: a text that is no number counts as 0.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) == 0.0) {
        sqlite3_result_error(context, kZeroDivisor, -1);
        return;
    }
    // The value goes through unchanged, so an integer divisor still gives integer division, and a
    // NULL still gives NULL.
    sqlite3_result_value(context, argv[0]);
}

}  // namespace

std::string divisorCheckedExpression(const std::string& expression, const std::vector<std::string>& columns) {
    const sf::ParseResult parsed =
        sf::parseStatement("CREATE TABLE \"T\" (\"C\" INTEGER GENERATED ALWAYS AS (" + expression + "))");
    const auto* create = parsed ? std::get_if<sf::CreateTable>(&*parsed.statement) : nullptr;
    if (!create || create->columns.size() != 1 || !create->columns[0].options.generated ||
        !create->columns[0].options.generated->expression)
        return expression;
    sf::Expr tree = *create->columns[0].options.generated->expression;
    std::vector<sf::Expr> divisors;
    if (!markDivisors(tree, divisors)) return expression;
    const sf::StoreDialect& sqlite = sf::StoreDialect::of(sf::StoreKind::SQLite);
    sf::ColumnWriter writer = [&](const std::vector<std::string>& names) -> std::optional<std::string> {
        if (names.size() == 2 && names[0].empty() && names[1].size() > 1 && names[1][0] == '#') {
            const size_t n = std::stoul(names[1].substr(1));
            if (n >= divisors.size()) return std::nullopt;
            // The writer calls itself for the divisor's own text, which may hold further markers;
            // their lower numbers make this end.
            return "kvt_divisor(" + sqlite.expression(divisors[n], writer) + ")";
        }
        if (names.empty() || std::find(columns.begin(), columns.end(), names.back()) == columns.end())
            return std::nullopt;
        return quotedName(names.back());
    };
    try {
        return sqlite.expression(tree, writer);
    } catch (const sf::Refusal&) {
        return expression;  // a function or register the writer does not know: as stored
    }
}

int registerDivisorCheck(sqlite3* db) {
    return sqlite3_create_function_v2(db, "kvt_divisor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      checkedDivisor, nullptr, nullptr, nullptr);
}

// Holds only until the next call on the connection replaces its message, so ask right after the
// failed step.
bool failedOnZeroDivisor(sqlite3* db) { return std::strcmp(sqlite3_errmsg(db), kZeroDivisor) == 0; }

}  // namespace kvt::sql
