// The clauses that BACKUP, RESTORE and LOAD share: the vendor media and
// their sessions and options, the target lists, the buffer size and the
// compression library and its options; and ROLLFORWARD's CANCEL. Each
// action finds its command's offsets in one row of kMedia.
#include <cstring>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// Where one command keeps its media and compression fields.
struct Media {
    int32_t id;
    uint32_t media, count, list;          // media byte, target or session count, list or library address
    uint32_t library = kNone;             // 256 bytes: the LOAD library's name
    uint32_t libraryEntry = kNone;        // where the list address points, when not at the name
    uint32_t options = kNone;             // 261 bytes: the vendor options
    int slot;                             // the target list's block
    uint32_t buffer = kNone;              // BUFFER n
    uint32_t comprlib = kNone;            // 255 bytes, the options text right after it
    uint32_t compropts = kNone, comproptsLength = kNone;
    const char* growthClause = nullptr;   // the clause code of 1054 when the target list cannot grow
};

const Media kMedia[] = {
    {.id = CLP_CMD_BACKUP, .media = 0x46c, .count = 0x470, .list = 0x474, .library = 0x478, .options = 0x680, .slot = 1,
     .buffer = 0x420, .comprlib = 0x790, .compropts = 0x88f, .comproptsLength = 0xc90},
    {.id = CLP_CMD_RESTORE, .media = 0x760, .count = 0x764, .list = 0x768, .library = 0x76c, .options = 0x974, .slot = 0,
     .buffer = 0x428, .comprlib = 0xa80, .compropts = 0xb7f, .comproptsLength = 0xc84},
    {.id = CLP_CMD_LOAD, .media = 0x1adb4, .count = 0x1adb8, .list = 0x1adbc, .library = 0x1adc4,
     .libraryEntry = 0x1adc0, .slot = 3, .growthClause = "5"},
};

enum : int32_t { kTextVendorOptions = 210, kTextLibrary = 340, kTextTarget = 590, kTextCompropts = 40 };
constexpr size_t kLibraryMax = 255, kOptionsMax = 260, kTargetMax = 255, kComproptsMax = 260;
constexpr uint32_t kTargetEntry = 220, kTargetText = 4, kListStep = 5;
constexpr uint32_t kCompress = 0x78c, kExclude = 0x78e, kRestoreKind = 0x434, kRollforwardAction = 0x14;

const Media* media() {
    for (const Media& m : kMedia)
        if (m.id == clp_cmd_id()) return &m;
    return nullptr;
}

void setMedia(const Media& m, char letter) { clp_put_number(clp_parm(m.media, 1), static_cast<uint8_t>(letter)); }

bool isBackup() { return clp_cmd_id() == CLP_CMD_BACKUP; }

}  // namespace

int clp_act_use_xbsa(sqlagp_parser*) {
    const Media* m = media();
    if (!m) return clp_not_served();
    setMedia(*m, 'X');
    if (clp_cmd_id() == CLP_CMD_LOAD) clp_put_number(clp_parm(m->count, 4), 1);
    return 0;
}

int clp_act_media_use(sqlagp_parser*) {
    const Media* m = media();
    if (!m) return clp_not_served();
    setMedia(*m, 'A');
    clp_put_number(clp_parm(m->count, 4), 1);
    return 0;
}

int clp_act_media_library(sqlagp_parser*) {
    const Media* m = media();
    if (!m || m->library == kNone) return clp_not_served();
    setMedia(*m, 'O');
    clp_put_number(clp_parm(m->count, 4), 1);
    clp_put_number(clp_parm(m->list, 4), CLP_ADDRESS_OFFSET | (m->libraryEntry != kNone ? m->libraryEntry : m->library));
    return clp_copy_token(clp_parm(m->library, kLibraryMax + 1), kLibraryMax, kTextLibrary);
}

int clp_act_sessions(sqlagp_parser*) {
    const Media* m = media();
    return m ? clp_token_to_int(clp_parm(m->count, 4)) : clp_not_served();
}

int clp_act_vendor_options(sqlagp_parser*) {
    const Media* m = media();
    if (!m || m->options == kNone) return clp_not_served();
    return clp_copy_token(clp_parm(m->options, kOptionsMax + 1), kOptionsMax, kTextVendorOptions);
}

// A target of TO or FROM: a new 220-byte entry with the directory or device
// at byte 4. The entry holds 215 characters and its terminator, so a longer
// name is refused rather than written into the next entry. The first target
// "0" or "0:" makes the media byte "U".
int clp_act_media_target(sqlagp_parser*) {
    const Media* m = media();
    if (!m) return clp_not_served();
    const int rc = clp_list_grow(kTargetEntry, clp_parm(m->list, 4), clp_parm(m->count, 4), kListStep, m->slot);
    if (rc == 16 && m->growthClause) clp_msg_1054(cmd_name, m->growthClause);
    if (rc) return rc;
    const uint32_t count = static_cast<uint32_t>(clp_get_number(clp_parm(m->count, 4)));
    uint8_t* entry = clp_list_element(m->slot, kTargetEntry, count - 1);
    if (!entry) return clp_not_served();
    if (int copied = clp_copy_token_into(entry + kTargetText, kTargetEntry - kTargetText, kTargetMax, kTextTarget,
                                         CLP_COPY_PLAIN))
        return copied;
    const char* text = reinterpret_cast<const char*>(entry + kTargetText);
    if (count == 1 && (std::strcmp(text, "0") == 0 || std::strcmp(text, "0:") == 0)) setMedia(*m, 'U');
    return 0;
}

int clp_act_buffer_size(sqlagp_parser*) {
    const Media* m = media();
    if (!m || m->buffer == kNone) return clp_not_served();
    return clp_token_to_uint32(clp_parm(m->buffer, 4));
}

int clp_act_compress(sqlagp_parser*) {
    if (!isBackup()) return clp_not_served();
    clp_put_number(clp_parm(kCompress, 2), 1);
    return 0;
}

int clp_act_compress_exclude(sqlagp_parser*) {
    if (!isBackup()) return clp_not_served();
    clp_put_number(clp_parm(kExclude, 2), 1);
    return 0;
}

// The library's field is 255 bytes wide and the options text follows it at
// once: a name of the full width is stored without its terminator.
int clp_act_comprlib(sqlagp_parser*) {
    const Media* m = media();
    if (!m || m->comprlib == kNone) return clp_not_served();
    return clp_copy_token_in_width(clp_parm(m->comprlib, kLibraryMax), kLibraryMax, kTextLibrary);
}

int clp_act_compropts(sqlagp_parser*) {
    const Media* m = media();
    if (!m || m->compropts == kNone) return clp_not_served();
    // The length is the token's as read, also for NULL.
    clp_put_number(clp_parm(m->comproptsLength, 4), clp_scanner.token_length);
    return clp_copy_token_or_null(clp_parm(m->compropts, kComproptsMax + 1), kComproptsMax, kTextCompropts);
}

int clp_act_compression_library(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_RESTORE) return clp_not_served();
    clp_put_number(clp_parm(kRestoreKind, 4), 6);
    return 0;
}

int clp_act_rollforward_cancel(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_ROLLFORWARD) return clp_not_served();
    clp_put_number(clp_parm(kRollforwardAction, 4), 8);
    return 0;
}
