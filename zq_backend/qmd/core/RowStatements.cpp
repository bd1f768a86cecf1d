#include "RowStatements.h"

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

// A shape as kept, with its text.
struct Kept {
    Verb verb;
    SqlDialect::Kind dialect;
    ZQSTRING table, configuredPrefix, where;
    std::vector<ZQSTRING> columns;
    RowStatementText text;
};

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
    RowStatementText find(std::size_t hash, const AskedShape<Columns>& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        return findLocked(hash, s);
    }

    // The text kept for the shape: this one, or one that another thread kept first.
    template <class Columns>
    RowStatementText keep(std::size_t hash, const AskedShape<Columns>& s, RowStatementText text) {
        Kept k{s.verb, s.dialect, s.table, s.configuredPrefix, s.where, {}, std::move(text)};
        k.columns.reserve(s.columns.size());
        for (const auto& c : s.columns) k.columns.push_back(c.colName);
        std::lock_guard<std::mutex> lock(mutex_);
        if (RowStatementText first = findLocked(hash, s)) return first;
        if (kept_.size() >= kRowStatementCapacity) kept_.clear();
        return kept_.emplace(hash, std::move(k))->second.text;
    }

    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.clear();
    }

private:
    template <class Columns>
    RowStatementText findLocked(std::size_t hash, const AskedShape<Columns>& s) const {
        const auto [first, last] = kept_.equal_range(hash);
        for (auto i = first; i != last; ++i)
            if (matches(i->second, s)) return i->second.text;
        return nullptr;
    }

    std::mutex mutex_;
    std::unordered_multimap<std::size_t, Kept> kept_;
};

// Never destroyed: a thread may still ask while the process ends.
Store& store() {
    static Store* kept = new Store;
    return *kept;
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
    const std::size_t hash = hashOf(asked);
    if ((text = store().find(hash, asked))) return ZQRC();

    auto built = std::make_shared<RowStatement>();
    if (ZQRC rc = checkedTable(c, table, built->table, built->prefix); rc != 0) return rc;
    if (ZQRC rc = build(d, *built); rc != 0) return rc;
    // Kept under the prefix the table was checked with.
    const AskedShape<Columns> checked{verb, d.kind(), table, bare ? built->prefix : noText(),
                                      where, columns};
    text = store().keep(bare ? hashOf(checked) : hash, checked, std::move(built));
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
