#include "objectids.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "controlsql.h"
#include "failure.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

constexpr const char* kAllocator = "OBJECTIDS";
constexpr const char* kDraw = "allocateObjectIds";

ZQRC noAllocator(const char* method) {
    ZQRC rc = makeFailure({.code = zqcode::kOdbcExecuteDirect,
                           .secondary = kSqlNoNativeCode,
                           .domain = ZQRC::ODBC,
                           .method = method});
    rc.SetSystemMessage("object ids need an SQLite or PostgreSQL control database");
    return rc;
}

// The allocator's statements under the prefix; 2012 for method where the
// back end has none.
ZQRC allocatorOf(const ZQOdbcConnect& c, const ZQSTRING& prefix, const char* method,
                 SqlDialect::IdAllocator& allocator) {
    ZQSTRING name;
    ZQRC rc = c.dialect().qualify(prefix, kAllocator, name);
    if (rc != 0) return rc;
    allocator = c.dialect().idAllocator(name, DIRId::kMaxNumber);
    return allocator.create.empty() ? noAllocator(method) : ZQRC();
}

// Runs sql, binding the numbers as BIGINT parameters 1, 2, ...
ZQRC runWithNumbers(ZQOdbcConnect& c, const ZQSTRING& sql,
                    std::initializer_list<SQLBIGINT> numbers) {
    qmd::Statement statement(c);
    SQLBIGINT values[2] = {};
    ZQRC rc = statement.prepare(sql);
    unsigned n = 0;
    for (SQLBIGINT v : numbers) {
        values[n] = v;
        if (rc == 0)
            rc = statement.bindParameter(n + 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                         &values[n], 0, nullptr);
        ++n;
    }
    if (rc == 0) rc = statement.execute();
    return rc;
}

// The one number that a query answers.
ZQRC queryNumber(ZQOdbcConnect& c, const ZQSTRING& sql, SQLBIGINT& number) {
    qmd::Statement statement(c);
    SQLLEN indicator = 0;
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SBIGINT, &number, 0, &indicator);
    if (rc == 0 && statement.fetch(rc) != 1 && rc == 0)
        rc = makeFailure(
            {.code = zqcode::kOdbcFetch, .secondary = kSqlNoData, .domain = ZQRC::ODBC});
    return rc;
}

ZQRC usedUp(const char* method) {
    ZQRC rc = makeFailure({.code = zqcode::kOdbcFetch,
                           .secondary = kSqlNoNativeCode,
                           .domain = ZQRC::ODBC,
                           .method = method});
    rc.SetSystemMessage("the object ids of the control database are used up");
    return rc;
}

// The numbers first to first + count - 1, or a failure when they leave the
// ten-digit form.
ZQRC numbersFrom(SQLBIGINT first, std::size_t count, std::vector<unsigned long long>& numbers) {
    if (first < 1 || static_cast<unsigned long long>(first) + count - 1 > DIRId::kMaxNumber)
        return usedUp(kDraw);
    for (std::size_t i = 0; i < count; ++i)
        numbers.push_back(static_cast<unsigned long long>(first) + i);
    return ZQRC();
}

// A block of numbers in a row: the draw takes the first for this writer
// (one writer at a time holds the allocator for its unit of work, so
// nobody draws in between), and the raise keeps the rest of the block.
ZQRC drawBlock(ZQOdbcConnect& c, const SqlDialect::IdAllocator& a, std::size_t count,
               std::vector<unsigned long long>& numbers) {
    SQLBIGINT first = 0;
    ZQRC rc = runWithNumbers(c, a.draw, {});
    if (rc == 0) rc = queryNumber(c, a.drawnFirst, first);
    if (rc == 0) rc = numbersFrom(first, count, numbers);
    if (rc == 0 && count > 1) rc = runWithNumbers(c, a.raise, {first + static_cast<SQLBIGINT>(count) - 1});
    return rc;
}

// count numbers in one statement, one a row (others may draw in between,
// so they need not follow each other).
ZQRC drawRows(ZQOdbcConnect& c, const SqlDialect::IdAllocator& a, std::size_t count,
              std::vector<unsigned long long>& numbers) {
    qmd::Statement statement(c);
    SQLBIGINT wanted = static_cast<SQLBIGINT>(count), number = 0;
    SQLLEN indicator = 0;
    ZQRC rc = statement.prepare(a.draw);
    if (rc == 0)
        rc = statement.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &wanted,
                                     0, nullptr);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SBIGINT, &number, 0, &indicator);
    while (rc == 0 && statement.fetch(rc) == 1) {
        if (number < 1 || static_cast<unsigned long long>(number) > DIRId::kMaxNumber)
            return usedUp(kDraw);
        numbers.push_back(static_cast<unsigned long long>(number));
    }
    if (rc == 0 && numbers.size() != count)
        rc = makeFailure({.code = zqcode::kOdbcFetch, .secondary = kSqlNoData, .domain = ZQRC::ODBC});
    return rc;
}

ZQRC drawNumbers(ZQOdbcConnect& c, const SqlDialect::IdAllocator& a, std::size_t count,
                 std::vector<unsigned long long>& numbers) {
    ZQRC rc = a.drawnFirst.empty() ? drawRows(c, a, count, numbers) : drawBlock(c, a, count, numbers);
    if (rc != 0) rc.AddComment(kDraw);
    return rc;
}

// The block of ids that one connection's session holds for one prefix.
struct Block {
    std::vector<unsigned long long> numbers;
    std::size_t next = 0;
    std::uint64_t commits = 0, rollbacks = 0;  // the connection's counts at the draw
    bool durable = false;                      // the draw cannot be undone any more

    // Whether the next number may be given out on the connection.
    bool usable(const ZQOdbcConnect& c) {
        if (next == numbers.size()) return false;
        if (durable) return true;
        if (c.rollbacks() != rollbacks) return false;  // the draw may have been undone
        durable = c.commits() != commits;
        return true;
    }
};

// The blocks of the process, by session and prefix. Sessions are never
// numbered twice; the oldest sessions' blocks make room for new ones.
class Blocks {
public:
    using Key = std::pair<std::uint64_t, ZQSTRING>;
    static constexpr std::size_t kSessions = 16;

    // The next number of the key's block when it has one to give.
    bool take(const Key& key, const ZQOdbcConnect& c, unsigned long long& number) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = blocks_.find(key);
        if (found == blocks_.end() || !found->second.usable(c)) return false;
        number = found->second.numbers[found->second.next++];
        return true;
    }
    void put(const Key& key, Block block) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!blocks_.count(key) && blocks_.size() >= kSessions) blocks_.erase(blocks_.begin());
        blocks_[key] = std::move(block);
    }
    void forget(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.erase(key);
    }
    // Drops the numbers below atLeast that the key's block still holds.
    void skipBelow(const Key& key, unsigned long long atLeast) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = blocks_.find(key);
        if (found == blocks_.end()) return;
        Block& b = found->second;
        b.numbers.erase(std::remove_if(b.numbers.begin() + static_cast<std::ptrdiff_t>(b.next),
                                       b.numbers.end(),
                                       [atLeast](unsigned long long n) { return n < atLeast; }),
                        b.numbers.end());
    }

private:
    std::mutex mutex_;
    std::map<Key, Block> blocks_;
};

Blocks& blocks() {
    static Blocks* b = new Blocks;  // used until the process ends
    return *b;
}

}  // namespace

ZQRC createObjectIdAllocator(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    SqlDialect::IdAllocator a;
    ZQRC rc = allocatorOf(c, prefix, "createObjectIdAllocator", a);
    if (rc != 0) return rc;
    blocks().forget({c.session(), prefix});
    return c.executeStmt(a.create, 0);
}

ZQRC dropObjectIdAllocator(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    SqlDialect::IdAllocator a;
    ZQRC rc = allocatorOf(c, prefix, "dropObjectIdAllocator", a);
    if (rc != 0) return rc;
    blocks().forget({c.session(), prefix});
    return c.executeDrop(a.drop);
}

ZQRC allocateObjectIds(ZQOdbcConnect& c, const ZQSTRING& prefix, std::size_t count,
                       std::vector<DIRId>& ids) {
    std::vector<unsigned long long> numbers;
    if (count == 0) return ZQRC();
    SqlDialect::IdAllocator a;
    ZQRC rc = allocatorOf(c, prefix, kDraw, a);
    if (rc == 0) rc = drawNumbers(c, a, count, numbers);
    if (rc != 0) return rc;
    for (unsigned long long n : numbers) ids.emplace_back().setNumber(n);
    return ZQRC();
}

ZQRC nextObjectId(ZQOdbcConnect& c, const ZQSTRING& prefix, DIRId& id) {
    const Blocks::Key key{c.session(), prefix};
    unsigned long long number = 0;
    if (!blocks().take(key, c, number)) {
        SqlDialect::IdAllocator a;
        if (ZQRC rc = allocatorOf(c, prefix, kDraw, a); rc != 0) return rc;
        // Drawn without the blocks' lock: the draw may wait for another writer.
        Block block;
        block.commits = c.commits();
        block.rollbacks = c.rollbacks();
        // An allocator that no rollback undoes, or a draw outside any unit
        // of work, gives its numbers for good.
        block.durable = !a.rolledBack || !c.isManualCommit();
        if (ZQRC rc = drawNumbers(c, a, kObjectIdBlock, block.numbers); rc != 0) return rc;
        number = block.numbers[block.next++];
        blocks().put(key, std::move(block));
    }
    id.setNumber(number);
    return ZQRC();
}

ZQRC advanceObjectIds(ZQOdbcConnect& c, const ZQSTRING& prefix, unsigned long long atLeast) {
    blocks().skipBelow({c.session(), prefix}, atLeast);
    if (atLeast <= 1) return ZQRC();  // every id is at least 1
    SqlDialect::IdAllocator a;
    ZQRC rc = allocatorOf(c, prefix, "advanceObjectIds", a);
    if (rc != 0) return rc;
    // The allocator remembers the highest number ever given: a lower one changes nothing.
    return runWithNumbers(c, a.raise, {static_cast<SQLBIGINT>(atLeast - 1)});
}
