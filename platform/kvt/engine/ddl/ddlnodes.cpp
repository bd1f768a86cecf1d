// DDL of a database over several nodes. The catalog node runs each
// statement and records it in SYSCAT.PARTDDL (sequence number, authid, the
// ids it gave, the text in pieces) in the statement's own unit; once the
// unit is published it tells every other node (DDL_CATCHUP), which fetches
// what it has not applied (DDL_FETCH) and applies each statement in a unit
// of its own with the recorded ids, recording it there too: the highest
// sequence in a node's PARTDDL is the last it applied. A node that was
// down catches up when the database next opens there; a statement given on
// another node is forwarded to the catalog node (DDL_FORWARD) and is a unit
// of its own there.
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "catalog.h"
#include "ddlexecutor.h"
#include "ddlwire.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "partitionmaps.h"
#include "sqlca.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqlt.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace kvt::ddl {

namespace {

using Id = catalog::CatalogTableId;
constexpr size_t kPiece = 3000;
// A fetch answers records up to about this many bytes (at least one).
constexpr size_t kFetchBatch = 60000;
constexpr uint32_t kFetchRoom = uint32_t(part::kMaxDdlStatement + 64 * 1024);

void logNodes(const std::string& text, int level) { sqlt_logerr_str(4, 30, 1, text.c_str(), nullptr, 0, level); }

// The recorded statements of a snapshot after `after`, whole, by sequence.
std::map<int64_t, part::DdlRecord> recordedAfter(const catalog::Snapshot& s, int64_t after) {
    const catalog::PageTable& t = catalog::pageTable(Id::CATALOG_PARTDDL);
    const int seq = t.column("SEQNO"), piece = t.column("PIECE"), authid = t.column("AUTHID"),
              ids = t.column("IDS"), text = t.column("TEXT");
    std::map<int64_t, std::map<int64_t, const catalog::Row*>> pieces;
    for (const catalog::StoredRow& r : s.rows(Id::CATALOG_PARTDDL)) {
        const int64_t n = std::get<int64_t>(r.values[size_t(seq)]);
        if (n > after) pieces[n][std::get<int64_t>(r.values[size_t(piece)])] = &r.values;
    }
    std::map<int64_t, part::DdlRecord> records;
    for (const auto& [n, parts] : pieces) {
        part::DdlRecord& record = records[n];
        record.sequence = n;
        record.authid = std::get<std::string>((*parts.begin()->second)[size_t(authid)]);
        record.ids = std::get<std::string>((*parts.begin()->second)[size_t(ids)]);
        for (const auto& [p, row] : parts) record.statement += std::get<std::string>((*row)[size_t(text)]);
    }
    return records;
}

int64_t lastSequence(const catalog::Snapshot& s) {
    const int seq = catalog::pageTable(Id::CATALOG_PARTDDL).column("SEQNO");
    int64_t last = 0;
    for (const catalog::StoredRow& r : s.rows(Id::CATALOG_PARTDDL))
        last = std::max(last, std::get<int64_t>(r.values[size_t(seq)]));
    return last;
}

void insertRecord(Unit& u, int64_t sequence, const std::string& authid, std::string_view text,
                  const std::string& ids) {
    if (ids.size() > part::kMaxDdlIds) refuse(kSqlSystemError, {"a statement over several nodes gives too many ids"});
    size_t piece = 0;
    do {
        const std::string_view part = text.substr(std::min(text.size(), piece * kPiece), kPiece);
        u.insert(Id::CATALOG_PARTDDL, u.row(Id::CATALOG_PARTDDL, {{"SEQNO", sequence},
                                                                  {"PIECE", int64_t(piece)},
                                                                  {"AUTHID", authid},
                                                                  {"IDS", ids},
                                                                  {"TEXT", std::string(part)}}));
        ++piece;
    } while (piece * kPiece < text.size());
}

// Tells every other node that the catalog node recorded `sequence`; a node
// that does not answer applies it when the database next opens there.
void tellNodes(const std::string& alias, int64_t sequence) {
    const int own = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    uint8_t body[8];
    std::memcpy(body, &sequence, 8);
    for (uint16_t node : catalog::instanceNodes()) {
        if (node == own) continue;
        sqlca ca{};
        const int rc = kvtPartCall(alias.c_str(), node, uint32_t(KVT_PART_REQUEST_DDL_CATCHUP), body, sizeof body, &ca,
                                   nullptr, 0, nullptr);
        if (rc != 0 || ca.sqlcode < 0)
            logNodes("Node " + std::to_string(node) + " did not apply DDL " + std::to_string(sequence) + " of " +
                         alias + " now (SQL code " + std::to_string(ca.sqlcode) + "): it applies it at its next start",
                     SQLT_LEVEL_WARNING);
    }
}

// The statement on the catalog node, recorded, every node told after it.
int runOnCatalogNode(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& alias,
                     const std::string& authid, std::string_view text, sqlca& ca) {
    return executeWith(catalog, agent, authid, text, {}, [&](Unit& u) { recordForNodes(u, text, alias); }, ca);
}

catalog::Catalog* catalogOfAgent(sqle_agent_privatecb* agent) {
    return agent && agent->database && agent->database->catalog ? agent->database->catalog->catalog.get() : nullptr;
}

int answerCode(void* transport, int32_t sqlcode) {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    ca.sqlcode = sqlcode;
    return kvtPartAnswerCall(transport, &ca, nullptr, 0);
}

// DDL_FETCH on the catalog node: {u64 last applied} -> the records after it.
int fetchEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* transport = agent->partTransport;
    int64_t after = 0;
    uint32_t length = 0;
    catalog::Catalog* c = catalogOfAgent(agent);
    if (kvtPartReceiveCall(transport, &after, sizeof after, &length) != 0 || length != sizeof after || !c)
        return answerCode(transport, kSqlSystemError);
    std::vector<uint8_t> answer;
    for (const auto& [n, record] : recordedAfter(*c->snapshot(), after)) {
        if (!answer.empty() && answer.size() + record.statement.size() > kFetchBatch) break;
        part::appendRecord(answer, record);
    }
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    return kvtPartAnswerCall(transport, &ca, answer.data(), uint32_t(answer.size()));
}

// DDL_CATCHUP on a node: {u64 sequence} -> what it missed, applied.
int catchUpEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* transport = agent->partTransport;
    int64_t sequence = 0;
    uint32_t length = 0;
    catalog::Catalog* c = catalogOfAgent(agent);
    if (kvtPartReceiveCall(transport, &sequence, sizeof sequence, &length) != 0 || length != sizeof sequence || !c)
        return answerCode(transport, kSqlSystemError);
    const int rc = catchUp(*c, aliasOf(*agent->database));
    sqlca ca{};
    sqlzRcToSqlca(rc, &ca);
    return answerCode(transport, rc ? (ca.sqlcode < 0 ? ca.sqlcode : kSqlSystemError) : 0);
}

// DDL_FORWARD on the catalog node: {authid, statement} -> its sqlca.
int forwardEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* transport = agent->partTransport;
    std::vector<uint8_t> body(part::kMaxDdlStatement + part::kMaxDdlAuthid + 16);
    uint32_t length = 0;
    part::DdlForward forward;
    catalog::Catalog* c = catalogOfAgent(agent);
    if (kvtPartReceiveCall(transport, body.data(), uint32_t(body.size()), &length) != 0 || !c ||
        !part::readForward(body.data(), length, forward))
        return answerCode(transport, kSqlSystemError);
    sqlca ca{};
    if (!spansNodes(*c->snapshot()) || !onCatalogNode()) {
        ca.sqlcode = kSqlSystemError;
    } else {
        (void)runOnCatalogNode(*c, nullptr, aliasOf(*agent->database), forward.authid, forward.statement, ca);
    }
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    return kvtPartAnswerCall(transport, &ca, nullptr, 0);
}

// One catch-up at a time per catalog: a second waits and finds the first's work done.
std::mutex& catchUpMutex(const catalog::Catalog& c) {
    static std::mutex guard;
    static std::map<const catalog::Catalog*, std::unique_ptr<std::mutex>> mutexes;
    std::lock_guard<std::mutex> g(guard);
    std::unique_ptr<std::mutex>& m = mutexes[&c];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

std::string upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

std::string aliasOf(const sqle_dbcb& db) {
    std::string alias(db.alias, strnlen(db.alias, sizeof db.alias));
    while (!alias.empty() && alias.back() == ' ') alias.pop_back();
    return alias;
}

bool spansNodes(const catalog::Snapshot& snapshot) {
    const catalog::PartitionGroupInfo* g = snapshot.group(std::string(catalog::kDefaultGroup));
    return g && g->nodes.size() > 1 && catalog::instanceNodes().size() > 1;
}

bool onCatalogNode() { return (sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0) == catalog::catalogNode(); }

void recordForNodes(Unit& u, std::string_view text, const std::string& alias) {
    const int64_t sequence = lastSequence(u.snap()) + 1;
    insertRecord(u, sequence, u.authid, text, part::idsText(u.ids));
    // After the unit is published (its commit, or the statement alone).
    u.afterPublish.push_back([alias, sequence] {
        tellNodes(alias, sequence);
        return 0;
    });
}

int forwardToCatalogNode(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid,
                         std::string_view text, sqlca& ca) {
    ca = sqlca{};
    if (!agent || !agent->database) {
        const std::string why = "DDL of a database over several nodes is given on a connection";
        const uint16_t length = uint16_t(why.size());
        const char* token = why.c_str();
        sqlegsca(kSqlSystemError, 1, &length, &token, &ca);
        return kSqlSystemError;
    }
    if (text.size() > part::kMaxDdlStatement) {
        ca.sqlcode = KVT_PARSE_TOO_LONG;
        return ca.sqlcode;
    }
    const std::string alias = aliasOf(*agent->database);
    const std::vector<uint8_t> body = part::forwardBytes({authid, std::string(text)});
    const int rc = kvtPartCall(alias.c_str(), catalog::catalogNode(), uint32_t(KVT_PART_REQUEST_DDL_FORWARD),
                               body.data(), uint32_t(body.size()), &ca, nullptr, 0, nullptr);
    if (rc != 0) return ca.sqlcode;
    // The statement stands on the catalog node; this node has it before the answer.
    if (ca.sqlcode >= 0)
        if (const int caught = catchUp(catalog, alias))
            logNodes("A forwarded DDL statement of " + alias + " is not applied here yet: " + std::to_string(caught),
                     SQLT_LEVEL_WARNING);
    return ca.sqlcode;
}

int applyRecorded(catalog::Catalog& catalog, int64_t sequence, const std::string& authid, const std::string& text,
                  const std::vector<int64_t>& ids, sqlca& ca) {
    const std::string idText = part::idsText(ids);
    return executeWith(
        catalog, nullptr, authid, text,
        [&](Unit& u) {
            if (lastSequence(u.snap()) + 1 != sequence)
                refuse(kSqlSystemError, {"DDL " + std::to_string(sequence) + " is not the next one of this node"});
            u.replay = true;
            u.ids = ids;
        },
        [&](Unit& u) {
            if (u.nextId != u.ids.size()) refuse(kSqlSystemError, {"the recorded DDL holds more ids than its statement gives"});
            insertRecord(u, sequence, upper(authid), text, idText);
        },
        ca);
}

int catchUp(catalog::Catalog& catalog, const std::string& alias) {
    std::lock_guard<std::mutex> one(catchUpMutex(catalog));
    std::vector<uint8_t> answer(kFetchRoom);
    for (;;) {
        const int64_t last = lastSequence(*catalog.snapshot());
        sqlca ca{};
        uint32_t length = 0;
        if (const int rc = kvtPartCall(alias.c_str(), catalog::catalogNode(), uint32_t(KVT_PART_REQUEST_DDL_FETCH),
                                       &last, sizeof last, &ca, answer.data(), uint32_t(answer.size()), &length))
            return rc;
        if (ca.sqlcode < 0) return ca.sqlcode;
        std::vector<part::DdlRecord> records;
        if (length > answer.size() || !part::readRecords(answer.data(), length, records)) {
            logNodes("The catalog node's DDL of " + alias + " does not read", SQLT_LEVEL_ERROR);
            return kSqlSystemError;
        }
        if (records.empty()) return 0;
        for (const part::DdlRecord& r : records) {
            std::vector<int64_t> ids;
            if (!part::readIds(r.ids, ids)) return kSqlSystemError;
            sqlca applied{};
            if (const int code = applyRecorded(catalog, r.sequence, r.authid, r.statement, ids, applied); code < 0) {
                logNodes("DDL " + std::to_string(r.sequence) + " of " + alias + " is not applied here: SQL code " +
                             std::to_string(code),
                         SQLT_LEVEL_ERROR);
                return code;
            }
        }
    }
}

void registerNodeRequests() {
    static const bool registered = [] {
        (void)kvtPartRegisterRequest(uint32_t(KVT_PART_REQUEST_DDL_FETCH), fetchEntry);
        (void)kvtPartRegisterRequest(uint32_t(KVT_PART_REQUEST_DDL_CATCHUP), catchUpEntry);
        (void)kvtPartRegisterRequest(uint32_t(KVT_PART_REQUEST_DDL_FORWARD), forwardEntry);
        return true;
    }();
    (void)registered;
}

}  // namespace kvt::ddl

extern "C" KVT_EXPORT int kvtCatalogCatchUp(sqle_dbcb* db) {
    if (!db || !db->catalog) return SQLO_CALL_FAILED;
    kvt::catalog::Catalog& c = *db->catalog->catalog;
    if (!kvt::ddl::spansNodes(*c.snapshot()) || kvt::ddl::onCatalogNode()) return 0;
    return kvt::ddl::catchUp(c, kvt::ddl::aliasOf(*db));
}
