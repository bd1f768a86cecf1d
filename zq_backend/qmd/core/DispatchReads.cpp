/*
 * Keeps the rows of control reads and hands them out again while counters show that nothing they
 * depend on has changed. A reader calls mark before its statement runs and keep with the rows;
 * find later returns them if the mark still holds. The write counters are process-wide and are
 * raised by watchWrites, which make registers with the ODBC layer. Scope puts a keep into a
 * thread-local slot, from which current takes it. Locks nest in one order: a keep's mutex_ first,
 * then g_writesMutex inside holds; the reverse order could deadlock.
 */
#include "DispatchReads.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unordered_map>

#include "ZQOdbcConnect.h"
#include "controlsql.h"

namespace {

// Writes per table in this process since its start, and writes whose table
// could not be told; under one lock, as the watch runs on every writing thread.
std::mutex g_writesMutex;
// Keyed by the form tableOf gives. Counts only rise, so a count that differs from a mark's means a
// write since then.
std::unordered_map<std::string, std::uint64_t> g_tableWrites;
// Atomic, so it is raised and read without g_writesMutex. One step up makes holds fail for every
// mark taken before it.
std::atomic<std::uint64_t> g_untoldWrites{0};

thread_local std::shared_ptr<DispatchReads> t_current;

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 127 can have.
bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The next word from at (blanks skipped); at moves past it.
std::string_view word(std::string_view text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    const std::size_t start = at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) == 0 && text[at] != '(') ++at;
    // A '(' ends the word as a blank does, so "insert into q.T(a, b)" yields q.T. At the end of
    // the text the word is empty.
    return text.substr(start, at - start);
}

// The table of a name as written ("prefix.Table", "\"x\".\"t\"", "t"):
// its last part, unquoted, lower case.
std::string tableOf(std::string_view name) {
    // Dropping the prefix makes tables of the same name under two prefixes share one count; that
    // can only discard a kept read needlessly, not keep a stale one.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    std::string out;
    for (char c : name)
        if (c != '"') out += c;
    return lower(out);
}

void watchWrites(const ZQOdbcConnect& /*connection*/, const ZQSTRING& statement) {
    const RWCString text = statement.toAscii();
    bool changesNone = false;
    const std::string table = DispatchReads::writtenTable(text.c_str(), changesNone);
    if (changesNone) return;
    if (table.empty()) {
        g_untoldWrites.fetch_add(1);
        return;
    }
    const std::lock_guard lock(g_writesMutex);
    ++g_tableWrites[table];
}

// Call with g_writesMutex held. It uses find, not [], so asking adds no entry; a table not yet
// written counts 0, and its first write makes that 1.
std::uint64_t writesOf(const std::string& table) {
    const auto found = g_tableWrites.find(table);
    return found == g_tableWrites.end() ? 0 : found->second;
}

}  // namespace

std::shared_ptr<DispatchReads> DispatchReads::make() {
    static std::once_flag watching;
    std::call_once(watching, [] { ZQOdbcConnect::setWriteWatch(watchWrites); });
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<DispatchReads>(new DispatchReads());
}

DispatchReads::Scope::Scope(std::shared_ptr<DispatchReads> reads) : previous_(std::move(t_current)) {
    t_current = std::move(reads);
}

DispatchReads::Scope::~Scope() { t_current = std::move(previous_); }

std::shared_ptr<DispatchReads> DispatchReads::current() {
    return t_current && !t_current->ended() ? t_current : nullptr;
}

void DispatchReads::end() {
    // Declared before the lock, so it is destroyed after it: the kept rows are freed once mutex_
    // is released.
    std::map<std::string, Entry> gone;
    const std::lock_guard lock(mutex_);
    ended_ = true;
    gone.swap(entries_);
    linked_.clear();
}

bool DispatchReads::ended() const {
    const std::lock_guard lock(mutex_);
    return ended_;
}

std::string DispatchReads::writtenTable(std::string_view statement, bool& changesNone) {
    changesNone = false;
    std::size_t at = 0;
    const std::string first = lower(word(statement, at));
    if (first == "savepoint" || first == "release") {
        changesNone = true;
        return {};
    }
    if (first == "insert" || first == "delete") {
        const std::string second = lower(word(statement, at));
        // Another second word returns an empty name with changesNone false, which watchWrites
        // counts as an untold write.
        if (second != (first == "insert" ? "into" : "from")) return {};
    } else if (first != "update") {
        return {};
    }
    return tableOf(word(statement, at));
}

std::optional<DispatchReads::Mark> DispatchReads::mark(std::string_view statement) {
    Mark m;
    // The counters are taken before the read runs, so a write during the read already fails the
    // check in keep.
    m.all = g_untoldWrites.load();
    const ZQOdbcConnect& control = qmd::controlConnection();
    m.rollbacks = control.rollbacks();
    m.session = control.session();
    std::vector<std::string> names;
    bool quoted = false;
    for (std::size_t i = 0; i < statement.size(); ++i) {
        const char c = statement[i];
        // A doubled quote inside a literal toggles twice, so the scan stays inside the literal.
        if (c == '\'') quoted = !quoted;
        if (quoted || c != '.' || i == 0 || !identifierChar(statement[i - 1])) continue;
        // Walks back to the start of the name before the dot. An alias counts too: "SELECT a.ID
        // FROM q.Step a" gives id and step, and the extra name can only make the mark fail sooner.
        std::size_t start = i;
        while (start > 0 && identifierChar(statement[start - 1])) --start;
        if (std::isdigit(static_cast<unsigned char>(statement[start])) != 0) continue;  // a number
        std::size_t end = i + 1;
        while (end < statement.size() && (identifierChar(statement[end]) || statement[end] == '"')) ++end;
        if (end > i + 1) names.push_back(tableOf(statement.substr(start, end - start)));
    }
    if (names.empty()) return std::nullopt;
    const std::lock_guard lock(g_writesMutex);
    for (std::string& name : names) {
        bool seen = false;
        for (const auto& t : m.tables) seen = seen || t.first == name;
        if (!seen) m.tables.emplace_back(name, writesOf(name));
    }
    return m;
}

bool DispatchReads::holds(const Mark& m) {
    if (m.all != g_untoldWrites.load()) return false;
    const ZQOdbcConnect& control = qmd::controlConnection();
    if (m.rollbacks != control.rollbacks() || m.session != control.session()) return false;
    const std::lock_guard lock(g_writesMutex);
    for (const auto& [table, writes] : m.tables)
        if (writesOf(table) != writes) return false;
    return true;
}

std::optional<DispatchReads::Rows> DispatchReads::find(const std::string& key) {
    const std::lock_guard lock(mutex_);
    if (ended_) return std::nullopt;
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    if (!holds(found->second.mark)) {
        // The counters do not go back, so a mark that failed once cannot hold again and its rows
        // can go.
        entries_.erase(found);
        return std::nullopt;
    }
    ++answered_;
    return found->second.rows;
}

void DispatchReads::keep(const std::string& key, Mark mark, Rows rows) {
    const std::lock_guard lock(mutex_);
    // If step had 4 writes at the mark and has 5 now, the rows may predate the fifth and are
    // dropped.
    if (ended_ || !holds(mark)) return;
    // A new key gets an empty entry here, which the first test below always lets the rows replace.
    Entry& entry = entries_[key];
    // What no longer holds, or knows fewer rows, gives way.
    const bool better = entry.rows.rows.empty() || !holds(entry.mark) || rows.complete ||
                        rows.rows.size() > entry.rows.rows.size();
    if (better) entry = Entry{std::move(mark), std::move(rows)};
}

void DispatchReads::noteLinked(const std::vector<std::string>& ids, bool evict) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    for (const std::string& id : ids) {
        if (std::find(linked_.begin(), linked_.end(), id) != linked_.end()) continue;
        // With 32 ids held and evict false, the first unknown id ends the call; with evict true it
        // pushes out the oldest. An id already held keeps its place.
        if (linked_.size() == kLinked && !evict) return;
        if (linked_.size() == kLinked) linked_.erase(linked_.begin());
        linked_.push_back(id);
    }
}

bool DispatchReads::takeNeighbourRead() {
    const std::lock_guard lock(mutex_);
    // Test and set happen under one lock, so two threads cannot both get true.
    if (ended_ || neighboursTaken_) return false;
    neighboursTaken_ = true;
    return true;
}

std::vector<std::string> DispatchReads::linked() const {
    const std::lock_guard lock(mutex_);
    return linked_;
}

bool DispatchReads::holdsKey(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    // Being const, this leaves a stale entry in place; find removes it.
    return !ended_ && found != entries_.end() && holds(found->second.mark);
}

std::uint64_t DispatchReads::answered() const {
    const std::lock_guard lock(mutex_);
    return answered_;
}
