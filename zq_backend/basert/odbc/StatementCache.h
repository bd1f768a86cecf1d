// StatementCache: the prepared statements of one connection that no cursor
// holds at the moment, each kept under the text it was prepared with, so that
// a statement the system runs again and again is prepared once per
// connection. A cursor that prepares a text takes an idle statement of that
// text when there is one; a cursor that lets its statement go (free, or
// preparing another text) gives it back with its result closed, together
// with the record of the bindings it still holds and what its text was found
// to be when it was prepared (StatementKind), so that a cursor that takes it
// reads neither the text nor the driver again. A statement belongs to one
// cursor at a time: two cursors that prepare the same text at once get two
// statements.
//
// The cache holds at most capacity() statements; a statement given to a
// full cache pushes out the one that has been idle longest. The cache itself
// calls no ODBC function: it keeps handles and hands back those that must be
// freed. Its owner, the connection (ZQOdbcConnect), frees them, and empties
// the cache when it disconnects. The cache takes no lock: its owner
// serialises the calls, under the one lock with which it also keeps its
// record of cursors, so that a cursor takes or gives back a statement and
// registers or leaves in one critical section.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StatementBindings.h"
#include "ZQSTRING.h"

// What a statement's text is, found once when it is prepared (nodata.h): a
// searched UPDATE or DELETE, whose touching no row is no data; a plain
// query, one that writes nothing. And how it was prepared: a change of rows
// prepared in the driver, its values sent in its text
// (SqlDialect::rowChangeInTextAttribute), or as any other statement.
struct StatementKind {
    bool changesRows = false;
    bool plainQuery = false;
    bool inText = false;
    bool operator==(const StatementKind&) const = default;
};

class StatementCache {
public:
    static constexpr std::size_t kCapacity = 100;

    // What the cache has done since it was made.
    struct Counts {
        std::uint64_t reused = 0;   // takes that found an idle statement
        std::uint64_t missed = 0;   // takes that found none: the caller prepares one
        std::uint64_t pushedOut = 0;
    };

    explicit StatementCache(std::size_t capacity = kCapacity) : capacity_(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The idle statement prepared with text that was given back last, now
    // the caller's; SQL_NULL_HSTMT when there is none. When one is found and
    // kept is given, the copy of the text that the cache held moves into
    // kept, so that the caller need not copy it; likewise the record of the
    // statement's bindings into bindings, and what its text is into kind.
    // Only a statement prepared as inText says (StatementKind::inText) is
    // taken.
    SQLHSTMT take(const ZQSTRING& text, ZQSTRING* kept = nullptr,
                  StatementBindings* bindings = nullptr, StatementKind* kind = nullptr,
                  bool inText = false);
    // Keeps an idle statement prepared with text, of that kind. Returns the
    // handle that the caller must free: the one pushed out of a full cache
    // (possibly this one, when the capacity is 0), else SQL_NULL_HSTMT.
    SQLHSTMT give(SQLHSTMT handle, ZQSTRING text, StatementBindings bindings = {},
                  StatementKind kind = {});
    // Empties the cache; the handles it held are the caller's to free.
    std::vector<SQLHSTMT> clear();

    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }
    Counts counts() const;

    // Whether two statement texts are the same, compared as whole memory
    // blocks (it is asked for every statement at every prepare).
    static bool sameText(const ZQSTRING& a, const ZQSTRING& b);

private:
    struct Idle {
        SQLHSTMT handle;
        ZQSTRING text;
        StatementBindings bindings;
        StatementKind kind;
    };

    const std::size_t capacity_;
    std::vector<Idle> idle_;  // the one idle longest first
    Counts counts_;
};
