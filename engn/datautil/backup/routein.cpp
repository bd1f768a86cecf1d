// The backup's entry points: a request block of typed triplets
// (sqlubcka_route_in) and a requester's descriptor areas
// (sqlubcka_route_in_DA), each unpacked into the request's application
// block, its table-space list and its media list for sqlubcka. Every
// length is checked against what the request says it holds before it is
// used: a text longer than its field, a count that its triplet cannot hold
// or an output too small is refused with -2032 naming the field, and
// nothing is allocated for the request.
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "sqlda.h"
#include "sqle.h"
#include "sqlu.h"
#include "sqlubrun.h"

namespace {

constexpr uint16_t kStartRequest = 1;
constexpr uint16_t kParallelLevel = 259, kVendorOptionsLevel = 261;
constexpr uint32_t kStampSize = 15, kIdSize = 33;
constexpr uint32_t kNameField = 8, kLibraryField = 255;
constexpr uint32_t kTbspEntry = 24, kLocalEntry = 220, kVendorEntry = 520;
constexpr int16_t kNull = -1;

bool vendorMedia(char t) { return t == 'A' || t == 'O' || t == 'X'; }

void refuse(sqlca* ca, const char* field) {
    if (!ca) return;
    sqloinca(ca);
    ca->sqlcode = SQLUB_BAD_PARAMETER;
    const size_t n = std::min(std::strlen(field), sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, field, n);
    ca->sqlerrml = int16_t(n);
    std::memcpy(ca->sqlerrp, "SQLUBACB", 8);
}

// A text of at most `field` characters from `data` of `length` bytes: up
// to its zero or its end. False when it is longer than the field.
bool copyText(char* out, const void* data, uint32_t length, uint32_t field) {
    if (!data) return length == 0;
    const char* text = static_cast<const char*>(data);
    const size_t n = strnlen(text, length);
    if (n > field) return false;
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

// The parts of a request that live while sqlubcka runs.
struct Unpacked {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    sqlu_tablespace_bkrst_list tablespaces{};
    int32_t action = 0;
    int32_t parallelism = 0;
    int32_t translate = 0;
    char* timestamp = nullptr;
    char* agentId = nullptr;
    int32_t* status = nullptr;
    uint32_t* sizeMB = nullptr;
    // Scratch outputs of an abort: the requester's areas are never written.
    char scratchStamp[kStampSize] = {};
    char scratchId[kIdSize] = {};
    int32_t scratchStatus = 0;

    Unpacked() {
        std::memcpy(request.eyecatcher, "SQLUBACB", 8);
        timestamp = scratchStamp;
        agentId = scratchId;
        status = &scratchStatus;
    }
    uint32_t call(sqlca* ca) {
        *status = 0;
        const bool start = action == SQLUB_ACTION_START || action == SQLUB_ACTION_NO_INTERRUPT ||
                           action == SQLUB_ACTION_PARM_PAUSE || action == SQLUB_ACTION_PARM_CHECK;
        return sqlubcka(action, timestamp, agentId, parallelism, sizeMB, status, &request,
                        start && request.backupType == 3 ? &tablespaces : nullptr, start ? &media : nullptr,
                        translate, ca);
    }
};

// ------------------------------------------------------------ request block

struct Block {
    const sqle_kvtra* r;
    const sqle_kvtra_triplet* at(uint32_t k) const { return k < r->count ? &r->triplet[k] : nullptr; }
    // Triplet k's data when it holds at least `size` bytes.
    void* data(uint32_t k, uint32_t size) const {
        const sqle_kvtra_triplet* t = at(k);
        return t && t->data && t->length >= size ? t->data : nullptr;
    }
    bool word(uint32_t k, uint32_t* out) const {
        const void* d = data(k, 4);
        if (d) std::memcpy(out, d, 4);
        return d != nullptr;
    }
};

// The start request's triplets; false with the refused field named.
bool unpackStart(const Block& b, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    const sqle_kvtra_triplet* name = b.at(4);
    const sqle_kvtra_triplet* alias = b.at(20);
    if (!name || !copyText(r.name, name->data, name->length, kNameField)) return *field = "name", false;
    if (!alias || !copyText(r.dbAlias, alias->data, alias->length, kNameField)) return *field = "alias", false;
    uint32_t action = 0, options = 0, media = 0, sessions = 0;
    if (!b.word(7, &action)) return *field = "action", false;
    u.action = int32_t(action);
    if (!b.word(8, &r.bufferPages) || !b.word(9, &options) || !b.word(10, &r.bufferCount))
        return *field = "options", false;
    r.backupType = options & 0x0F;
    r.incremental = options & 0xF0;
    u.timestamp = static_cast<char*>(b.data(17, kStampSize));
    u.agentId = static_cast<char*>(b.data(18, kIdSize));
    u.status = static_cast<int32_t*>(b.data(19, 4));
    if (!u.timestamp || !u.agentId || !u.status) return *field = "output", false;
    if (b.r->releaseLevel >= kParallelLevel) {
        uint32_t parallelism = 0;
        if (!b.word(21, &parallelism)) return *field = "parallelism", false;
        u.parallelism = int32_t(parallelism);
        u.sizeMB = static_cast<uint32_t*>(b.data(22, 4));
        if (!u.sizeMB) return *field = "output", false;
    }
    if (r.backupType == 3) {
        uint32_t count = 0;
        if (!b.word(11, &count)) return *field = "tablespace_num", false;
        const sqle_kvtra_triplet* names = b.at(12);
        if (count && (!names || !names->data || names->length / kTbspEntry < count))
            return *field = "tablespace_list", false;
        u.tablespaces.num_entry = count;
        u.tablespaces.tablespace = count ? static_cast<sqlu_tablespace_entry*>(names->data) : nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (strnlen(u.tablespaces.tablespace[i].tablespace_entry, 20) == 20) return *field = "tablespace_list", false;
    }
    const void* type = b.data(13, 1);
    if (!type || !b.word(14, &sessions)) return *field = "media_type", false;
    media = *static_cast<const uint8_t*>(type);
    u.media.media_type = char(media);
    u.media.sessions = int32_t(sessions);
    const uint64_t count = sessions ? sessions : 1;
    if (u.media.media_type == 'L') {
        const sqle_kvtra_triplet* t = b.at(15);
        if (!t || !t->data || t->length / kLocalEntry < count) return *field = "media_list", false;
        u.media.target.other = t->data;
    } else if (vendorMedia(u.media.media_type)) {
        const sqle_kvtra_triplet* t = b.at(16);
        const uint64_t need = u.media.media_type == 'O' ? count * kVendorEntry : 0;
        if (!t || (need && (!t->data || t->length < need))) return *field = "media_list", false;
        u.media.target.other = t->data;
        if (b.r->releaseLevel >= kVendorOptionsLevel) {
            const sqle_kvtra_triplet* o = b.at(24);
            if (o && o->length && !o->data) return *field = "vendor_options", false;
            r.vendorOptionsLength = o ? o->length : 0;
            r.vendorOptions = o && o->length ? o->data : nullptr;
        }
    }
    u.translate = 1;
    return true;
}

// ------------------------------------------------------- descriptor areas

struct Area {
    sqlda* da;
    sqlvar* var(int i) const { return i < da->sqld ? &da->sqlvar[i].var : nullptr; }
    void* data(int i, uint32_t size) const {
        sqlvar* v = var(i);
        return v && v->sqldata && v->sqllen >= size ? v->sqldata : nullptr;
    }
    bool null(int i) const {
        sqlvar* v = var(i);
        return !v || (v->sqlind && *v->sqlind == kNull);
    }
    bool word(int i, uint32_t* out) const {
        const void* d = data(i, 4);
        if (d) std::memcpy(out, d, 4);
        return d != nullptr;
    }
    // The 32-bit length of a variable-length variable, at the start of its
    // extended entry.
    uint32_t longLength(int i) const { return sqlda_extension(da, i)->maxLength; }
    void hide(int i) const {
        if (sqlvar* v = var(i); v && v->sqlind) *v->sqlind = kNull;
    }
};

bool unpackDaStart(const Area& a, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    const int used = a.da->sqld;
    if (used < 17) return *field = "sqlda", false;
    u.status = static_cast<int32_t*>(a.data(1, 4));
    u.timestamp = static_cast<char*>(a.data(2, kStampSize));
    u.agentId = static_cast<char*>(a.data(3, kIdSize));
    if (!u.status || !u.timestamp || !u.agentId) return *field = "output", false;
    const sqlvar* name = a.var(4);
    const sqlvar* alias = a.var(5);
    if (!copyText(r.name, name->sqldata, name->sqllen, kNameField)) return *field = "name", false;
    if (!copyText(r.dbAlias, alias->sqldata, alias->sqllen, kNameField)) return *field = "alias", false;
    uint32_t options = 0, parallelism = 0, sessions = 0;
    if (!a.word(6, &options) || !a.word(7, &r.bufferPages) || !a.word(8, &r.bufferCount) || !a.word(9, &parallelism))
        return *field = "options", false;
    r.options = options;
    r.backupType = options & 0x0F;
    r.incremental = options & 0x30;
    r.online = (options >> 8) & 1;
    r.compress = (options >> 10) & 1;
    r.excludeLibrary = (options >> 11) & 1;
    u.parallelism = int32_t(parallelism);
    u.sizeMB = static_cast<uint32_t*>(a.data(10, 4));
    if (!u.sizeMB) return *field = "output", false;
    if (r.backupType == 3) {
        uint32_t count = 0;
        if (!a.word(11, &count)) return *field = "tablespace_num", false;
        const sqlvar* names = a.var(12);
        if (count && (!names->sqldata || uint32_t(names->sqllen) / kTbspEntry < count))
            return *field = "tablespace_list", false;
        u.tablespaces.num_entry = count;
        u.tablespaces.tablespace = count ? static_cast<sqlu_tablespace_entry*>(names->sqldata) : nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (strnlen(u.tablespaces.tablespace[i].tablespace_entry, 20) == 20) return *field = "tablespace_list", false;
    }
    const void* type = a.data(13, 1);
    if (!type || !a.word(14, &sessions)) return *field = "media_type", false;
    u.media.media_type = *static_cast<const char*>(type);
    u.media.sessions = int32_t(sessions);
    const uint64_t count = sessions ? sessions : 1;
    const sqlvar* targets = a.var(15);
    if (u.media.media_type == 'L') {
        if (!targets->sqldata || uint32_t(targets->sqllen) / kLocalEntry < count) return *field = "media_list", false;
        u.media.target.other = targets->sqldata;
    } else if (vendorMedia(u.media.media_type)) {
        if (u.media.media_type == 'O' && (!targets->sqldata || uint64_t(targets->sqllen) < count * kVendorEntry))
            return *field = "media_list", false;
        u.media.target.other = targets->sqldata;
        if (!a.null(16)) {
            r.vendorOptionsLength = a.longLength(16);
            r.vendorOptions = a.var(16)->sqldata;
            if (r.vendorOptionsLength && !r.vendorOptions) return *field = "vendor_options", false;
        }
    }
    for (int i : {4, 5, 6, 7, 8, 9, 11, 13, 14, 16}) a.hide(i);
    if (used > 18) {
        if (!a.null(17)) {
            const uint32_t length = a.longLength(17);
            if (length > kLibraryField || !a.var(17)->sqldata) return *field = "compr_library", false;
            std::memcpy(r.comprLibrary, a.var(17)->sqldata, length);
            r.comprLibrary[length] = 0;
        }
        if (!a.null(18)) {
            r.comprOptionsLength = a.longLength(18);
            r.comprOptions = static_cast<const char*>(a.var(18)->sqldata);
            if (r.comprOptionsLength && !r.comprOptions) return *field = "compr_options", false;
        }
        uint32_t job = 0;
        if (used > 19 && a.word(19, &job)) r.jobValue = job;
        for (int i : {17, 18, 19}) a.hide(i);
    }
    u.translate = 1;
    return true;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqlubcka_route_in(sqle_kvtra* request) {
    if (!request || request->count == 0) return SQLUB_REPLY_CONDITION;
    Block b{request};
    auto* ca = static_cast<sqlca*>(b.data(0, sizeof(sqlca)));
    Unpacked u;
    const sqle_kvtra_triplet* mode = b.at(2);
    if (mode && mode->data && mode->length >= 4) {
        const char c = static_cast<const char*>(mode->data)[3];
        u.request.online = c == 'S' ? 1 : 0;
    }
    uint32_t action = 0;
    if (!b.word(request->requestType == kStartRequest ? 7 : 4, &action)) {
        refuse(ca, "action");
        return SQLUB_REPLY_CONDITION;
    }
    u.action = int32_t(action);
    if (u.action == SQLUB_ACTION_ABORT) return u.call(ca);
    const char* field = nullptr;
    if (request->requestType == kStartRequest) {
        if (!unpackStart(b, u, &field)) {
            refuse(ca, field);
            return SQLUB_REPLY_CONDITION;
        }
    } else {
        u.status = static_cast<int32_t*>(b.data(3, 4));
        u.timestamp = static_cast<char*>(b.data(5, kStampSize));
        u.agentId = static_cast<char*>(b.data(6, kIdSize));
        if (!u.status || !u.timestamp || !u.agentId) {
            refuse(ca, "output");
            return SQLUB_REPLY_CONDITION;
        }
        std::memset(u.timestamp, 0, kStampSize);
        std::memset(u.agentId, 0, kIdSize);
    }
    return u.call(ca);
}

extern "C" KVT_EXPORT int32_t sqlubcka_route_in_DA(sqlda* in, sqlda* out, sqlca* ca) {
    (void)out;
    if (!in || in->sqld < 1 || in->sqld > in->sqln) {
        refuse(ca, "sqlda");
        return ca ? ca->sqlcode : SQLUB_BAD_PARAMETER;
    }
    Area a{in};
    Unpacked u;
    uint32_t action = 0;
    if (!a.word(0, &action)) {
        refuse(ca, "action");
        return ca ? ca->sqlcode : SQLUB_BAD_PARAMETER;
    }
    a.hide(0);
    u.action = int32_t(action);
    const char* field = nullptr;
    switch (u.action) {
    case SQLUB_ACTION_START:
    case SQLUB_ACTION_NO_INTERRUPT:
    case SQLUB_ACTION_PARM_PAUSE:
    case SQLUB_ACTION_PARM_CHECK:
        if (!unpackDaStart(a, u, &field)) {
            refuse(ca, field);
            return ca ? ca->sqlcode : SQLUB_BAD_PARAMETER;
        }
        break;
    case SQLUB_ACTION_CONTINUE:
    case SQLUB_ACTION_TERMINATE:
    case SQLUB_ACTION_DEVICE_TERMINATE:
        u.status = static_cast<int32_t*>(a.data(1, 4));
        u.timestamp = static_cast<char*>(a.data(2, kStampSize));
        u.agentId = static_cast<char*>(a.data(3, kIdSize));
        if (!u.status || !u.timestamp || !u.agentId) {
            refuse(ca, "output");
            return ca ? ca->sqlcode : SQLUB_BAD_PARAMETER;
        }
        std::memset(u.timestamp, 0, kStampSize);
        std::memset(u.agentId, 0, kIdSize);
        break;
    default:
        break;  // scratch outputs
    }
    (void)u.call(ca);
    return ca ? ca->sqlcode : 0;
}
