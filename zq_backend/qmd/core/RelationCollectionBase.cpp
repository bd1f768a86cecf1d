/*
 * Keeps an owner's links of one relation in memory as a list of elements and in step with the rows
 * of RELATIONSHIP. Reads go through load, which takes the related ids from an earlier load that
 * still holds, from rows kept for the dispatch, or from a statement of its own, and merges them
 * into the list. Writes go through changeRows, which raises a process-wide counter so that earlier
 * kept loads no longer count as current. add and destroy carry a change over to the mirrored
 * collection in the other object. The order differs between the database variants: addDB changes
 * memory first and then the rows, destroyDB the rows first and then memory.
 */
#include "RelationCollectionBase.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "DispatchReads.h"
#include "controlsql.h"
#include "objectlifetime.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "relationnames.h"

namespace {

constexpr SQLULEN kRelationNameLength = 20;  // CHAR(20)
// The direction picks the cursor of readRelated: 4 for a reverse collection, 3 otherwise.
// relatedFromOwner uses 3 for both directions. Each drops its cursor before it returns, so the
// number is free for the next read.
constexpr int kSourceSideCursor = 3;
constexpr int kTargetSideCursor = 4;

ZQRC unsetTarget(const char* method, const FailureTokens& tokens = {}) {
    return qmd::failure(qmd::kUnsetTarget, qmd::kRelationsModule, method, tokens);
}

// " WHERE relation_name = ? AND column = ?"
ZQSTRING relationAnd(const char* column) {
    // The column name goes into the text as it is, so it has to be one of the fixed names from
    // ownColumn or relatedColumn. The relation name is marker 1 and the id marker 2, the order in
    // which readRelated and changeRows bind them.
    return ZQSTRING(" WHERE relation_name = ? AND ") + column + " = ?";
}

// Link rows written by this process; scopes opened, each one's number its own.
std::atomic<std::uint64_t> g_rowWrites{0};
std::atomic<std::uint64_t> g_scopes{0};
// The number of the scope open on this thread; 0 when none is.
thread_local std::uint64_t t_scope = 0;

}  // namespace

RelationCollectionBase::KeptReads::KeptReads() : outermost_(t_scope == 0) {
    // fetch_add returns the old count, so the first scope gets number 1 and 0 stays free to mean
    // "none", in t_scope as in keptScope_. An inner scope leaves the number alone, so loads kept
    // by the outer one still hold inside it.
    if (outermost_) t_scope = g_scopes.fetch_add(1, std::memory_order_relaxed) + 1;
}

RelationCollectionBase::KeptReads::~KeptReads() {
    // An inner scope must not clear the number, or the outer one would stop keeping halfway.
    // Numbers are not handed out again, so a mark from an ended scope cannot match a later one.
    if (outermost_) t_scope = 0;
}

void RelationCollectionBase::noteRowsChanged() { g_rowWrites.fetch_add(1, std::memory_order_relaxed); }

// One failed condition is enough to make load read again. With a mark made at 12 row writes, a
// single changeRows by any collection of the process makes the count 13 and the mark is void.
// Rollbacks count too, because they can take back rows that the load had seen.
bool RelationCollectionBase::kept() const {
    return t_scope != 0 && keptScope_ == t_scope && state_ == Loaded &&
           keptWrites_ == g_rowWrites.load(std::memory_order_relaxed) &&
           keptRollbacks_ == qmd::controlConnection().rollbacks();
}

void RelationCollectionBase::keep() {
    keptScope_ = t_scope;
    keptWrites_ = g_rowWrites.load(std::memory_order_relaxed);
    keptRollbacks_ = qmd::controlConnection().rollbacks();
}

RelationCollectionBase::RelationCollectionBase(DIRBase* s, const ZQSTRING& name, int reverse,
                                               DIRBase::objectType tType, int uFlag)
    : RelationCollectionBase(s, qmd::relationName(name.toAscii()), reverse, tType, uFlag) {}

RelationCollectionBase::RelationCollectionBase(DIRBase* s, const char* name, int reverse,
                                               DIRBase::objectType tType, int uFlag)
    : RelationCollectionBase(s, qmd::relationName(name ? name : ""), reverse, tType, uFlag) {}

// Only the address of keptName is stored, so that string must outlive the collection. The owner is
// used at once to register the collection and therefore cannot be null.
RelationCollectionBase::RelationCollectionBase(DIRBase* s, const std::string& keptName,
                                               int reverse, DIRBase::objectType tType, int uFlag)
    : uFlag_(uFlag), reverse_(reverse), tType_(tType), name_(&keptName), owner_(s) {
    owner_->addCollection(this);
}

RelationCollectionBase::~RelationCollectionBase() {
    objectEnds(this);
    // Out of the owner's registry first: the related objects destroyed below
    // look for their symmetric collections in the owner.
    owner_->removeCollection(this);
    // The list is moved to a local first, so that a related object whose destruction leads back to
    // this collection finds it empty instead of half destroyed.
    std::vector<std::unique_ptr<RelationElement>> doomed = std::move(elements_);
    elements_.clear();
    for (std::unique_ptr<RelationElement>& e : doomed) {
        e->setSymmetricNull();
        e.reset();
    }
}

// A collection with reverse 0 looks for the one with reverse 1 and the other way round. The result
// can be null, and the callers test for it before they touch the other side.
RelationCollectionBase* RelationCollectionBase::symmetricIn(DIRBase* other) const {
    if (!other) return nullptr;
    return other->getCollection(getRelationName(), reverse_ ? 0 : 1);
}

RelationElement* RelationCollectionBase::getElement(const DIRId& id) {
    for (const std::unique_ptr<RelationElement>& e : elements_)
        if (e->id_ == id) return e.get();
    return nullptr;
}

// The index must be valid, and the elements after it move down by one. That is why load erases
// from the back and destroyLocal stops after one erase.
void RelationCollectionBase::eraseElement(std::size_t index) {
    std::unique_ptr<RelationElement> element = std::move(elements_[index]);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(index));
    element.reset();  // destroys the object it owns, once the list no longer holds it
}

// The ids are first collected in a local list, and the elements are touched only once that list is
// whole. Every failure returns before the merge, so the old elements survive it.
ZQRC RelationCollectionBase::load() {
    QmdTrace trace("RelationCollectionBase::load");
    if (kept()) return ZQRC();
    // Done before anything can fail: after a failed read the old mark must not make the next load
    // look current.
    forget();
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    if (ZQRC rc = qmd::controlTable(c, "RELATIONSHIP", table); rc != 0)
        return rc.AddComment("RelationCollectionBase::load");
    // In the order of the index on the owner's side, which the owner's whole
    // read below gives too.
    const ZQSTRING sql = "SELECT " + ZQSTRING(relatedColumn()) + " FROM " + table + relationAnd(ownColumn()) +
                         " ORDER BY " + relatedColumn() + c.dialect().readOnlyClause();
    const DIRId ownerId = owner_->getDIRId();
    std::vector<DIRId> related;
    // Another thread of the same dispatch may have read these rows already,
    // or this owner's links of every relation.
    const std::shared_ptr<DispatchReads> reads = DispatchReads::current();
    std::string key;
    std::optional<DispatchReads::Rows> found;
    bool fromOwner = false;
    if (reads) {
        // The column stands for the direction. The zero bytes keep the parts apart: without them,
        // name "AB" with id "C" and name "A" with id "BC" would share a key.
        key = std::string("links") + '\0' + relatedColumn() + '\0' + *name_ + '\0' + ownerId.getValue();
        found = reads->find(key);
        if (!found)
            if (ZQRC rc = relatedFromOwner(*reads, table, ownerId, *name_, reverse_, related, fromOwner); rc != 0)
                return rc;
    }
    if (fromOwner) {
        // answered from the owner's links
    } else if (found) {
        for (const std::string& row : found->rows) related.emplace_back().setValue(row.c_str());
    } else {
        std::optional<DispatchReads::Mark> mark;
        // The mark is taken before the statement runs and goes to keep together with the rows.
        // Without a mark the ids still serve this load but are not kept.
        if (reads) mark = DispatchReads::mark(sql.toAscii().c_str());
        if (ZQRC rc = readRelated(sql, ownerId, related); rc != 0) return rc;
        if (mark) {
            DispatchReads::Rows rows{.rows = {}, .complete = true};
            for (const DIRId& id : related) rows.rows.emplace_back(id.getValue());
            reads->keep(key, std::move(*mark), std::move(rows));
        }
    }
    if (reads && !related.empty()) {
        // Their reads by id come next: one of them may fetch the others' rows.
        std::vector<std::string> ids;
        for (const DIRId& id : related) ids.emplace_back(id.getValue());
        reads->noteLinked(ids);
    }
    // Merge by marking. With elements A, B, C and read ids B, D, all flags start at 0, B gets 1, D
    // is appended with 1, and the pass below removes C and then A. Known elements keep their place
    // and their loaded object, so the list need not follow the order of the read. An id read twice
    // finds the element its first occurrence made.
    for (const std::unique_ptr<RelationElement>& e : elements_) e->seenFlag_ = 0;
    for (const DIRId& id : related) {
        if (RelationElement* known = getElement(id)) {
            known->seenFlag_ = 1;
        } else {
            elements_.push_back(std::make_unique<RelationElement>(id, this));
            elements_.back()->seenFlag_ = 1;
        }
    }
    // From the back, so that an erase moves only elements already checked. The test comes before
    // the decrement takes effect, which makes an empty list end at once although the index is
    // unsigned.
    for (std::size_t i = elements_.size(); i-- > 0;)
        if (!elements_[i]->seenFlag_) eraseElement(i);  // its row is gone
    state_ = Loaded;
    if (t_scope != 0) keep();
    return ZQRC();
}

// Ids fetched before a failure stay in related, so the caller may use the list only when the
// result is 0.
ZQRC RelationCollectionBase::readRelated(const ZQSTRING& sql, const DIRId& ownerId, std::vector<DIRId>& related) {
    ZQOdbcConnect& c = qmd::controlConnection();
    const int number = reverse_ ? kTargetSideCursor : kSourceSideCursor;
    ZQRC rc;
    ZQOdbcCursor* cursor = c.getCursor(number, rc);
    if (!cursor) return rc.AddComment("RelationCollectionBase::load");
    char id[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    rc = cursor->prepare(sql);
    if (rc == 0) rc = qmd::bindChars(*cursor, 1, name_->c_str(), kRelationNameLength);
    if (rc == 0) rc = qmd::bindChars(*cursor, 2, ownerId.getValue(), DIRId::kLength);
    if (rc == 0) rc = cursor->bindCol(1, SQL_C_CHAR, id, sizeof id, &indicator);
    while (rc == 0 && cursor->fetch(rc) == 1) related.emplace_back().setValue(id);
    // The cursor is dropped whatever happened above. If the drop fails too, its failure is the one
    // reported.
    if (ZQRC dropped = c.dropCursor(number); dropped != 0)
        return dropped.AddComment("RelationCollectionBase::load");
    if (rc != 0) return rc.AddComment("RelationCollectionBase::load");
    return ZQRC();
}

namespace {

// The links of one owner kept whole at most: an owner with more is read one
// relation at a time.
constexpr std::size_t kOwnerLinks = 128;

// A column's text as a comparison in SQL sees it: CHAR columns come padded
// with blanks from some back ends, and their comparison ignores the padding.
std::string_view unpadded(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The result is a view into the caller's characters and is valid only as long as they are. A
    // text of blanks only gives an empty view.
    return text;
}

// The fields of a kept owner row: relation name, source id, target id.
std::array<std::string_view, 3> ownerRowFields(const std::string& row) {
    // "R", "S1", "T1" joined by zero bytes come back as these three views. They point into row,
    // which has to outlive them. A row with fewer separators leaves the remaining fields empty.
    std::array<std::string_view, 3> fields;
    std::string_view rest = row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t end = rest.find('\0');
        fields[i] = rest.substr(0, end);
        // The last field has no separator after it, so end is npos there. Adding 1 to npos would
        // wrap to 0 and remove nothing, hence the separate case.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return fields;
}

// A kept owner row: relation name (unpadded), source id, target id.
std::string ownerRow(const char* name, const char* source, const char* target) {
    // Only the name loses its padding here. The ids stay as fetched, so whoever compares them
    // calls unpadded on them first.
    return std::string(unpadded(name)) + '\0' + source + '\0' + target;
}

// The objects an owner read first in a dispatch links to are read next (its
// tables, its maps, its site): their links of every relation come in one
// statement, each object's only when it has at most kOwnerLinks rows, and
// are kept as their own owner reads would keep them. An object that
// brought no row is left to its own read: it has at least its row with the
// owner, so it had too many (or its rows went meanwhile). A failure keeps
// nothing; the objects' own reads meet it.
constexpr std::size_t kNeighboursAtOnce = 16;

void keepNeighbourLinks(DispatchReads& reads, const ZQSTRING& table, std::string_view owner,
                        const std::vector<std::string>& others) {
    // Collects the objects worth asking for, in the order given: no empty id, not the owner whose
    // links were just read, no id twice, and none whose links are kept already. Past the limit the
    // rest is left to their own reads.
    std::vector<std::string> ids;
    for (const std::string& other : others) {
        const std::string id(unpadded(other));
        if (ids.size() == kNeighboursAtOnce) break;
        if (id.empty() || id == owner || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        if (!reads.holdsKey(std::string("owner links") + '\0' + id)) ids.push_back(id);
    }
    if (ids.empty()) return;
    ZQOdbcConnect& c = qmd::controlConnection();
    // One branch per object, numbered; ordered as an owner read is.
    const std::string links = table.toAscii();
    const std::string limit = std::to_string(kOwnerLinks);
    std::string sql;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) sql += " UNION ALL ";
        // The branch number comes back as column n and tells which object a row belongs to. A row
        // that links two of the objects is returned once for each, under different numbers.
        sql += "SELECT " + std::to_string(i) + " AS n, relation_name, source_rztid, target_rztid FROM " + links +
               " WHERE (source_rztid = ? OR target_rztid = ?) AND (SELECT COUNT(*) FROM " + links +
               " WHERE source_rztid = ? OR target_rztid = ?) <= " + limit;
    }
    sql += " ORDER BY 1, 2, 3, 4";
    sql += c.dialect().readOnlyClause().toAscii();
    std::optional<DispatchReads::Mark> mark = DispatchReads::mark(sql);
    if (!mark) return;
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(ZQSTRING(sql.c_str()));
    // Each branch has four markers, two for its rows and two for its count, all taking the same
    // id. With two objects there are eight: indexes 0 to 3 divide to 0 and bind the first id, 4 to
    // 7 divide to 1 and bind the second.
    for (std::size_t i = 0; rc == 0 && i < 4 * ids.size(); ++i)
        rc = qmd::bindChars(statement, static_cast<unsigned>(i + 1), ids[i / 4].c_str(), DIRId::kLength);
    SQLINTEGER number = 0;
    char name[4 * kRelationNameLength + 1] = {};
    char source[DIRId::kLength + 1] = {};
    char target[DIRId::kLength + 1] = {};
    SQLLEN indicators[4] = {};
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SLONG, &number, 0, &indicators[0]);
    if (rc == 0) rc = statement.bindCol(2, SQL_C_CHAR, name, sizeof name, &indicators[1]);
    if (rc == 0) rc = statement.bindCol(3, SQL_C_CHAR, source, sizeof source, &indicators[2]);
    if (rc == 0) rc = statement.bindCol(4, SQL_C_CHAR, target, sizeof target, &indicators[3]);
    std::vector<DispatchReads::Rows> rows(ids.size());
    while (rc == 0 && statement.fetch(rc) == 1) {
        // Nothing has been kept up to here, because the keeps start after the fetch loop, so
        // giving up leaves no partial result.
        if (number < 0 || static_cast<std::size_t>(number) >= ids.size()) return;  // not as asked
        rows[static_cast<std::size_t>(number)].rows.push_back(ownerRow(name, source, target));
    }
    if (rc != 0) return;
    std::vector<std::string> farther;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The size is tested here as well as in the statement, so rows kept as complete respect
        // the limit whatever came back.
        if (rows[i].rows.empty() || rows[i].rows.size() > kOwnerLinks) continue;
        for (const std::string& row : rows[i].rows) {
            const auto [rowName, rowSource, rowTarget] = ownerRowFields(row);
            // Takes the far end of the link: the target when this object is the source, otherwise
            // the source.
            farther.emplace_back(unpadded(rowSource) == ids[i] ? rowTarget : rowSource);
        }
        // relatedFromOwner answers only from rows marked complete, so the flag has to be set
        // before they are handed over. The mark is passed without a move because the next object
        // needs it again.
        rows[i].complete = true;
        reads.keep(std::string("owner links") + '\0' + ids[i], *mark, std::move(rows[i]));
    }
    reads.noteLinked(farther, false);
}

}  // namespace

// Success with answered false means "ask with your own statement", not "no links". The rows found
// or read cover both directions and every relation of the owner; the loop at the end picks out the
// ones asked for.
ZQRC RelationCollectionBase::relatedFromOwner(DispatchReads& reads, const ZQSTRING& table, const DIRId& ownerId,
                                              std::string_view relation, int reverse, std::vector<DIRId>& related,
                                              bool& answered, bool mayRead) {
    answered = false;
    const std::string key = std::string("owner links") + '\0' + ownerId.getValue();
    std::optional<DispatchReads::Rows> rows = reads.find(key);
    if (!rows && !mayRead) return ZQRC();
    if (!rows) {
        ZQOdbcConnect& c = qmd::controlConnection();
        // Ordered so that the rows of one relation and side come in the order
        // of that side's own read (its index's order).
        const ZQSTRING sql = "SELECT relation_name, source_rztid, target_rztid FROM " + table +
                             " WHERE source_rztid = ? OR target_rztid = ?"
                             " ORDER BY relation_name, source_rztid, target_rztid" +
                             c.dialect().readOnlyClause();
        // Without a mark the rows could not be kept, and reading every relation for the sake of
        // one would not pay. The caller then reads its relation alone.
        std::optional<DispatchReads::Mark> mark = DispatchReads::mark(sql.toAscii().c_str());
        if (!mark) return ZQRC();
        ZQRC rc;
        ZQOdbcCursor* cursor = c.getCursor(kSourceSideCursor, rc);
        if (!cursor) return rc.AddComment("RelationCollectionBase::load");
        // 81 bytes: 20 characters of up to four bytes each in UTF-8, plus the terminating zero.
        char name[4 * kRelationNameLength + 1] = {};
        char source[DIRId::kLength + 1] = {};
        char target[DIRId::kLength + 1] = {};
        SQLLEN indicators[3] = {};
        rows.emplace();
        rc = cursor->prepare(sql);
        if (rc == 0) rc = qmd::bindChars(*cursor, 1, ownerId.getValue(), DIRId::kLength);
        if (rc == 0) rc = qmd::bindChars(*cursor, 2, ownerId.getValue(), DIRId::kLength);
        if (rc == 0) rc = cursor->bindCol(1, SQL_C_CHAR, name, sizeof name, &indicators[0]);
        if (rc == 0) rc = cursor->bindCol(2, SQL_C_CHAR, source, sizeof source, &indicators[1]);
        if (rc == 0) rc = cursor->bindCol(3, SQL_C_CHAR, target, sizeof target, &indicators[2]);
        rows->complete = true;
        while (rc == 0 && cursor->fetch(rc) == 1) {
            // The test comes before the append, so 128 rows are still kept whole and the 129th
            // turns the result into an empty, incomplete one.
            if (rows->rows.size() == kOwnerLinks) {
                rows->complete = false;  // too many: not kept whole
                rows->rows.clear();
                break;
            }
            rows->rows.push_back(ownerRow(name, source, target));
        }
        if (ZQRC dropped = c.dropCursor(kSourceSideCursor); dropped != 0)
            return dropped.AddComment("RelationCollectionBase::load");
        if (rc != 0) return rc.AddComment("RelationCollectionBase::load");
        // An incomplete result is kept as well. The next load of this owner then finds it and goes
        // straight to its own statement instead of fetching up to the limit again.
        reads.keep(key, std::move(*mark), *rows);
        // The objects at the other end of every row: reads by id of some follow.
        std::vector<std::string> others;
        const std::string_view owner = unpadded(ownerId.getValue());
        for (const std::string& row : rows->rows) {
            const auto [rowName, source, target] = ownerRowFields(row);
            others.emplace_back(unpadded(source) == owner ? target : source);
        }
        reads.noteLinked(others);
        if (rows->complete && reads.takeNeighbourRead()) keepNeighbourLinks(reads, table, owner, others);
    }
    if (!rows->complete) return ZQRC();
    const std::string_view name = unpadded(relation);
    const std::string_view owner = unpadded(ownerId.getValue());
    for (const std::string& row : rows->rows) {
        const auto [rowName, source, target] = ownerRowFields(row);
        // With owner A1 and reverse 0, a row with source A1 and target B1 gives B1, while one with
        // source C1 and target A1 is passed over. With reverse 1 it is the other way round and C1
        // is the result. A row linking A1 to itself counts in both directions.
        if (rowName != name || unpadded(reverse ? target : source) != owner) continue;
        related.emplace_back().setValue(std::string(reverse ? source : target).c_str());
    }
    // Set even when no row matched: the owner's rows are complete, so an empty list proves that it
    // has no such link. knownUnlinked rests on this.
    answered = true;
    return ZQRC();
}

bool RelationCollectionBase::knownUnlinked(const DIRId& owner, const char* relation, int reverse) {
    std::vector<DIRId> related;
    // True needs both an answer and an empty list. False therefore covers "linked" and "cannot be
    // told" alike, and must not be read as proof of a link.
    return keptRelated(owner, relation, reverse, true, related) && related.empty();
}

bool RelationCollectionBase::keptRelated(const DIRId& owner, const char* relation, int reverse, bool mayRead,
                                         std::vector<DIRId>& related) {
    // relatedFromOwner appends ids only on the path that answers, so after this clear the list is
    // empty whenever the method returns false.
    related.clear();
    const std::shared_ptr<DispatchReads> reads = DispatchReads::current();
    if (!reads || owner.isUnset() || !relation) return false;
    ZQSTRING table;
    if (qmd::controlTable(qmd::controlConnection(), "RELATIONSHIP", table) != 0) return false;
    bool answered = false;
    // A failure is the caller's own statement's to meet.
    if (relatedFromOwner(*reads, table, owner, relation, reverse, related, answered, mayRead) != 0) return false;
    return answered;
}

void RelationCollectionBase::unload() {
    forget();
    for (const std::unique_ptr<RelationElement>& e : elements_) e->releaseTarget();
    elements_.clear();
    state_ = Unloaded;
}

// After a failed load the old elements are still there and are counted, so the number means
// something only when rc is 0. The same goes for the answer of containsId.
int RelationCollectionBase::entries(ZQRC& rc) {
    rc = load();
    rc.AddComment("RelationCollectionBase::entries");
    return static_cast<int>(elements_.size());
}

int RelationCollectionBase::containsId(const DIRId& id, ZQRC& rc) {
    rc = load();
    return getElement(id) ? 1 : 0;
}

RelationElement* RelationCollectionBase::getFirstElement(ZQRC& rc) {
    rc = load();
    if (rc != 0) {
        rc.AddComment("from RelationCollectionBase::GetFirstElement");
        return nullptr;
    }
    // getNextElement steps before it looks, so starting at -1 makes it return index 0.
    position_ = -1;
    return getNextElement(rc);
}

// The position is a plain index and nothing is loaded here. Elements must not be removed between
// two steps: if index 0 goes while the position is 1, the element from index 2 moves to 1 and the
// next step passes over it.
RelationElement* RelationCollectionBase::getNextElement(ZQRC& rc) {
    rc = ZQRC();
    ++position_;
    if (position_ < 0 || static_cast<std::size_t>(position_) >= elements_.size()) return nullptr;
    return elements_[static_cast<std::size_t>(position_)].get();
}

DIRBase* RelationCollectionBase::getFirstBase(ZQRC& rc) {
    RelationElement* e = getFirstElement(rc);
    DIRBase* object = e && rc == 0 ? e->getValue(rc) : nullptr;
    if (rc != 0) rc.AddComment("RelationCollectionBase::GetFirstBase");
    return rc == 0 ? object : nullptr;
}

DIRBase* RelationCollectionBase::getNextBase(ZQRC& rc) {
    RelationElement* e = getNextElement(rc);
    DIRBase* object = e ? e->getValue(rc) : nullptr;
    if (rc != 0) rc.AddComment("RelationCollectionBase::GetNextBase");
    return rc == 0 ? object : nullptr;
}

// No target is a target without an id (3103); there is nothing to destroy
// of one.
ZQRC RelationCollectionBase::addLocal(DIRBase* target, int) {
    forget();
    const DIRId targetId = target ? target->getDIRId() : DIRId();
    if (targetId.isUnset()) {
        return unsetTarget("RelationCollectionBase::addLocal", {getRelationName()});
    }
    if (uFlag_) {
        // An object that the collection holds already keeps its element:
        // dropping that element first would destroy what is being linked.
        const auto held = std::find_if(elements_.begin(), elements_.end(),
                                       [&](const auto& e) { return e->target_ == target; });
        // Taken out of the list before unload, which then drops only the other elements.
        std::unique_ptr<RelationElement> kept;
        if (held != elements_.end()) {
            kept = std::move(*held);
            elements_.erase(held);
        }
        unload();
        // Has to follow unload, which sets the state back to Unloaded.
        state_ = Changed;
        if (kept) {
            elements_.push_back(std::move(kept));
            return ZQRC();
        }
    } else if (getElement(targetId)) {
        return qmd::failure(qmd::kDuplicateTarget, qmd::kRelationsModule,
                            "RelationCollectionBase::addLocal", {getRelationName()});
    }
    // An element still pointing at this object stood for another id of it.
    for (const std::unique_ptr<RelationElement>& e : elements_)
        if (e->target_ == target) e->target_ = nullptr;
    elements_.push_back(std::make_unique<RelationElement>(target, this));
    return ZQRC();
}

ZQRC RelationCollectionBase::add(DIRBase* target, int relationOwnedFlag) {
    ZQRC rc = addLocal(target, relationOwnedFlag);
    if (RelationCollectionBase* symmetric = symmetricIn(target)) {
        // Three cases on the other side. An element without an object just gets the pointer to the
        // owner, even when addLocal above failed. One that already points to the owner needs
        // nothing. If there is none, or it holds another object under the owner's id, addLocal
        // decides: a single-target side replaces its element, any other reports a duplicate.
        RelationElement* back = symmetric->getElement(owner_->getDIRId());
        if (back && !back->target_) {
            back->target_ = owner_;
        } else if ((!back || back->target_ != owner_) && rc == 0) {
            rc = symmetric->addLocal(owner_, 0);
            if (rc == 0) symmetric->state_ = Changed;
        }
    }
    if (rc != 0) rc.AddComment("RelationCollectionBase::add");
    return rc;
}

ZQRC RelationCollectionBase::changeRows(const char* head, const ZQSTRING& tail,
                                        std::initializer_list<const char*> ids,
                                        bool ignoreNoData, Step& failed) {
    ZQOdbcConnect& c = qmd::controlConnection();
    qmd::Statement statement(c);
    ZQSTRING table;
    // Set ahead of each step, so on a failure it names the step that failed. destroyDB and
    // destroyDBAll use it to decide whether to add their comment.
    failed = Step::Prepare;
    ZQRC rc = qmd::controlTable(c, "RELATIONSHIP", table);
    if (rc == 0) rc = statement.prepare(head + table + tail);
    if (rc != 0) return rc;
    failed = Step::Bind;
    rc = qmd::bindChars(statement, 1, name_->c_str(), kRelationNameLength);
    // The ids are bound from marker 2 on in the order of the list, which must match the order of
    // the markers in tail. After the first failed bind the rest are skipped.
    unsigned number = 2;
    for (const char* id : ids)
        if (rc == 0) rc = qmd::bindChars(statement, number++, id, DIRId::kLength);
    if (rc != 0) return rc;
    failed = Step::Execute;
    noteRowsChanged();  // also when it fails: the statement may have changed rows before
    rc = ignoreNoData ? statement.executeIgnoreNDF() : statement.execute();
    if (rc == 0) failed = Step::None;
    return rc;
}

ZQRC RelationCollectionBase::addDB(DIRBase* target, int relationOwnedFlag) {
    QmdTrace trace("RelationCollectionBase::addDB");
    const DIRId targetId = target ? target->getDIRId() : DIRId();
    if (targetId.isUnset()) {
        ZQRC rc = unsetTarget("RelationCollectionBase::addDB");
        rc.SetSystemMessage("Invalid DIRId for Target - XXXXXXXXXX");
        return rc;
    }
    // Loading first lets add see links that so far exist only in the table, so a duplicate is
    // reported before any row is written.
    ZQRC rc = load();
    if (rc != 0) return rc.AddComment("RelationCollectionBase::addDB");
    rc = add(target, relationOwnedFlag);
    if (rc != 0) return rc;
    const DIRId ownerId = owner_->getDIRId();
    RelationCollectionBase* symmetric = symmetricIn(target);
    // For owner A1, target B1 and reverse 0, a single-target collection first deletes the rows
    // with source A1; otherwise, if the other side is single-target, those with target B1 go. The
    // insert then writes source A1 and target B1. The deletes ignore "no data", since a first link
    // has no old row to remove.
    Step step = Step::None;
    // A single-target side keeps one row: the old one goes first.
    if (uFlag_)
        rc = changeRows("DELETE FROM ", relationAnd(ownColumn()), {ownerId.getValue()}, true, step);
    else if (symmetric && symmetric->isSingleTarget())
        rc = changeRows("DELETE FROM ", relationAnd(relatedColumn()), {targetId.getValue()}, true,
                        step);
    if (rc != 0) return rc;
    // The owner's id always lands in the column of the owner's side.
    return changeRows("INSERT INTO ",
                      " (relation_name, " + ZQSTRING(ownColumn()) + ", " + relatedColumn() +
                          ") VALUES( ?, ?, ?)",
                      {ownerId.getValue(), targetId.getValue()}, false, step);
}

ZQRC RelationCollectionBase::destroyLocal(DIRBase* target) {
    if (!target) return ZQRC();
    forget();
    // Read before the erase, which destroys the target when its element owns it. The match is by
    // id, and finding no element counts as success.
    const DIRId targetId = target->getDIRId();
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i]->id_ == targetId) {
            eraseElement(i);
            break;
        }
    return ZQRC();
}

ZQRC RelationCollectionBase::destroy(DIRBase* target) {
    if (!target) return ZQRC();
    RelationElement* e = getElement(target->getDIRId());
    // The element loaded this very object: it goes with the element.
    const bool goesWithElement = e && e->ownedFlag_ && e->target_ == target;
    ZQRC rc = destroyLocal(target);
    if (rc != 0) return rc.AddComment("RelationCollectionBase::destroy - local");
    if (goesWithElement) return ZQRC();
    RelationCollectionBase* symmetric = symmetricIn(target);
    if (!symmetric) return ZQRC();
    // A mirrored collection that was never loaded reads its links first, unless it is
    // single-target; only then is the owner's element looked for and removed.
    if (symmetric->state_ == Unloaded && !symmetric->uFlag_) rc = symmetric->load();
    if (rc == 0) rc = symmetric->destroyLocal(owner_);
    if (rc != 0) rc.AddComment("RelationCollectionBase::destroy - symmetric");
    return rc;
}

ZQRC RelationCollectionBase::destroyDB(DIRBase* target) {
    QmdTrace trace("RelationCollectionBase::destroyDB");
    if (!target) return ZQRC();
    // Both ids are fetched up front and both go into the condition, so only the rows of this one
    // link are deleted. If the delete fails, the elements stay as they are.
    const DIRId ownerId = owner_->getDIRId(), targetId = target->getDIRId();
    Step step = Step::None;
    ZQRC rc = changeRows("DELETE FROM ",
                         relationAnd(ownColumn()) + " AND " + relatedColumn() + " = ?",
                         {ownerId.getValue(), targetId.getValue()}, true, step);
    if (rc != 0 && step == Step::Bind) return rc;
    if (rc == 0) rc = destroy(target);
    if (rc != 0) rc.AddComment("RelationCollectionBase::DestroyDB");
    return rc;
}

ZQRC RelationCollectionBase::handOverDB(DIRBase* target, RelationCollectionBase& to, const char* unlinkComment) {
    RelationElement* held = getElement(target->getDIRId());
    const bool owned = held && held->ownedFlag_ && held->target_ == target;
    // With the flag cleared, destroy no longer treats the object as going with its element. The
    // object survives, its mirrored collection is brought up to date, and the pointer is still
    // good for addDB below. The target must not be null here.
    if (owned) held->ownedFlag_ = 0;  // the unlink must not destroy it
    ZQRC rc = destroyDB(target);
    if (rc != 0)
        rc.AddComment(unlinkComment);
    else
        rc = to.addDB(target, 0);
    // An object this collection did not own has no ownership to pass on or take back, so the
    // result is returned as it stands.
    if (!owned) return rc;
    if (rc == 0) {
        to.adopt(target);
        return rc;
    }
    // Not moved: a link the other collection made in memory goes, and the
    // object is this collection's again.
    if (RelationElement* linked = to.getElement(target->getDIRId()); linked && linked->target_ == target)
        (void)to.destroyLocal(target);
    // Covers both failures. If the unlink failed at its delete, the element is still here and gets
    // its flag back. If addDB failed, the element is gone and adopt makes a new one.
    adopt(target);
    return rc;
}

void RelationCollectionBase::adopt(DIRBase* target) {
    forget();
    // An element that already has the id is reused, so adopting never adds a second one for the
    // same id. The state is left alone; only the mark of a kept load is dropped.
    RelationElement* e = getElement(target->getDIRId());
    if (!e) {
        elements_.push_back(std::make_unique<RelationElement>(target, this));
        e = elements_.back().get();
    }
    e->target_ = target;
    e->ownedFlag_ = 1;
}

ZQRC RelationCollectionBase::destroyDBAll(DIRId& id) {
    QmdTrace trace("RelationCollectionBase::destroyDBAll");
    Step step = Step::None;
    // Works on the id passed in, not on the owner's. Rows that have the id on the opposite side
    // stay. The write counter still rises, so kept loads read again.
    ZQRC rc = changeRows("DELETE FROM ", relationAnd(ownColumn()), {id.getValue()}, true, step);
    if (rc != 0 && step == Step::Prepare)
        rc.AddComment("RelationCollectionBase::destroyDBAll");
    return rc;
}

void RelationCollectionBase::dump() { QmdTrace trace("RelationCollectionBase::dump"); }
