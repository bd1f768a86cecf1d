#include "RowStatements.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "StatementCache.h"
#include "ZQConfiguration.h"
#include "controlsql.h"

namespace qmd {

namespace {

enum class Verb : unsigned char { Select, Insert, Update };

// A shape as asked: the caller's own fields, nothing copied.
template <class Columns>
struct AskedShape {
    Verb verb;
    SqlDialect::Kind dialect;
    const ZQSTRING& table;
    const ZQSTRING& configuredPrefix;  // for a table given without a prefix, else empty
    const ZQSTRING& where;
    const Columns& columns;  // records with a colName
};

// A shape as kept, with its text; never changed once kept.
struct Kept {
    Verb verb;
    SqlDialect::Kind dialect;
    ZQSTRING table, configuredPrefix, where;
    std::vector<ZQSTRING> columns;
    RowStatementText text;
};

using KeptShape = std::shared_ptr<const Kept>;

const ZQSTRING& noText() {
    static const ZQSTRING empty;
    return empty;
}

void mix(std::size_t& hash, std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

template <class Columns>
std::size_t hashOf(const AskedShape<Columns>& s) {
    const std::hash<std::u16string_view> text;
    std::size_t hash = static_cast<std::size_t>(s.verb) * 4 + static_cast<std::size_t>(s.dialect);
    mix(hash, text(s.table));
    mix(hash, text(s.configuredPrefix));
    mix(hash, text(s.where));
    for (const auto& c : s.columns) mix(hash, text(c.colName));
    return hash;
}

template <class Columns>
bool matches(const Kept& k, const AskedShape<Columns>& s) {
    if (k.verb != s.verb || k.dialect != s.dialect || k.columns.size() != s.columns.size() ||
        !StatementCache::sameText(k.table, s.table) ||
        !StatementCache::sameText(k.configuredPrefix, s.configuredPrefix) ||
        !StatementCache::sameText(k.where, s.where))
        return false;
    for (std::size_t i = 0; i < k.columns.size(); ++i)
        if (!StatementCache::sameText(k.columns[i], s.columns[i].colName)) return false;
    return true;
}

class Store {
public:
    template <class Columns>
    KeptShape find(std::size_t hash, const AskedShape<Columns>& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        return findLocked(hash, s);
    }

    // The shape kept: this one, or one that another thread kept first.
    template <class Columns>
    KeptShape keep(std::size_t hash, const AskedShape<Columns>& s, RowStatementText text) {
        auto k = std::make_shared<Kept>(
            Kept{s.verb, s.dialect, s.table, s.configuredPrefix, s.where, {}, std::move(text)});
        k->columns.reserve(s.columns.size());
        for (const auto& c : s.columns) k->columns.push_back(c.colName);
        std::lock_guard<std::mutex> lock(mutex_);
        if (KeptShape first = findLocked(hash, s)) return first;
        if (kept_.size() >= kRowStatementCapacity) clearLocked();
        return kept_.emplace(hash, std::move(k))->second;
    }

    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        clearLocked();
    }
    // Moves on at every clear: the threads' recent shapes of an older
    // generation are no longer the store's.
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    template <class Columns>
    KeptShape findLocked(std::size_t hash, const AskedShape<Columns>& s) const {
        const auto [first, last] = kept_.equal_range(hash);
        for (auto i = first; i != last; ++i)
            if (matches(*i->second, s)) return i->second;
        return nullptr;
    }
    void clearLocked() {
        kept_.clear();
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }

    std::mutex mutex_;
    std::unordered_multimap<std::size_t, KeptShape> kept_;
    std::atomic<std::uint64_t> generation_{0};
};

// Never destroyed: a thread may still ask while the process ends.
Store& store() {
    static Store* kept = new Store;
    return *kept;
}

// The shapes this thread was given last: a class that runs its statements
// again and again finds its shape here by comparing it with a few, without
// hashing it or taking the store's lock. Emptied when the store's
// generation moved on, so that a forgotten text is never handed out again.
class RecentShapes {
public:
    template <class Columns>
    const Kept* find(const AskedShape<Columns>& s) {
        if (generation_ != store().generation()) {
            for (KeptShape& k : shapes_) k.reset();
            generation_ = store().generation();
        }
        for (const KeptShape& k : shapes_)
            if (k && matches(*k, s)) return k.get();
        return nullptr;
    }
    // Takes its generation before the store's shape is asked for, so a
    // clear in between empties it at the next find.
    void add(KeptShape k, std::uint64_t generation) {
        if (generation != generation_) return;
        shapes_[next_++ % kShapes] = std::move(k);
    }
    std::uint64_t generation() const { return generation_; }

private:
    static constexpr unsigned kShapes = 8;
    KeptShape shapes_[kShapes];
    unsigned next_ = 0;
    std::uint64_t generation_ = 0;
};

RecentShapes& recentShapes() {
    static thread_local RecentShapes recent;
    return recent;
}

// ", name<after>" for every column, each name through the identifier check.
template <class Columns>
ZQRC appendColumns(const SqlDialect& d, const Columns& columns, const char* after, ZQSTRING& sql) {
    for (const auto& c : columns) {
        ZQSTRING name;
        if (ZQRC rc = d.identifier(c.colName, name); rc != 0) return rc;
        sql += ", " + name + after;
    }
    return ZQRC();
}

// The kept text of the shape; else build(dialect, statement) writes the
// statement's text after its table has been checked, and the text is kept.
template <class Columns, class Build>
ZQRC rowStatement(const ZQOdbcConnect& c, Verb verb, const ZQSTRING& table, const ZQSTRING& where,
                  const Columns& columns, Build build, RowStatementText& text) {
    const SqlDialect& d = c.dialect();
    const bool bare = table.find(u'.') == ZQSTRING::npos;
    const ZQSTRING configured = bare ? ZQConfiguration::getPrefix() : ZQSTRING();
    const AskedShape<Columns> asked{verb, d.kind(), table, configured, where, columns};
    RecentShapes& recent = recentShapes();
    if (const Kept* k = recent.find(asked)) {
        text = k->text;
        return ZQRC();
    }
    const std::uint64_t generation = recent.generation();
    const std::size_t hash = hashOf(asked);
    KeptShape kept = store().find(hash, asked);
    if (!kept) {
        auto built = std::make_shared<RowStatement>();
        if (ZQRC rc = checkedTable(c, table, built->table, built->prefix); rc != 0) return rc;
        if (ZQRC rc = build(d, *built); rc != 0) return rc;
        // Kept under the prefix the table was checked with.
        const AskedShape<Columns> checked{verb, d.kind(), table, bare ? built->prefix : noText(),
                                          where, columns};
        kept = store().keep(bare ? hashOf(checked) : hash, checked, std::move(built));
    }
    text = kept->text;
    recent.add(std::move(kept), generation);
    return ZQRC();
}

}  // namespace

ZQRC selectStatement(const ZQOdbcConnect& connection, const DIRSelect& select,
                     RowStatementText& text) {
    auto build = [&select](const SqlDialect& d, RowStatement& s) {
        s.sql = "SELECT rztid, updated_by, update_ts, name, short_description";
        if (ZQRC rc = appendColumns(d, select.columns, "", s.sql); rc != 0) return rc;
        s.sql += " FROM " + s.table + " " + select.where + d.readOnlyClause();
        return ZQRC();
    };
    return rowStatement(connection, Verb::Select, select.table, select.where, select.columns, build,
                        text);
}

ZQRC insertStatement(const ZQOdbcConnect& connection, const DIRInsert& insert,
                     RowStatementText& text) {
    auto build = [&insert](const SqlDialect& d, RowStatement& s) {
        s.sql = "INSERT INTO " + s.table + "(rztid, updated_by, update_ts, name, short_description";
        if (ZQRC rc = appendColumns(d, insert.elements, "", s.sql); rc != 0) return rc;
        s.sql += u") VALUES (?, ?, ?, ?, ?";
        for (std::size_t i = 0; i < insert.elements.size(); ++i) s.sql += u", ?";
        s.sql += u")";
        return ZQRC();
    };
    return rowStatement(connection, Verb::Insert, insert.table, noText(), insert.elements, build,
                        text);
}

ZQRC updateStatement(const ZQOdbcConnect& connection, const DIRInsert& insert,
                     RowStatementText& text) {
    auto build = [&insert](const SqlDialect& d, RowStatement& s) {
        s.sql = "UPDATE " + s.table +
                " SET updated_by = ?, update_ts = ?, name = ?, short_description = ?";
        if (ZQRC rc = appendColumns(d, insert.elements, " = ?", s.sql); rc != 0) return rc;
        s.sql += u" WHERE rztid = ? AND update_ts = ?";
        return ZQRC();
    };
    return rowStatement(connection, Verb::Update, insert.table, noText(), insert.elements, build,
                        text);
}

std::size_t rowStatementCount() { return store().size(); }

void forgetRowStatements() { store().clear(); }

}  // namespace qmd
