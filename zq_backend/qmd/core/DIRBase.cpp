#include "DIRBase.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "DispatchReads.h"
#include "RelationCollectionBase.h"
#include "RowStatements.h"
#include "ZQabsFactory.h"
#include "controlsql.h"
#include "ctypebytes.h"
#include "loggedonuser.h"
#include "objectlifetime.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "sqlerrors.h"
#include "textbinding.h"
#include "storedtext.h"

// Made when the library is loaded; unnamed, so private to the process.
ZQabsMutexSemaphore* DIRBase::semaphore =
    ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING());
std::atomic<unsigned> DIRBase::instCounter[DIRBase::kKinds] = {};

namespace {

// Attempts of an insert whose id turned out to be taken.
constexpr int kIdAttempts = 3;
constexpr SQLULEN kUpdatedByLength = 128;

// Whether a's local date and time (the form the database keeps) come after b's.
bool laterInLocalTime(const TimeStamp& a, const TimeStamp& b) {
    SQL_TIMESTAMP_STRUCT x{}, y{};
    a.toOdbc(x);
    b.toOdbc(y);
    return std::tie(x.year, x.month, x.day, x.hour, x.minute, x.second) >
           std::tie(y.year, y.month, y.day, y.hour, y.minute, y.second);
}

// The stamp of an update: now, or the first second after old when the clock
// has not passed it yet (an update within the second of the last one, a
// clock set back, an hour of local time repeated).
TimeStamp stampAfter(const TimeStamp& old) {
    TimeStamp next;
    if (laterInLocalTime(next, old)) return next;
    next = old;
    for (int i = 0; i < 2 * 3600 && !laterInLocalTime(next, old); ++i)
        next.set_Stamp(next.get_Stamp() + 1);
    return next;
}

ZQRC bindStamp(ZQOdbcCursor& s, unsigned number, SQL_TIMESTAMP_STRUCT& stamp) {
    return s.bindParameter(number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19,
                           0, &stamp, 0, nullptr);
}

ZQRC bindElements(ZQOdbcCursor& s, unsigned first, const std::vector<DIRInsertElem>& elements) {
    for (const DIRInsertElem& e : elements) {
        ZQRC rc = s.bindParameter(first++, e.fParamType, e.fCType, e.fSqlType, e.cbColDef,
                                  e.ibScale, e.rgbValue, e.cbValueMax, e.pcbValue);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// What insert and update both write, in this order: the last updater, the
// new stamp, the name, the short description and the class's own columns.
// Lives until the statement has run.
class WrittenValues {
public:
    WrittenValues(const ZQSTRING& updatedBy, const TimeStamp& stamp, const ZQSTRING& name,
                  const ZQSTRING& shortDescription)
        : updatedBy_(updatedBy), name_(name), shortDescription_(shortDescription) {
        stamp.toOdbc(stamp_);
    }
    // Binds them as parameters first, first + 1, ...
    ZQRC bind(ZQOdbcCursor& s, unsigned first, const DIRInsert& insert) {
        if (ZQRC rc = updatedBy_.bind(s, first, SQL_CHAR, kUpdatedByLength); rc != 0) return rc;
        if (ZQRC rc = bindStamp(s, first + 1, stamp_); rc != 0) return rc;
        if (ZQRC rc = name_.bind(s, first + 2, SQL_VARCHAR, DIRBase::kNameBytes); rc != 0)
            return rc;
        if (ZQRC rc = shortDescription_.bind(s, first + 3, SQL_VARCHAR,
                                             DIRBase::kShortDescriptionBytes);
            rc != 0)
            return rc;
        return bindElements(s, first + 4, insert.elements);
    }

private:
    WideParameter updatedBy_, name_, shortDescription_;
    SQL_TIMESTAMP_STRUCT stamp_{};
};

// Whether the table holds a row of the id.
ZQRC idTaken(ZQOdbcConnect& c, const ZQSTRING& table, const char* idBuffer, bool& taken) {
    qmd::Statement check(c);
    SQLINTEGER zero = 0;
    SQLLEN indicator = 0;
    ZQRC rc = check.prepare("SELECT 0 FROM " + table + " WHERE rztid = ?" +
                            c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(check, 1, idBuffer, DIRId::kLength);
    if (rc == 0) rc = check.bindCol(1, SQL_C_SLONG, &zero, 0, &indicator);
    if (rc == 0) taken = check.fetch(rc) == 1;
    return rc;
}

// Moves the allocator past the table's highest id (its leading digits),
// which was stored without the allocator.
ZQRC skipStoredIds(ZQOdbcConnect& c, const ZQSTRING& table, const ZQSTRING& prefix) {
    qmd::Statement highest(c);
    char value[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    ZQRC rc = highest.prepare("SELECT max(rztid) FROM " + table + c.dialect().readOnlyClause());
    if (rc == 0) rc = highest.bindCol(1, SQL_C_CHAR, value, sizeof value, &indicator);
    if (rc != 0 || highest.fetch(rc) != 1 || indicator == SQL_NULL_DATA) return rc;
    unsigned long long number = 0;
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
    return advanceObjectIds(c, prefix, number + 1);
}

// Prepares (or reopens) the statement and runs it.
ZQRC prepareAndExecute(ZQOdbcCursor& statement, const ZQSTRING& sql) {
    if (ZQRC rc = statement.prepare(sql); rc != 0) return rc;
    return statement.execute();
}

// --- the dispatch keep's rows (DispatchReads) ------------------------------------------------

// The bytes a value of the C type takes: the buffer length for texts and
// binaries, the type's own size for the fixed types; 0 for a type this
// keep does not know (such a select is not kept).
std::size_t valueBytes(int cType, SQLLEN bufferLength) {
    const std::size_t fixed = cTypeBytes(static_cast<SQLSMALLINT>(cType));
    if (fixed == kUnsizedCType) return 0;
    if (fixed > 0) return fixed;
    return bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
}

void appendBytes(std::string& out, const void* data, std::size_t n) {
    out.append(static_cast<const char*>(data), n);
}

// The key of a read: its statement and each parameter's type and value (as
// much of the buffer as its length word says). False for a parameter whose
// value this keep cannot tell.
bool appendParameters(std::string& key, const DIRSelect& select) {
    for (const DIRSelectParm& p : select.parameters) {
        std::size_t n = valueBytes(p.fCType, p.cbValueMax);
        if (n == 0 || !p.rgbValue) return false;
        const SQLLEN length = p.pcbValue ? *p.pcbValue : static_cast<SQLLEN>(n);
        if (length == SQL_NULL_DATA) {
            n = 0;
        } else if (length == SQL_NTS) {
            n = p.fCType == SQL_C_CHAR ? strnlen(static_cast<const char*>(p.rgbValue), n) : n;
        } else if (length >= 0 && (p.fCType == SQL_C_CHAR || p.fCType == SQL_C_WCHAR || p.fCType == SQL_C_BINARY)) {
            n = std::min(n, static_cast<std::size_t>(length));
        }
        const std::uint32_t head[3] = {p.ipar, static_cast<std::uint32_t>(p.fCType), static_cast<std::uint32_t>(n)};
        appendBytes(key, head, sizeof head);
        appendBytes(key, &length, sizeof length);
        appendBytes(key, p.rgbValue, n);
    }
    return true;
}

// One fetched row as the bytes of every buffer the select bound, and back.
std::string takeRow(const DIRSelect& select) {
    std::string row;
    appendBytes(row, &select.row, sizeof select.row);
    for (const DIRSelectCol& c : select.columns) {
        if (c.pcbValue) appendBytes(row, c.pcbValue, sizeof *c.pcbValue);
        appendBytes(row, c.rgbValue, valueBytes(c.fCType, c.cbValueMax));
    }
    return row;
}

void giveRow(DIRSelect& select, const std::string& row) {
    const char* at = row.data();
    std::memcpy(static_cast<void*>(&select.row), at, sizeof select.row);
    at += sizeof select.row;
    for (const DIRSelectCol& c : select.columns) {
        if (c.pcbValue) {
            std::memcpy(c.pcbValue, at, sizeof *c.pcbValue);
            at += sizeof *c.pcbValue;
        }
        const std::size_t n = valueBytes(c.fCType, c.cbValueMax);
        std::memcpy(c.rgbValue, at, n);
        at += n;
    }
}

// The keep of this thread for a select on the control connection, when
// every buffer of it can be kept.
std::unique_ptr<DIRSelectKept> keptFor(const DIRSelect& select, const ZQOdbcCursor& statement,
                                       const ZQSTRING& sql) {
    std::shared_ptr<DispatchReads> reads = DispatchReads::current();
    if (!reads || statement.connection != &qmd::controlConnection()) return nullptr;
    for (const DIRSelectCol& c : select.columns)
        if (valueBytes(c.fCType, c.cbValueMax) == 0 || !c.rgbValue) return nullptr;
    auto kept = std::make_unique<DIRSelectKept>();
    kept->statement = sql.toAscii().c_str();
    kept->key = kept->statement;
    kept->key += '\0';
    kept->reads = std::move(reads);
    return kept;
}

// At most this many leading rows of one read are kept: a listing is read
// through once.
constexpr std::size_t kKeptRows = 64;

// The ids a read by id asks for at once (its own among them): one text per table.
constexpr std::size_t kIdsAtOnce = 16;

// A read by id inside a keep (k: its key so far, no other parameter) asks
// in the same statement for the rows of the ids the dispatch's links brought
// that nothing is kept for yet: the table holds some of them, and their own
// reads by id follow. Each id's rows are kept under the key of its own read,
// this read's too (none, when the table has no row of it). False when
// nothing was added or kept: the read runs as it is.
bool keepWithLinked(DIRSelect& select, DIRSelectKept& k) {
    const std::string head = k.statement + '\0';
    std::vector<std::string> ids{k.byId};
    for (const std::string& id : k.reads->linked()) {
        if (ids.size() == kIdsAtOnce) break;
        if (id.size() != DIRId::kLength || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        if (!k.reads->holdsKey(head + id)) ids.push_back(id);
    }
    static const std::string byId = "WHERE rztid =?";
    const std::size_t at = k.statement.rfind(byId);
    if (ids.size() == 1 || at == std::string::npos) return false;
    std::string sql = k.statement.substr(0, at) + "WHERE rztid IN (?";
    for (std::size_t i = 1; i < kIdsAtOnce; ++i) sql += ", ?";
    sql += ")" + k.statement.substr(at + byId.size());
    std::optional<DispatchReads::Mark> mark = DispatchReads::mark(sql);
    if (!mark) return false;
    std::vector<std::string> bound = ids;
    bound.resize(kIdsAtOnce, k.byId);  // the places past the ids repeat this read's
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = statement.prepare(ZQSTRING(sql.c_str()));
    for (std::size_t i = 0; rc == 0 && i < bound.size(); ++i)
        rc = qmd::bindChars(statement, static_cast<unsigned>(i + 1), bound[i].c_str(), DIRId::kLength);
    if (rc == 0) rc = DIRBase::bindCommonRow(statement, select.row, 1);
    unsigned number = 6;
    for (const DIRSelectCol& c : select.columns)
        if (rc == 0) rc = statement.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue);
    std::map<std::string, DispatchReads::Rows> rows;
    while (rc == 0 && statement.fetch(rc) == 1) {
        const std::string id(select.row.id, strnlen(select.row.id, sizeof select.row.id));
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return false;  // not as asked
        rows[id].rows.push_back(takeRow(select));
    }
    if (rc != 0) return false;
    rows[k.byId];  // none is this read's answer too
    for (auto& [id, found] : rows) {
        found.complete = true;
        k.reads->keep(head + id, *mark, std::move(found));
    }
    return true;
}

}  // namespace

DIRBase::DIRBase() { longDescription.setOwner(this); }

DIRBase::DIRBase(const DIRBase& other)
    : id(other.id),
      updatedBy(other.updatedBy),
      updateTs(other.updateTs),
      name(other.name),
      shortDescription(other.shortDescription),
      longDescription(other.longDescription),
      type(other.type),
      state(other.state) {
    longDescription.setOwner(this);
}

DIRBase& DIRBase::operator=(const DIRBase& other) {
    if (this == &other) return *this;
    id = other.id;
    updatedBy = other.updatedBy;
    updateTs = other.updateTs;
    name = other.name;
    shortDescription = other.shortDescription;
    longDescription = other.longDescription;
    longDescription.setOwner(this);
    type = other.type;
    state = other.state;
    return *this;
}

// The binding that handed the object out forgets it (objectlifetime.h).
DIRBase::~DIRBase() { objectEnds(this); }

int DIRBase::isNotFound(const ZQRC& rc) {
    return rc.GetCode() == qmd::kNotFound && rc.GetDomain() == ZQRC::WhsQMD;
}

int DIRBase::isCreated() const {
    if (state == Read) return 0;
    if (state == Inserted) return 1;
    ZQRC rc = qmd::failure(qmd::kUnknownState, qmd::kObjectsModule, "DIRBase::IsCreated");
    rc.SetSystemMessage("Unknown State");
    throw rc;
}

namespace {
ZQRC setLimited(ZQSTRING& field, const ZQSTRING& text, std::size_t maxBytes) {
    if (!qmd::isStorableText(text) || text.toAscii().size() > maxBytes)
        return qmd::failure(qmd::kTooLong, qmd::kObjectsModule);
    field = text;
    return ZQRC();
}
}  // namespace

ZQRC DIRBase::setName(const ZQSTRING& text) { return setLimited(name, text, kNameBytes); }

ZQRC DIRBase::setShortDescription(const ZQSTRING& text) {
    return setLimited(shortDescription, text, kShortDescriptionBytes);
}

ZQSTRING DIRBase::getLongDescription(ZQRC& rc) { return longDescription.getValue(rc); }

void DIRBase::addCollection(RelationCollectionBase* collection) { collections.add(collection); }

void DIRBase::removeCollection(RelationCollectionBase* collection) {
    collections.remove(collection);
}

RelationCollectionBase* DIRBase::getCollection(const ZQSTRING& relationName,
                                               int reverseParm) const {
    const RWCString wanted = relationName.toAscii();  // the form the collections keep
    for (RelationCollectionBase* c : collections)
        if (c->isReverse() == reverseParm && c->relationNameUtf8() == wanted) return c;
    return nullptr;
}

ZQRC DIRBase::destroyRelations(DIRId& relatedId) {
    QmdTrace trace("DIRBase::destroyRelations");
    for (RelationCollectionBase* c : collections)
        if (ZQRC rc = c->destroyDBAll(relatedId); rc != 0)
            return rc.AddComment("DIRBase::destroyRelations");
    return ZQRC();
}

void DIRBase::takeLoggedOnUser() {
    ZQSTRING user;
    if (loggedOnUserId(user)) updatedBy = user;
}

ZQRC DIRBase::insertRow(ZQOdbcCursor& statement, const ZQSTRING& sql, const ZQSTRING& table,
                        const ZQSTRING& prefix, bool isNew, char* idBuffer) {
    ZQOdbcConnect& c = *statement.connection;
    if (isNew)
        if (ZQRC rc = nextObjectId(c, prefix, id); rc != 0) return rc;
    for (int attempt = 1;; ++attempt) {
        std::memcpy(idBuffer, id.getValue(), DIRId::kLength + 1);
        ZQRC rc = prepareAndExecute(statement, sql);  // reopens the statement after a failed attempt
        if (rc == 0 || !isNew || rc.GetSecondaryCode() != kSqlDuplicateKey) return rc;
        // On PostgreSQL the failed statement rolled back only itself.
        bool taken = false;
        if (ZQRC checked = idTaken(c, table, idBuffer, taken); checked != 0) return checked;
        if (!taken) return rc;  // another unique index (a name): the class reports it
        if (attempt == kIdAttempts) return rc.AddComment("DIRBase::SQLInsert - no free object id");
        ZQRC next = skipStoredIds(c, table, prefix);
        if (next == 0) next = nextObjectId(c, prefix, id);
        if (next != 0) return next;
    }
}

ZQRC DIRBase::SQLInsert(int isNew, const DIRInsert& insert, ZQOdbcCursor& statement) {
    QmdTrace trace("DIRBase::SQLInsert");
    if (ZQRC rc = statement.testConnect(); rc != 0) return rc;
    qmd::RowStatementText text;
    if (ZQRC rc = qmd::insertStatement(*statement.connection, insert, text); rc != 0) return rc;
    if (ZQRC rc = statement.prepare(text->sql); rc != 0) return rc;

    takeLoggedOnUser();
    updateTs.timeStamp();
    char idBuffer[DIRId::kLength + 1] = {};
    WrittenValues written(updatedBy, updateTs, name, shortDescription);
    if (ZQRC rc = qmd::bindChars(statement, 1, idBuffer, DIRId::kLength); rc != 0) return rc;
    if (ZQRC rc = written.bind(statement, 2, insert); rc != 0) return rc;

    const DIRId before = id;
    if (ZQRC rc = insertRow(statement, text->sql, text->table, text->prefix, isNew != 0, idBuffer);
        rc != 0) {
        // Not stored: a new object keeps no id of a row that is not there.
        if (isNew != 0) id = before;
        return rc;
    }
    if (ZQRC rc = longDescription.store(); rc != 0)
        return rc.AddComment("called by DIRBase::SQLInsert");
    if (isNew != 0) state = Inserted;
    return ZQRC();
}

ZQRC DIRBase::SQLUpdate(const DIRInsert& insert, ZQOdbcCursor& statement) {
    QmdTrace trace("DIRBase::SQLUpdate");
    if (ZQRC rc = statement.testConnect(); rc != 0) return rc;
    qmd::RowStatementText text;
    if (ZQRC rc = qmd::updateStatement(*statement.connection, insert, text); rc != 0) return rc;
    if (ZQRC rc = statement.prepare(text->sql); rc != 0) return rc;

    takeLoggedOnUser();
    const TimeStamp next = stampAfter(updateTs);
    SQL_TIMESTAMP_STRUCT oldStamp{};
    updateTs.toOdbc(oldStamp);
    char idBuffer[DIRId::kLength + 1];
    std::memcpy(idBuffer, id.getValue(), sizeof idBuffer);
    WrittenValues written(updatedBy, next, name, shortDescription);
    const unsigned n = static_cast<unsigned>(insert.elements.size());
    if (ZQRC rc = written.bind(statement, 1, insert); rc != 0) return rc;
    if (ZQRC rc = qmd::bindChars(statement, 5 + n, idBuffer, DIRId::kLength); rc != 0) return rc;
    if (ZQRC rc = bindStamp(statement, 6 + n, oldStamp); rc != 0) return rc;

    if (ZQRC rc = statement.execute(); rc != 0) {
        if (rc.GetSecondaryCode() != kSqlNoData) return rc.AddComment("called by DIRBase::SQLUpdate");
        // Changed or deleted since this object read it: the other writer won.
        ZQRC lost = qmd::failure(qmd::kChangedSinceRead, qmd::kObjectsModule, "DIRBase::SQLUpdate",
                                 {objectTypeToString(type), name});
        lost.SetSecondaryCode(kSqlNoData);
        return lost;
    }
    updateTs = next;
    if (ZQRC rc = longDescription.store(); rc != 0)
        return rc.AddComment("called by DIRBase::SQLUpdate");
    return ZQRC();
}

ZQRC DIRBase::SQLSelect(DIRSelect& select, ZQOdbcCursor& statement) {
    QmdTrace trace("DIRBase::SQLSelect");
    if (ZQRC rc = statement.testConnect(); rc != 0) return rc;
    qmd::RowStatementText text;
    if (ZQRC rc = qmd::selectStatement(*statement.connection, select, text); rc != 0) return rc;
    if (ZQRC rc = statement.prepare(text->sql); rc != 0) return rc;
    for (const DIRSelectParm& p : select.parameters)
        if (ZQRC rc = statement.bindParameter(p.ipar, p.fParamType, p.fCType, p.fSqlType,
                                              p.cbColDef, p.ibScale, p.rgbValue, p.cbValueMax,
                                              p.pcbValue);
            rc != 0)
            return rc;
    if (ZQRC rc = bindCommonRow(statement, select.row, 1); rc != 0) return rc;
    unsigned number = 6;
    for (const DIRSelectCol& c : select.columns)
        if (ZQRC rc = statement.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue);
            rc != 0)
            return rc;
    // Prepared and bound all the same: rows beyond those kept come from the statement.
    select.kept = keptFor(select, statement, text->sql);
    return ZQRC();
}

ZQRC DIRBase::SQLSelectId(DIRSelect& select, DIRId& selected, ZQOdbcCursor& statement) {
    static const ZQSTRING byId("WHERE rztid =?");
    select.where = byId;
    ZQRC rc = SQLSelect(select, statement);
    // A copy of the id, in a buffer that the cached statement keeps bound.
    if (rc == 0) rc = statement.bindCharsCopy(1, selected.getValue(), DIRId::kLength);
    if (rc == 0 && select.kept) {
        select.kept->key.append(selected.getValue(), DIRId::kLength);
        select.kept->byId.assign(selected.getValue(), strnlen(selected.getValue(), DIRId::kLength));
    }
    if (rc != 0) rc.AddComment("From DIRBase::SQLSelectId");
    return rc;
}

ZQRC DIRBase::bindCommonRow(ZQOdbcCursor& statement, DIRCommonRow& r, unsigned first) {
    if (ZQRC rc = statement.bindCol(first, SQL_C_CHAR, r.id, sizeof r.id, &r.idInd); rc != 0) return rc;
    if (ZQRC rc = r.updatedBy.bind(statement, first + 1); rc != 0) return rc;
    if (ZQRC rc = statement.bindCol(first + 2, SQL_C_TYPE_TIMESTAMP, &r.updateTs, 0, &r.updateTsInd);
        rc != 0)
        return rc;
    if (ZQRC rc = r.name.bind(statement, first + 3); rc != 0) return rc;
    return r.shortDescription.bind(statement, first + 4);
}

int DIRBase::SQLFetch(DIRSelect& select, ZQOdbcCursor& statement, ZQRC& rc) {
    if (!select.kept) return SQLFetch(select.row, statement, rc);
    DIRSelectKept& k = *select.kept;
    if (k.how == DIRSelectKept::Unstarted) {
        // Looked up only now: the parameters hold the values the statement
        // would run with (SQLSelectId has added the id), and a read taken
        // for the keep is marked just before it runs.
        std::optional<DispatchReads::Rows> found;
        const bool keyed = appendParameters(k.key, select);
        if (keyed) found = k.reads->find(k.key);
        if (!keyed) {
            k.how = DIRSelectKept::Plain;
        } else if (found) {
            k.rows = std::move(*found);
            k.how = DIRSelectKept::Serving;
        } else if ((k.mark = DispatchReads::mark(k.statement))) {
            k.how = DIRSelectKept::Taking;
            if (!k.byId.empty() && select.parameters.empty() && keepWithLinked(select, k))
                if ((found = k.reads->find(k.key))) {
                    k.rows = std::move(*found);
                    k.mark.reset();
                    k.how = DIRSelectKept::Serving;
                }
        } else {
            k.how = DIRSelectKept::Plain;
        }
    }
    if (k.how == DIRSelectKept::Serving) {
        if (k.served < k.rows.rows.size()) {
            giveRow(select, k.rows.rows[k.served++]);
            takeCommonRow(select.row);
            return 1;
        }
        if (k.rows.complete) return 0;
        // Past the leading rows kept: the statement runs, and its rows up
        // to those served are passed over.
        k.how = DIRSelectKept::Plain;
        for (std::size_t i = 0; i < k.served; ++i)
            if (statement.fetch(rc) != 1) return 0;
    }
    const int fetched = SQLFetch(select.row, statement, rc);
    if (k.how == DIRSelectKept::Taking) {
        if (fetched == 1 && rc == 0 && k.rows.rows.size() < kKeptRows) {
            k.rows.rows.push_back(takeRow(select));
        } else {
            if (fetched != 1 && rc == 0) {
                k.rows.complete = true;
                k.reads->keep(k.key, std::move(*k.mark), std::move(k.rows));
            }
            k.how = DIRSelectKept::Plain;
            k.rows = {};
        }
    }
    return fetched;
}

int DIRBase::SQLFetch(DIRCommonRow& r, ZQOdbcCursor& statement, ZQRC& rc) {
    QmdTrace trace("DIRBase::SQLFetch");
    // A row that came with a warning (a value cut to its buffer) is a failure in rc.
    if (statement.fetch(rc) != 1) return 0;
    takeCommonRow(r);
    return 1;
}

void DIRBase::takeCommonRow(const DIRCommonRow& r) {
    if (r.idInd != SQL_NULL_DATA) id.setValue(r.id);
    if (!r.updatedBy.isNull()) updatedBy = r.updatedBy.value();
    if (r.updateTsInd != SQL_NULL_DATA) updateTs.fromOdbc(r.updateTs);
    if (!r.name.isNull()) name = r.name.value();
    if (!r.shortDescription.isNull()) shortDescription = r.shortDescription.value();
    state = Read;
}

ZQRC DIRBase::destroyRowAndDescription(const ZQSTRING& table, DIRId& ID, const char* method) {
    id = ID;
    if (ZQRC rc = longDescription.removeDB(); rc != 0) return rc.AddComment(method);
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table, ID, statement);
}

ZQRC DIRBase::SQLDeleteId(const ZQSTRING& table, DIRId& deleted, ZQOdbcCursor& statement) {
    QmdTrace trace("DIRBase::SQLDeleteId");
    if (ZQRC rc = statement.testConnect(); rc != 0) return rc;
    ZQSTRING checked, prefix;
    ZQRC rc = qmd::checkedTable(*statement.connection, table, checked, prefix);
    if (rc == 0) rc = statement.prepare("DELETE FROM " + checked + " WHERE rztid = ?");
    if (rc == 0) rc = qmd::bindChars(statement, 1, deleted.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}
