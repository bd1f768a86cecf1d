// DispatchReads: the control reads kept for one dispatch of a run, from the
// request that starts it to the start of its agent, across the threads it
// passes (the kernel's validation of each job, the tree job's start, the
// edition job's run and the building of its commands). Those threads read
// the same step, its tables and its links again and again; within one
// dispatch each such read runs once and is answered from here afterwards.
//
// A keep is made for one dispatch and handed along it explicitly: a job
// carries it, and a thread uses it only inside a Scope opened with it. What
// was read through it is answered again only while all of these hold:
//   - no statement that may write a table the read names has run on any
//     connection of this process since just before the read ran (the ODBC
//     layer's write watch; a statement whose table cannot be told, DDL say,
//     counts as a write of every table);
//   - no rollback (whole or to a savepoint) was made on the control
//     connection, and it was not connected again;
//   - the keep has not ended (end(): the dispatch is over).
// A read after a write of the same table goes to the database. Writes made
// by other programs are seen from the next dispatch on: a keep lives for
// milliseconds.
//
// Thread-safe: the kept reads are under a lock of the keep, the write
// generations under one of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DispatchReads {
public:
    // What a read depends on, taken before it runs.
    struct Mark {
        std::uint64_t all = 0;        // writes of tables that could not be told
        std::uint64_t rollbacks = 0;  // of the control connection
        std::uint64_t session = 0;    // of the control connection
        std::vector<std::pair<std::string, std::uint64_t>> tables;  // named tables and their writes
    };
    // The rows of one read, each as the bytes of its buffers; complete when
    // the read's end was reached (else only the leading rows are known).
    struct Rows {
        std::vector<std::string> rows;
        bool complete = false;
    };

    // A new keep; the first one in the process sets the ODBC write watch.
    static std::shared_ptr<DispatchReads> make();
    DispatchReads(const DispatchReads&) = delete;
    DispatchReads& operator=(const DispatchReads&) = delete;

    // Makes reads on this thread use the keep while it lives; a null keep
    // makes none current. Scopes nest; the one opened before comes back.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<DispatchReads> reads);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<DispatchReads> previous_;
    };
    // The keep of this thread's innermost scope; null when there is none or
    // it has ended.
    static std::shared_ptr<DispatchReads> current();

    // The dispatch is over: nothing is answered or kept from now on, and
    // what was kept is let go.
    void end();
    bool ended() const;

    // The dependencies of a read of statement (every "prefix.table" it
    // names); none when it names no table that way, and then it is not kept.
    static std::optional<Mark> mark(std::string_view statement);
    // The rows kept under key that still hold (above).
    std::optional<Rows> find(const std::string& key);
    // Keeps rows under key, as read after mark was taken; more rows or a
    // complete read replace fewer.
    void keep(const std::string& key, Mark mark, Rows rows);

    // The ids the dispatch's link reads brought, the latest kLinked of
    // them: a read by id may fetch their rows along with its own.
    // evict false: ids are added only while there is room, so that the ids
    // of a farther read do not push out those of a nearer one.
    static constexpr std::size_t kLinked = 32;
    void noteLinked(const std::vector<std::string>& ids, bool evict = true);
    // True once per keep, for its first owner read that brings the links of
    // the owner's linked objects along (RelationCollectionBase).
    bool takeNeighbourRead();
    std::vector<std::string> linked() const;
    // Whether rows are kept under key that still hold (find without the count).
    bool holdsKey(const std::string& key) const;

    // Reads answered from the keep so far (for tests and traces).
    std::uint64_t answered() const;

    // The ODBC write watch: the table a statement writes, lower case, or
    // empty when it cannot be told; set when it changes rows of none
    // (SAVEPOINT, RELEASE).
    static std::string writtenTable(std::string_view statement, bool& changesNone);

private:
    DispatchReads() = default;
    static bool holds(const Mark& mark);

    struct Entry {
        Mark mark;
        Rows rows;
    };
    mutable std::mutex mutex_;
    bool ended_ = false;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> linked_;  // oldest first
    bool neighboursTaken_ = false;
    std::uint64_t answered_ = 0;
};
