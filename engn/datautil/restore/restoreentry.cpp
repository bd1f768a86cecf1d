// The restore's entry points: a request block of numbered triplets
// (sqludrsa_route_in) and a requester's descriptor areas
// (sqludrsa_route_in_DA), each unpacked into a restore application block,
// a table-space list and a media list on its own stack and handed to the
// automatic incremental restore controller. Every text is bounded to its
// member and every count to what its triplet or variable holds: a request
// that lies is refused with -2032 naming the argument, and nothing is
// written into the caller's buffers.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "kvtexport.h"
#include "restoreentry.h"
#include "restorerun.h"
#include "sqlda.h"
#include "sqle.h"
#include "sqlescoord.h"
#include "sqlo.h"
#include "sqlu.h"
#include "sqlubapp.h"
#include "sqludaut.h"

namespace {

constexpr uint16_t kFullForm = 3;
constexpr uint16_t kParallelLevel = 259, kVendorOptionsLevel = 261;
// 15 is 14 digits and the closing zero; 33 is the least room a caller must give for the agent id.
constexpr uint32_t kStampSize = 15, kIdSize = 33;
constexpr uint32_t kAliasField = 8, kTextField = 255, kLibraryField = 255;
// Just -1 counts as null here; a variable without an indicator counts as present.
constexpr int16_t kNull = -1;
// The release from which a requester sends option flag B.
constexpr uint32_t kFlagBRelease = 0x2050000;

bool vendorMedia(char t) { return t == 'A' || t == 'O' || t == 'X'; }
bool separator(char c) { return c == '/' || c == '\\'; }

// Resets the whole sqlca first, so no field of an earlier call remains. The argument's name is cut
// to the message area and counted, not terminated: "action" gives length 6.
void refuse(sqlca* ca, const char* field) {
    if (!ca) return;
    sqloinca(ca);
    ca->sqlcode = SQLUD_SQLCODE_BAD_PARM;
    const size_t n = std::min(std::strlen(field), sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, field, n);
    ca->sqlerrml = int16_t(n);
    std::memcpy(ca->sqlerrp, "SQLURACB", 8);
}

// A text of at most `field` characters from `length` bytes at `data`: up to
// its zero or its end. False when it is longer than the field.
bool copyText(char* out, const void* data, uint32_t length, uint32_t field) {
    // No data is a valid empty text: out is not written, so the member keeps the value it had.
    if (!data || length == 0) return length == 0 || !data;
    const char* text = static_cast<const char*>(data);
    // Looks no further than the given length, so the caller's text need not be terminated. For a
    // field of 8, "SAMPLE" is copied with n = 6, and nine letters are refused.
    const size_t n = strnlen(text, length);
    if (n > field) return false;
    std::memcpy(out, text, n);
    // Needs field + 1 bytes at out.
    out[n] = 0;
    return true;
}

// An image time stamp: at most 14 digits.
bool copyStamp(char* out, const void* data, uint32_t length) {
    if (!copyText(out, data, length, kStampSize - 1)) return false;
    // Fewer than 14 digits pass, and so does an empty text; one character other than a digit
    // refuses the whole stamp.
    for (const char* p = out; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The log target with one separator at its end: the member's 255
// characters must hold it.
bool copyLogTarget(char* out, const void* data, uint32_t length) {
    char text[kTextField + 1] = {};
    if (!copyText(text, data, length, kTextField)) return false;
    const size_t n = std::strlen(text);
    if (n == 0) return true;
    if (!separator(text[n - 1])) {
        // 254 characters without a separator become 255 with it; 255 without one are refused, not
        // cut. A text that already ends in either slash is kept as it is.
        if (n + 1 > kTextField) return false;
        // The array was zeroed, so the byte after the new separator already ends the text.
        text[n] = '/';
    }
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
}

// The table-space names of a list: each terminated inside its 20 bytes.
bool namesTerminated(const sqlu_tablespace_bkrst_list& list) {
    // Reads num_entry entries, so the count must have been checked against the buffer first; both
    // callers do that. A count of 0 leaves the pointer untouched.
    for (uint32_t i = 0; i < list.num_entry; ++i)
        if (strnlen(list.tablespace[i].tablespace_entry, SQLUD_TS_NAME) == SQLUD_TS_NAME) return false;
    return true;
}

using Unpacked = SQLUD_ENTRY_ARGS;

// Passes the addresses of members of u, which lives on the entry point's stack, so they are good
// for the length of this call.
uint32_t callController(Unpacked& u, sqlca* ca) {
    *u.status = 0;
    return sqludautController(u.action, u.automatic, u.timestamp, u.agentId, u.parallelism, u.passThrough, u.status,
                              u.flags, &u.request, &u.tablespaces, &u.media, u.translate, ca);
}

// ------------------------------------------------------------ request block

struct Block {
    // The accessors turn a triplet beyond the count into null, 0 or false, so optional arguments
    // of shorter requests need no test of their own.
    const sqle_kvtra* r;
    const sqle_kvtra_triplet* at(uint32_t k) const { return k < r->count ? &r->triplet[k] : nullptr; }
    uint32_t length(uint32_t k) const { return at(k) ? at(k)->length : 0; }
    // Triplet k's data when it holds at least `size` bytes.
    void* data(uint32_t k, uint32_t size) const {
        const sqle_kvtra_triplet* t = at(k);
        return t && t->data && t->length >= size ? t->data : nullptr;
    }
    // On false the output is untouched, which is why callers may drop the result and keep a
    // default. The bytes are copied because the caller's data need not be aligned.
    bool word(uint32_t k, uint32_t* out) const {
        const void* d = data(k, 4);
        if (d) std::memcpy(out, d, 4);
        return d != nullptr;
    }
    // A 16- or 32-bit number (its low 16 bits).
    uint16_t half(uint32_t k) const {
        // A missing number gives 0, which is not the full form's value, so such a request is read
        // as the short form.
        const sqle_kvtra_triplet* t = at(k);
        if (!t || !t->data || t->length < 2) return 0;
        uint16_t v = 0;
        std::memcpy(&v, t->data, 2);
        return v;
    }
    bool text(uint32_t k, char* out, uint32_t field) const {
        const sqle_kvtra_triplet* t = at(k);
        // A triplet that is not there is accepted, leaving the member as it was.
        return !t || copyText(out, t->data, t->length, field);
    }
};

// The outputs of every form: false names the one missing.
bool outputs(const Block& b, Unpacked& u, uint32_t statusAt, uint32_t idAt, uint32_t flagsAt) {
    // These point straight into the caller's memory, where the results go; the size checks are
    // what keeps those writes inside it.
    u.status = static_cast<int32_t*>(b.data(statusAt, 4));
    u.agentId = static_cast<char*>(b.data(idAt, kIdSize));
    u.flags = static_cast<int32_t*>(b.data(flagsAt, 4));
    return u.status && u.agentId && u.flags;
}

bool unpackMedia(const Block& b, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    uint32_t sessions = 0;
    const void* type = b.data(19, 1);
    // The comma expression sets the name and yields false in one statement, a form used throughout
    // the unpacking. The session limit keeps the int32_t conversion below exact.
    if (!type || !b.word(20, &sessions) || sessions > INT32_MAX) return *field = "media_type", false;
    u.media.media_type = *static_cast<const char*>(type);
    u.media.sessions = int32_t(sessions);
    // Zero sessions still need one target. In 64 bits the product with the entry size cannot
    // overflow.
    const uint64_t count = sessions ? sessions : 1;
    if (u.media.media_type == 'L') {
        const sqle_kvtra_triplet* t = b.at(21);
        // Whole entries are counted: for 3 sessions a list one byte short of three entries divides
        // to 2 and is refused.
        if (!t || !t->data || t->length / SQLUD_LOCAL_ENTRY < count) return *field = "media_list", false;
        u.media.target.other = t->data;
    } else if (vendorMedia(u.media.media_type)) {
        const sqle_kvtra_triplet* t = b.at(22);
        // Type 'O' must bring an entry per session; 'A' and 'X' may come without a list and then
        // get a null target.
        const uint64_t need = u.media.media_type == 'O' ? count * SQLUD_VENDOR_ENTRY : 0;
        if (need && (!t || !t->data || t->length < need)) return *field = "media_list", false;
        u.media.target.other = t ? t->data : nullptr;
        if (b.r->releaseLevel >= kVendorOptionsLevel) {
            const sqle_kvtra_triplet* o = b.at(33);
            if (o && o->length && !o->data) return *field = "vendor_options", false;
            // An absent or empty option area ends as length 0 with a null pointer, so the two
            // agree.
            r.vendorOptionsLength = o ? o->length : 0;
            r.vendorOptions = o && o->length ? o->data : nullptr;
        }
    }
    return true;
}

// The full form's triplets; false with the refused argument named.
bool unpackFull(const Block& b, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    const uint32_t n = b.r->count;
    const bool recent = b.r->releaseLevel >= kParallelLevel;
    if (!b.text(8, r.sourceAlias, kAliasField)) return *field = "source_alias", false;
    if (!b.text(4, r.targetAlias, kAliasField)) return *field = "target_alias", false;
    if (n > 25 && !b.text(25, r.dbAlias, kAliasField)) return *field = "alias", false;
    if (!b.text(9, r.string1, kTextField)) return *field = "target_path", false;
    uint32_t type = 0;
    if (!b.word(7, &u.action)) return *field = "action", false;
    // A copy of the action as the caller gave it, inside the request block.
    r.callerAction = int32_t(u.action);
    (void)b.word(24, &r.withoutRollforward);
    if (!b.word(10, &r.bufferPages) || !b.word(11, &r.bufferCount) || !b.word(12, &type))
        return *field = "options", false;
    // The word is split: 0x114 is type 4, incremental 0x10 and automatic. Type 5 ignores the upper
    // bits.
    r.backupType = type & 0x0F;
    if (r.backupType != 5) {
        r.incremental = type & 0xF0;
        u.automatic = (type & 0x100) != 0;
    }
    if (recent) {
        (void)b.word(28, &r.online);
    } else {
        // Older requesters have no online triplet and say it through the type: 3 becomes type 4
        // with online 1, any other type is offline.
        r.online = r.backupType == 3 ? 1 : 0;
        if (r.backupType == 3) r.backupType = 4;
    }
    if (b.length(13)) {
        // Not null here, since length returned more than 0 for the same triplet.
        const sqle_kvtra_triplet* t = b.at(13);
        if (!copyStamp(r.imageTimestamp, t->data, t->length)) return *field = "timestamp", false;
        // Points into u itself, so copying u would leave the copy's pointer aimed at the first
        // object.
        u.timestamp = r.imageTimestamp;
    }
    if (!outputs(b, u, 23, 14, 15)) return *field = "output", false;
    if (recent) {
        (void)b.word(26, &u.parallelism);
        u.passThrough = b.at(27) ? b.at(27)->data : nullptr;
    }
    if (n > 30 && b.length(30) && !copyLogTarget(r.logTarget, b.at(30)->data, b.length(30)))
        return *field = "log_target", false;
    // The default for requests too old or too short to carry triplet 32.
    r.optionFlagA = 1;
    if (recent && n > 31) {
        if (!b.text(31, r.string2, kTextField)) return *field = "report_file", false;
        (void)b.word(32, &r.optionFlagA);
    }
    if (b.length(17)) {
        uint32_t count = 0;
        if (!b.word(17, &count)) return *field = "tablespace_num", false;
        const sqle_kvtra_triplet* names = b.at(18);
        // Dividing the length avoids the overflow that count times entry size could have with a
        // large count from the caller.
        if (count && (!names || !names->data || names->length / SQLUD_TS_ENTRY < count))
            return *field = "tablespace_list", false;
        u.tablespaces.num_entry = count;
        u.tablespaces.tablespace = count ? static_cast<sqlu_tablespace_entry*>(names->data) : nullptr;
        if (!namesTerminated(u.tablespaces)) return *field = "tablespace_list", false;
        // A table-space count given with type 0 turns the request into type 4.
        if (r.backupType == 0) r.backupType = 4;
    }
    if (!unpackMedia(b, u, field)) return false;
    u.translate = true;
    return true;
}

// ------------------------------------------------------- descriptor areas

struct Area {
    // The counterpart of Block for a descriptor: a variable at or beyond sqld reads as missing.
    sqlda* da;
    sqlvar* var(int i) const { return i < da->sqld ? &da->sqlvar[i].var : nullptr; }
    // Does not look at the null indicator; where null matters, null is asked first.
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
    bool text(int i, char* out, uint32_t field) const {
        // A null variable leaves the member unchanged and counts as success.
        if (null(i)) return true;
        const sqlvar* v = var(i);
        return copyText(out, v->sqldata, v->sqllen, field);
    }
    // The 32-bit length of a variable-length variable, in its extended entry.
    uint32_t longLength(int i) const { return sqlda_extension(da, i)->maxLength; }
    // Writes -1 into the caller's own indicator, so a later unpacking of the same descriptor sees
    // the variable as null.
    void hide(int i) const {
        if (sqlvar* v = var(i); v && v->sqlind) *v->sqlind = kNull;
    }
};

bool daOutputs(const Area& a, Unpacked& u) {
    u.status = static_cast<int32_t*>(a.data(1, 4));
    u.agentId = static_cast<char*>(a.data(2, kIdSize));
    u.flags = static_cast<int32_t*>(a.data(3, 4));
    return u.status && u.agentId && u.flags;
}

// Whether the requester is recent enough for option flag B: a requester of
// the engine's own release (no other release recorded) is.
bool requesterAtLeast(uint32_t release) {
    const sqle_agent_privatecb* agent = kvtAgentOfThread();
    // With no agent or application on the thread the release is 0 and counts as recent.
    const uint32_t own = agent && agent->application ? agent->application->requesterRelease : 0;
    return own == 0 || sqleCompareIrelno(own, release) >= 0;
}

// Keeps the rules of unpackMedia, with the vendor options told by the null indicator instead of
// the requester's level.
bool unpackDaMedia(const Area& a, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    uint32_t sessions = 0;
    const void* type = a.data(17, 1);
    if (!type || !a.word(18, &sessions) || sessions > INT32_MAX) return *field = "media_type", false;
    u.media.media_type = *static_cast<const char*>(type);
    u.media.sessions = int32_t(sessions);
    const uint64_t count = sessions ? sessions : 1;
    const sqlvar* targets = a.var(19);
    if (u.media.media_type == 'L') {
        if (!targets || !targets->sqldata || uint32_t(targets->sqllen) / SQLUD_LOCAL_ENTRY < count)
            return *field = "media_list", false;
        u.media.target.other = targets->sqldata;
    } else if (vendorMedia(u.media.media_type)) {
        if (u.media.media_type == 'O' &&
            (!targets || !targets->sqldata || uint64_t(targets->sqllen) < count * SQLUD_VENDOR_ENTRY))
            return *field = "media_list", false;
        u.media.target.other = targets ? targets->sqldata : nullptr;
        if (!a.null(20)) {
            // The length comes from the extended entry, since sqllen is a 16-bit field.
            r.vendorOptionsLength = a.longLength(20);
            r.vendorOptions = a.var(20)->sqldata;
            if (r.vendorOptionsLength && !r.vendorOptions) return *field = "vendor_options", false;
        }
    }
    return true;
}

bool unpackDaStart(const Area& a, Unpacked& u, const char** field) {
    SQLU_BAPP_CB& r = u.request;
    // Variables 0 to 19 must exist; 20 to 22 are optional and are tested one by one below.
    if (a.da->sqld < 20) return *field = "sqlda", false;
    if (!daOutputs(a, u)) return *field = "output", false;
    u.translate = true;
    if (!a.null(4)) {
        const sqlvar* v = a.var(4);
        if (!copyStamp(r.imageTimestamp, v->sqldata, v->sqllen)) return *field = "timestamp", false;
        u.timestamp = r.imageTimestamp;
    }
    if (!a.text(5, r.sourceAlias, kAliasField)) return *field = "source_alias", false;
    if (!a.text(6, r.dbAlias, kAliasField)) return *field = "alias", false;
    if (!a.text(7, r.targetAlias, kAliasField)) return *field = "target_alias", false;
    uint32_t options = 0;
    if (!a.word(8, &options) || !a.word(9, &r.bufferPages) || !a.word(10, &r.bufferCount) ||
        !a.word(11, &u.parallelism))
        return *field = "options", false;
    // One word carries what the block form spreads over several triplets. 0x254 gives type 4,
    // incremental 0x10, online 1, optionFlagA 0, withoutRollforward 1 and not automatic.
    r.options = options;
    r.backupType = options & 0x0F;
    r.online = (options >> 6) & 1;
    r.optionFlagA = (options >> 7) & 1;
    r.withoutRollforward = (options >> 9) & 1;
    r.optionFlagB = requesterAtLeast(kFlagBRelease) ? (options >> 10) & 1 : 0;
    if (r.backupType != 5 && r.backupType != 6) {
        // Two bits here against four in the block form, because bits 6 and 7 of this word are
        // online and optionFlagA.
        r.incremental = options & 0x30;
        u.automatic = (options & 0x100) != 0;
    }
    if (!a.text(12, r.string1, kTextField)) return *field = "target_path", false;
    if (!a.null(13) && !copyLogTarget(r.logTarget, a.var(13)->sqldata, a.var(13)->sqllen))
        return *field = "log_target", false;
    if (!a.text(14, r.string2, kTextField)) return *field = "report_file", false;
    if (!a.null(15)) {
        uint32_t count = 0;
        if (!a.word(15, &count)) return *field = "tablespace_num", false;
        const sqlvar* names = a.var(16);
        if (count && (!names || !names->sqldata || uint32_t(names->sqllen) / SQLUD_TS_ENTRY < count))
            return *field = "tablespace_list", false;
        u.tablespaces.num_entry = count;
        u.tablespaces.tablespace = count ? static_cast<sqlu_tablespace_entry*>(names->sqldata) : nullptr;
        if (!namesTerminated(u.tablespaces)) return *field = "tablespace_list", false;
    }
    if (!unpackDaMedia(a, u, field)) return false;
    const bool compression = a.da->sqld >= 22;
    if (compression && !a.null(21)) {
        const uint32_t length = a.longLength(21);
        // 255 bytes fit with their closing zero, 256 are refused. The area is counted and not
        // terminated, so the zero is added after the copy.
        if (length > kLibraryField || (length && !a.var(21)->sqldata)) return *field = "compr_library", false;
        if (length) std::memcpy(r.comprLibrary, a.var(21)->sqldata, length);
        r.comprLibrary[length] = 0;
    }
    if (a.da->sqld >= 23 && !a.null(22)) {
        r.comprOptionsLength = a.longLength(22);
        // The options stay in the caller's buffer, which must remain valid while the controller
        // runs.
        r.comprOptions = static_cast<const char*>(a.var(22)->sqldata);
        if (r.comprOptionsLength && !r.comprOptions) return *field = "compr_options", false;
    }
    // Last on purpose: null reads these indicators, so hiding earlier would make arguments vanish.
    // A request refused above keeps them; the pointers already taken into u still work.
    for (int i = 3; i <= 15; ++i) a.hide(i);
    for (int i : {17, 18, 20}) a.hide(i);
    if (compression)
        for (int i : {21, 22}) a.hide(i);
    return true;
}

// These actions bring the complete argument list; for others the descriptor is read for the action
// and, with 1, 2 and 9, the outputs.
bool startLike(uint32_t a) {
    return a == 0 || a == 3 || a == 10 || a == 11 || a == 13 || a == 100 || a == 101;
}

}  // namespace

// Returns null when the request is accepted, otherwise the name of the refused argument for refuse
// to put in the sqlca.
const char* sqludUnpackRequest(const sqle_kvtra* request, SQLUD_ENTRY_ARGS& u) {
    Block b{request};
    const bool full = b.half(1) == kFullForm;
    // The forms number their triplets differently: the action is 7 in the full form and 4 in the
    // short one, the outputs 23, 14 and 15 against 3, 6 and 7.
    if (!b.word(full ? 7 : 4, &u.action)) return "action";
    // This action needs no other argument, so nothing more is checked.
    if (u.action == uint32_t(SQLUD_ACTION_INTERNAL_TERMINATE)) return nullptr;
    const char* field = nullptr;
    if (full) return unpackFull(b, u, &field) ? nullptr : field;
    return outputs(b, u, 3, 6, 7) ? nullptr : "output";
}

const char* sqludUnpackDescriptor(sqlda* in, SQLUD_ENTRY_ARGS& u) {
    // Checked before any variable is touched, as sqld must lie within the sqln entries allocated.
    if (!in || in->sqld < 1 || in->sqld > in->sqln) return "sqlda";
    Area a{in};
    std::memcpy(u.request.eyecatcher, "SQLURACB", 8);
    u.request.size = 1172;
    if (!a.word(0, &u.action)) return "action";
    // Hidden right after it was read; word ignores indicators, so the action can still be read on
    // a later call.
    a.hide(0);
    const char* field = nullptr;
    if (startLike(u.action)) return unpackDaStart(a, u, &field) ? nullptr : field;
    if ((u.action == 1 || u.action == 2 || u.action == 9) && !daOutputs(a, u)) return "output";
    return nullptr;
}

extern "C" KVT_EXPORT uint32_t sqludrsa_route_in(sqle_kvtra* request) {
    constexpr uint32_t kRefused = SQLUD_RESULT_ERROR | SQLUD_RESULT_ENDED;
    if (!request || request->count == 0) return kRefused;
    // Without a complete sqlca in triplet 0 there is nowhere to name a refused argument, and the
    // result bits alone report the failure.
    auto* ca = static_cast<sqlca*>(Block{request}.data(0, sizeof(sqlca)));
    if (!ca) return kRefused;
    Unpacked u;
    if (const char* field = sqludUnpackRequest(request, u)) {
        refuse(ca, field);
        return kRefused;
    }
    // Returns the controller's result bits, while the descriptor entry returns the sqlcode.
    return callController(u, ca);
}

extern "C" KVT_EXPORT uint32_t sqludrsa_route_in_DA(sqlda* in, sqlda* /*out: not used*/, sqlca* ca) {
    if (!ca) return uint32_t(SQLUD_SQLCODE_BAD_PARM);
    Unpacked u;
    if (const char* field = sqludUnpackDescriptor(in, u)) {
        refuse(ca, field);
        return uint32_t(ca->sqlcode);
    }
    (void)callController(u, ca);
    // The controller's own result is dropped; callers get the sqlcode as unsigned, so -2032
    // arrives as 0xFFFFF810.
    return uint32_t(ca->sqlcode);
}
