// The history requests of applications: open, next entry, entry data,
// close, prune, the log-file prune, update and the entry data of a DRDA
// requester. Each route-in unpacks one request, calls one history
// operation and writes its outputs back; each answers 64 when the reply
// sqlca carries a code. Texts are bounded to their fields, counts and
// capacities to the triplets or variables that hold them, before anything
// is written into the caller's buffers: a request that lies is refused with
// -2032 naming the argument.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "kvtexport.h"
#include "sqlda.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqlo.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqluhops.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kReplyError = 64;
constexpr uint32_t kFn = 40;
constexpr uint32_t kAliasField = 9, kObjectField = 160, kStampField = 14;
constexpr uint32_t kSlot = SQLU_TABLESPACE_NAME_SIZE;   // a record's name slot
constexpr uint32_t kExtendedFixed = 15 + 25 + sizeof(sqlca) + 2;
constexpr int16_t kNull = -1;
// The release from which a DRDA requester sends each name in a variable of its own.
constexpr uint32_t kNamesRelease = 0x2030000;

void refuse(sqlca* ca, const char* field) {
    sqloinca(ca);
    ca->sqlcode = SQLUH_RC_BAD_PARAMETER;
    const size_t n = std::min(std::strlen(field), sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, field, n);
    ca->sqlerrml = int16_t(n);
    std::memcpy(ca->sqlerrp, "sqluhops", 8);
}

uint32_t reply(const sqlca* ca) { return ca && ca->sqlcode != 0 ? kReplyError : 0; }

struct Block {
    const sqle_kvtra* r;
    const sqle_kvtra_triplet* at(uint32_t k) const { return k < r->count ? &r->triplet[k] : nullptr; }
    void* data(uint32_t k, uint32_t size) const {
        const sqle_kvtra_triplet* t = at(k);
        return t && t->data && t->length >= size ? t->data : nullptr;
    }
    bool half(uint32_t k, uint16_t* out) const {
        const void* d = data(k, 2);
        if (d) std::memcpy(out, d, 2);
        return d != nullptr;
    }
    bool word(uint32_t k, uint32_t* out) const {
        const void* d = data(k, 4);
        if (d) std::memcpy(out, d, 4);
        return d != nullptr;
    }
    // A text of at most `field` characters into `out` (field + 1 bytes);
    // an absent triplet is an empty text. False when it is longer.
    bool text(uint32_t k, char* out, uint32_t field) const {
        out[0] = 0;
        const sqle_kvtra_triplet* t = at(k);
        if (!t || !t->data || t->length == 0) return true;
        const size_t n = strnlen(static_cast<const char*>(t->data), t->length);
        if (n > field) return false;
        std::memcpy(out, t->data, n);
        out[n] = 0;
        return true;
    }
};

bool digits(const char* s) {
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

sqlca* replyCa(const sqle_kvtra* request) {
    if (!request || request->count == 0) return nullptr;
    return static_cast<sqlca*>(Block{request}.data(0, sizeof(sqlca)));
}

// The open scan's kind as an older requester (10 triplets or fewer) numbers it.
uint16_t olderKind(uint16_t k) {
    if (k == 0 || k == 2) return 1;
    if (k == 1 || k == 9) return 0;
    return uint16_t(k - 1);
}

void put16(void* at, uint16_t v) { std::memcpy(at, &v, 2); }
uint16_t get16(const void* at) {
    uint16_t v = 0;
    std::memcpy(&v, at, 2);
    return v;
}

// --------------------------------------------------------- next entry

// The fixed record's fields as the entry data's texts.
void pointAtRecord(SQLUH_ENTRY_DATA& d, char* rec) {
    d.objectPart = {rec + 20, 18, 0};
    d.firstLog = {rec + 42, 13, 0};
    d.lastLog = {rec + 55, 13, 0};
    d.tableQualifier = {rec + 83, 9, 0};
    d.tableName = {rec + 92, 19, 0};
    d.location = {rec + 117, 256, 0};
    d.comment = {rec + 373, 31, 0};
}

// The letters and counts of an entry read into the fixed record.
void stampRecord(const SQLUH_ENTRY_DATA& d, char* rec) {
    std::memcpy(rec, SQLUH_EYECATCHER, 8);
    put16(rec + 14, uint16_t(std::min<uint32_t>(d.tablespaceCount, 0xFFFF)));
    std::snprintf(rec + 16, 2, "%c", d.operation);
    std::snprintf(rec + 18, 2, "%c", d.object);
    std::snprintf(rec + 38, 2, "%c", d.operationType);
    std::snprintf(rec + 40, 2, "%c", d.deviceType);
    char count[16];
    std::snprintf(count, sizeof count, "%-5u", unsigned(std::min<uint32_t>(d.tablespaceCount, 99999)));
    std::memcpy(rec + 111, count, 6);
}

}  // namespace

// ------------------------------------------------------------- exports

extern "C" KVT_EXPORT uint32_t sqluhops_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    char alias[kAliasField + 1], stamp[kStampField + 1], object[kObjectField + 1];
    uint16_t kind = 0;
    if (!b.text(2, alias, kAliasField)) return refuse(ca, "alias"), kReplyError;
    if (!b.text(4, stamp, kStampField) || !digits(stamp)) return refuse(ca, "timestamp"), kReplyError;
    if (!b.text(5, object, kObjectField)) return refuse(ca, "object"), kReplyError;
    if (!b.half(8, &kind)) return refuse(ca, "caller_action"), kReplyError;
    auto* entries = static_cast<uint16_t*>(b.data(6, 2));
    auto* handle = static_cast<uint16_t*>(b.data(7, 2));
    const bool largest = request->count > 10;
    auto* widest = largest ? static_cast<uint32_t*>(b.data(10, 4)) : nullptr;
    if (!entries || !handle || (largest && !widest)) return refuse(ca, "output"), kReplyError;
    if (request->count <= 10) kind = olderKind(kind);
    if (object[0]) {
        char converted[kObjectField + 1];
        std::memcpy(converted, object, sizeof object);
        if (sqluXlateStringAndCheckLength(converted, kvtAgentOfThread(), 0, 1, kObjectField + 1, ca, 0, 0) != 0)
            return reply(ca);
    }
    uint32_t maxTablespaces = 0;
    uint16_t count = 0, slot = 0;
    const int rc = sqluhOpenScan(alias, stamp[0] ? stamp : nullptr, object[0] ? object : nullptr, &maxTablespaces,
                                 &count, &slot, kind, ca);
    if (rc >= 0 || ca->sqlcode >= 0) {
        put16(entries, count);
        put16(handle, slot);
        if (widest) std::memcpy(widest, &maxTablespaces, 4);
    }
    return reply(ca);
}

extern "C" KVT_EXPORT uint32_t sqluhgne_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    uint16_t handle = 0, mode = 0;
    if (!b.half(4, &handle)) return refuse(ca, "handle"), kReplyError;
    auto* rec = static_cast<char*>(b.data(5, SQLUH_INFO_SIZE));
    if (!rec) return refuse(ca, "sqluhinfo"), kReplyError;
    const uint16_t capacity = get16(rec + 12);
    if ((b.at(5)->length - SQLUH_INFO_SIZE) / kSlot < capacity) return refuse(ca, "sqluhinfo"), kReplyError;
    const bool extended = request->count >= 8;
    char* ext = nullptr;
    uint32_t commandRoom = 0;
    if (extended) {
        ext = static_cast<char*>(b.data(6, kExtendedFixed));
        if (!ext || !b.half(7, &mode)) return refuse(ca, "extended"), kReplyError;
        commandRoom = get16(ext + kExtendedFixed - 2);
        if (commandRoom > b.at(6)->length - kExtendedFixed) return refuse(ca, "command_length"), kReplyError;
    }
    SQLUH_ENTRY_DATA d{};
    std::memcpy(d.eyeCatcher, SQLUH_EYECATCHER, 8);
    char endTime[15] = {}, identifier[25] = {};
    sqlca entryCa{};
    std::vector<SQLUH_TEXT> names;
    if (mode != 1) {
        pointAtRecord(d, rec);
        d.endTime = {ext ? ext : endTime, 15, 0};
        d.identifier = {ext ? ext + 15 : identifier, 25, 0};
        d.errorSqlca = ext ? reinterpret_cast<sqlca*>(ext + 40) : &entryCa;
        if (capacity) {
            try {
                names.resize(capacity);
            } catch (const std::bad_alloc&) {
                char text[32];
                std::snprintf(text, sizeof text, "rc = %d", SQLUH_RC_NO_MEMORY);
                (void)sqlt_logerr_str(SQLUH_COMPONENT, kFn, 1, text, nullptr, 0, SQLT_LEVEL_SEVERE);
                return refuse(ca, "memory"), kReplyError;
            }
            for (uint16_t i = 0; i < capacity; ++i) names[i] = {rec + SQLUH_INFO_SIZE + size_t(i) * kSlot, 19, 0};
        }
        d.tablespaces = names.data();
        d.tablespaceCapacity = capacity;
    }
    if (ext && commandRoom > 0) d.commandText = {ext + kExtendedFixed, commandRoom, 0};
    sqloinca(ca);
    const int rc = sqluhScanNext(handle, mode, &d, ca, extended ? 0 : 1, 1);
    if (rc >= 0) {
        if (mode != 1) {
            stampRecord(d, rec);
            if (ext) std::memcpy(rec + 68, d.identifier.buffer, std::min<size_t>(14, strnlen(d.identifier.buffer, 25)));
        }
        if (ext) put16(ext + kExtendedFixed - 2, uint16_t(std::min<uint32_t>(d.commandText.length, 0xFFFF)));
    }
    return reply(ca);
}

extern "C" KVT_EXPORT uint32_t sqluhcls_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    uint16_t handle = 0;
    if (!Block{request}.half(4, &handle)) return refuse(ca, "handle"), kReplyError;
    (void)sqluhCloseScan(handle, ca);
    return reply(ca);
}

namespace {

sqle_dbcb* agentDatabase(sqlca* ca) {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (agent && agent->database) return agent->database;
    sqloinca(ca);
    ca->sqlcode = -1024;
    return nullptr;
}

int prune(const char* stamp, int force, sqlca* ca) {
    sqle_dbcb* db = agentDatabase(ca);
    if (!db) return ca->sqlcode;
    return sqluhPrune(stamp[0] ? stamp : nullptr, force, ca, db);
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluhprn_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    char stamp[kStampField + 1];
    uint16_t force = 0;
    if (!b.text(4, stamp, kStampField) || !digits(stamp)) return refuse(ca, "timestamp"), kReplyError;
    if (!b.half(5, &force)) return refuse(ca, "force"), kReplyError;
    (void)prune(stamp, force, ca);
    return reply(ca);
}

extern "C" KVT_EXPORT uint32_t sqlukvtprn_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    uint32_t action = 0, options = 0;
    if (!b.word(5, &action)) return refuse(ca, "action"), kReplyError;
    if (!b.word(6, &options)) return refuse(ca, "options"), kReplyError;
    char name[kStampField + 1];
    if (!b.text(4, name, kStampField)) return refuse(ca, "name"), kReplyError;
    if (action == 1) {
        if (!digits(name)) return refuse(ca, "timestamp"), kReplyError;
        (void)prune(name, int(options & 1), ca);
    } else {
        sqle_dbcb* db = agentDatabase(ca);
        if (db) (void)sqlpprnl(db, name, options, ca);
    }
    return reply(ca);
}

extern "C" KVT_EXPORT uint32_t sqluhupd_route_in(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    char object[SQLUH_OBJECT_PART_SIZE], location[SQLUH_LOCATION_SIZE], comment[SQLUH_COMMENT_SIZE], device[2];
    if (!b.text(4, object, SQLUH_OBJECT_PART_SIZE - 1) || !digits(object)) return refuse(ca, "object_part"), kReplyError;
    if (!b.text(5, location, SQLUH_MAX_LOCATION)) return refuse(ca, "location"), kReplyError;
    if (!b.text(6, device, 1)) return refuse(ca, "device_type"), kReplyError;
    if (!b.text(7, comment, SQLUH_MAX_COMMENT)) return refuse(ca, "comment"), kReplyError;
    kvtHistoryEID eid{};
    if (const sqle_kvtra_triplet* t = b.at(8); t && t->data && t->length) {
        if (t->length < sizeof eid) return refuse(ca, "eid"), kReplyError;
        std::memcpy(&eid, t->data, sizeof eid);
    }
    if (comment[0] &&
        sqluXlateStringAndCheckLength(comment, kvtAgentOfThread(), 0, 1, SQLUH_COMMENT_SIZE, ca, 0, 0) != 0)
        return reply(ca);
    sqle_dbcb* db = agentDatabase(ca);
    if (db)
        (void)sqluhUpdateSingle(db, ca, eid, object[0] ? object : nullptr, location[0] ? location : nullptr,
                                comment[0] ? comment : nullptr, nullptr, nullptr, device[0] ? device[0] : ' ', ' ');
    return reply(ca);
}

// ------------------------------------------------------------- entry data

namespace {

constexpr uint32_t kTexts = 9;           // object part to comment
constexpr uint32_t kFirstText = 7, kCommandTriplet = 16, kErrorTriplet = 17, kNamesTriplet = 18, kNameIndex = 19;

bool requesterReversed() {
    const sqle_agent_privatecb* agent = kvtAgentOfThread();
    const sqle_appcb* app = agent ? agent->application : nullptr;
    return app && (app->infoFlags & SQLE_APPINFO_REVERSED) && app->infoCompanion == 0;
}

bool requesterAtLeast(uint32_t release) {
    const sqle_agent_privatecb* agent = kvtAgentOfThread();
    const uint32_t own = agent && agent->application ? agent->application->requesterRelease : 0;
    return own == 0 || sqleCompareIrelno(own, release) >= 0;
}

uint32_t swap(uint32_t v) { return __builtin_bswap32(v); }

SQLUH_TEXT* textsOf(SQLUH_ENTRY_DATA& d, uint32_t i) {
    SQLUH_TEXT* all[] = {&d.objectPart, &d.endTime, &d.firstLog, &d.lastLog, &d.identifier,
                         &d.tableQualifier, &d.tableName, &d.location, &d.comment, &d.commandText};
    return all[i];
}

void reverseNames(SQLUH_TEXT* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        names[i].capacity = swap(names[i].capacity);
        names[i].length = swap(names[i].length);
    }
}

// Every count and length of the entry data in the other byte order.
void reverse(SQLUH_ENTRY_DATA& d) {
    for (uint32_t i = 0; i <= kTexts; ++i) {
        SQLUH_TEXT* t = textsOf(d, i);
        t->capacity = swap(t->capacity);
        t->length = swap(t->length);
    }
    d.tablespaceCapacity = swap(d.tablespaceCapacity);
    d.tablespaceCount = swap(d.tablespaceCount);
}

// A caller's text pointed at the triplet delivered for it, its capacity
// bounded by what the triplet holds. False when the triplet is missing.
bool pointAt(const Block& b, uint32_t k, SQLUH_TEXT& t) {
    const sqle_kvtra_triplet* at = b.at(k);
    if (!at || (t.capacity && (!at->data || at->length == 0))) return false;
    t.buffer = static_cast<char*>(at->data);
    t.capacity = std::min(t.capacity, at->length);
    t.length = 0;
    return true;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluhGetEntry_RouteIn(sqle_kvtra* request) {
    sqlca* ca = replyCa(request);
    if (!ca) return kReplyError;
    Block b{request};
    uint16_t handle = 0, mode = 0;
    if (!b.half(4, &handle)) return refuse(ca, "handle"), kReplyError;
    if (!b.half(5, &mode)) return refuse(ca, "mode"), kReplyError;
    auto* callers = static_cast<SQLUH_ENTRY_DATA*>(b.data(6, sizeof(SQLUH_ENTRY_DATA)));
    if (!callers) return refuse(ca, "entry_data"), kReplyError;
    const bool reversed = requesterReversed();
    SQLUH_ENTRY_DATA d;
    std::memcpy(&d, callers, sizeof d);
    if (reversed) reverse(d);
    std::vector<SQLUH_TEXT> names;
    SQLUH_TEXT* callerNames = nullptr;
    if (!pointAt(b, kCommandTriplet, d.commandText)) return refuse(ca, "command_text"), kReplyError;
    sqlca entryCa{};
    d.errorSqlca = &entryCa;
    if (mode != 1) {
        for (uint32_t i = 0; i < kTexts; ++i)
            if (!pointAt(b, kFirstText + i, *textsOf(d, i))) return refuse(ca, "text"), kReplyError;
        auto* error = static_cast<sqlca*>(b.data(kErrorTriplet, sizeof(sqlca)));
        if (!error) return refuse(ca, "sqlca"), kReplyError;
        d.errorSqlca = error;
        const uint32_t count = d.tablespaceCapacity;
        uint16_t first = 0;
        if (count) {
            const sqle_kvtra_triplet* t = b.at(kNamesTriplet);
            if (!t || !t->data || t->length / sizeof(SQLUH_TEXT) < count || !b.half(kNameIndex, &first) ||
                uint32_t(first) + count > request->count)
                return refuse(ca, "tablespaces"), kReplyError;
            callerNames = static_cast<SQLUH_TEXT*>(t->data);
            names.assign(callerNames, callerNames + count);
            if (reversed) reverseNames(names.data(), count);
            for (uint32_t i = 0; i < count; ++i)
                if (!pointAt(b, first + i, names[i])) return refuse(ca, "tablespaces"), kReplyError;
        }
        d.tablespaces = names.data();
    } else {
        d.tablespaces = nullptr;
        d.tablespaceCapacity = 0;
    }
    sqloinca(ca);
    (void)sqluhScanNext(handle, mode, &d, ca, 0, 0);
    // Back into the caller's records with the caller's own pointers.
    SQLUH_ENTRY_DATA out = d;
    for (uint32_t i = 0; i <= kTexts; ++i) textsOf(out, i)->buffer = textsOf(*callers, i)->buffer;
    out.errorSqlca = callers->errorSqlca;
    out.tablespaces = callers->tablespaces;
    if (mode == 1) out.tablespaceCapacity = callers->tablespaceCapacity;
    for (uint32_t i = 0; callerNames && i < names.size(); ++i) names[i].buffer = callerNames[i].buffer;
    if (reversed) {
        reverse(out);
        reverseNames(names.data(), names.size());
        if (mode != 1) sqle_kvtra_as_brv_sqlca(d.errorSqlca);
    }
    std::memcpy(callers, &out, sizeof out);
    if (callerNames) std::memcpy(callerNames, names.data(), names.size() * sizeof(SQLUH_TEXT));
    return reply(ca);
}

// ------------------------------------------------------------- DRDA form

namespace {

struct Area {
    sqlda* da;
    sqlvar* var(int i) const { return i >= 0 && i < da->sqld ? &da->sqlvar[i].var : nullptr; }
    bool present(int i) const {
        const sqlvar* v = var(i);
        return v && v->sqldata && !(v->sqlind && *v->sqlind == kNull);
    }
    // A text variable's buffer and capacity (its extended length, bounded
    // by its own length); type 453 is not one.
    bool text(int i, SQLUH_TEXT& t) const {
        t = {};
        if (!present(i) || var(i)->sqltype == 453) return false;
        const uint32_t declared = sqlda_extension(da, i)->maxLength;
        t = {static_cast<char*>(var(i)->sqldata), std::min<uint32_t>(declared, var(i)->sqllen), 0};
        return true;
    }
    // An output of at least `size` bytes, marked not null.
    void* out(int i, uint32_t size) const {
        sqlvar* v = var(i);
        if (!v || !v->sqldata || v->sqllen < size) return nullptr;
        if (v->sqlind) *v->sqlind = 0;
        return v->sqldata;
    }
    void putLength(int i, uint32_t length) const {
        if (void* p = out(i, 4)) std::memcpy(p, &length, 4);
        else if (void* q = out(i, 2)) put16(q, uint16_t(std::min<uint32_t>(length, 0xFFFF)));
    }
    bool number(int i, uint32_t* value) const {
        if (!present(i)) return false;
        const sqlvar* v = var(i);
        if (v->sqllen >= 4) std::memcpy(value, v->sqldata, 4);
        else if (v->sqllen >= 2) *value = get16(v->sqldata);
        else return false;
        return true;
    }
};

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluhGetEntryDRDA(sqlda* in, sqlda* /*out: the outputs are the input's*/, sqlca* ca) {
    if (!ca) return kReplyError;
    if (!in || in->sqld < 32 || in->sqld > in->sqln) return refuse(ca, "sqlda"), kReplyError;
    Area a{in};
    uint32_t handle = 0, mode = 0, capacity = 0;
    if (a.present(0) && !a.number(0, &handle)) return refuse(ca, "handle"), kReplyError;
    (void)a.number(1, &mode);
    (void)a.number(2, &capacity);
    const bool reversed = requesterReversed();
    SQLUH_ENTRY_DATA d{};
    std::memcpy(d.eyeCatcher, SQLUH_EYECATCHER, 8);
    (void)a.text(3, d.commandText);
    sqlca entryCa{};
    d.errorSqlca = &entryCa;
    std::vector<SQLUH_TEXT> names;
    const bool own = requesterAtLeast(kNamesRelease);
    if (mode != 1) {
        for (uint32_t i = 0; i < kTexts; ++i) (void)a.text(int(5 + 2 * i), *textsOf(d, i));
        if (a.present(23) && a.var(23)->sqllen >= sizeof(sqlca)) d.errorSqlca = static_cast<sqlca*>(a.var(23)->sqldata);
        if (capacity) {
            // Each name's buffer: its own variable, or one buffer of all with their capacities.
            if (own && in->sqld < int32_t(32 + 2 * capacity)) return refuse(ca, "tablespaces"), kReplyError;
            try {
                names.resize(capacity);
            } catch (const std::bad_alloc&) {
                char text[32];
                std::snprintf(text, sizeof text, "rc = %d", SQLUH_RC_NO_MEMORY);
                (void)sqlt_logerr_str(SQLUH_COMPONENT, kFn, 2, text, nullptr, 0, SQLT_LEVEL_SEVERE);
                return refuse(ca, "memory"), kReplyError;
            }
            if (own) {
                for (uint32_t i = 0; i < capacity; ++i)
                    if (!a.text(int(32 + 2 * i), names[i])) return refuse(ca, "tablespaces"), kReplyError;
            } else {
                SQLUH_TEXT all{};
                if (!a.text(32, all) || !a.present(33) || a.var(33)->sqllen / 4 < capacity)
                    return refuse(ca, "tablespaces"), kReplyError;
                uint64_t at = 0;
                for (uint32_t i = 0; i < capacity; ++i) {
                    uint32_t room = 0;
                    std::memcpy(&room, static_cast<const char*>(a.var(33)->sqldata) + 4 * i, 4);
                    if (reversed) room = swap(room);
                    if (at + room > all.capacity) return refuse(ca, "tablespaces"), kReplyError;
                    names[i] = {all.buffer + at, room, 0};
                    at += room;
                }
            }
        }
        d.tablespaces = names.data();
        d.tablespaceCapacity = capacity;
    }
    sqloinca(ca);
    const int rc = sqluhScanNext(uint16_t(handle), int(mode), &d, ca, 0, 0);
    const auto length = [&](uint32_t v) { return reversed ? swap(v) : v; };
    a.putLength(4, length(d.commandText.length));
    if (rc >= 0 && mode != 1) {
        for (uint32_t i = 0; i < kTexts; ++i) a.putLength(int(6 + 2 * i), length(textsOf(d, i)->length));
        a.putLength(24, length(d.tablespaceCount));
        if (void* p = a.out(25, sizeof d.eid)) std::memcpy(p, &d.eid, sizeof d.eid);
        if (void* p = a.out(26, sizeof d.lsn)) std::memcpy(p, d.lsn, sizeof d.lsn);
        const char letters[] = {d.operation, d.object, d.operationType, d.status, d.deviceType};
        for (int i = 0; i < 5; ++i)
            if (void* p = a.out(27 + i, 1)) *static_cast<char*>(p) = letters[i];
        for (uint32_t i = 0; own && i < names.size() && i < d.tablespaceCount; ++i)
            a.putLength(int(33 + 2 * i), length(names[i].length));
        if (reversed && d.errorSqlca != &entryCa) sqle_kvtra_as_brv_sqlca(d.errorSqlca);
    }
    return reply(ca);
}
