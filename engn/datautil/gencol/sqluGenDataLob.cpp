// The data formatter's LOB inputs: each LOB reference's value as the
// section reads it. A LOB value of a load's row is its piece list (the
// reader's LOB header). Plain values (of another type) and single pieces
// in memory go as they are; a LOB file's value is read in chunks (with its code-page conversion)
// into a LOB handle, and so is a value of several pieces; the section then
// gets a one-piece list naming the handle. Each reference holds at most one
// handle, freed when the next row needs one and at term.
#include <algorithm>
#include <cstring>

#include "rowwrite.h"
#include "sqlca.h"
#include "sqldlob.h"
#include "sqlofile.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluGenDataFormatter.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqlucodepage.h"
#include "sqluint.h"

namespace {

constexpr const char* kProbe = "SQLUGENC";
constexpr const char* kModule = "sqluGenDataFormatter";

// A failed step: the code into the sqlca by the reason-code rule, the text
// to the diagnostic log; the code is the result.
int failed(sqle_agent_privatecb* agent, struct sqlca* ca, int32_t code, const char* text, int line) {
    (void)sqluCatRule(agent, ca, kProbe, code, text, kModule, line);
    return code;
}

// A one-piece list in `list`: `kind` with `extra` (a data address or a
// handle) of `length` bytes; `value` becomes a piece-list value over it.
void onePiece(uint8_t* list, uint8_t kind, const void* extra, size_t extraSize, uint64_t length, uint16_t type,
              uint16_t codepage, sqlz_value* value) {
    std::memset(list, 0, SQLU_GENLOB_CSO_SIZE);
    auto* cso = reinterpret_cast<sqllf_cso*>(list);
    cso->count = 1;
    cso->codepage = codepage;
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    p->kind = kind;
    p->codepage = codepage;
    p->extra = uint32_t(extraSize);
    p->length = p->fileLength = uint32_t(length);
    std::memcpy(sqllfPieceExtra(p), extra, extraSize);
    *value = {type, int16_t(SQLU_GENLOB_CSO_SIZE), uint16_t(SQLZ_VALUE_PIECE_LIST), codepage, list};
}

bool inMemoryKind(uint8_t kind) {
    return kind == SQLLF_CSO_MEMORY || kind == SQLLF_CSO_INLINE || kind == SQLLF_CSO_MEMORY7 ||
           kind == SQLLF_CSO_MEMORY8 || kind == SQLLF_CSO_HANDLE;
}

}  // namespace

int sqluGenDataFormatter::initLobs(const sqluFileTModOptions* modifiers, struct sqlca* ca) {
    lobRefs = 0;
    for (int32_t r = 0; r < defs->refCount && defs->refs; ++r)
        if (sqluIsLongOrLobType(defs->refs[r].type)) ++lobRefs;
    if (lobRefs == 0) return 0;
    columnCount = catalogInfo->numColumns;
    lobFiles = modifiers && modifiers->lobsInFile ? 1 : 0;
    void* block = nullptr;
    const size_t refs = size_t(defs->refCount);
    if (sqlogmblk(pool, SQLU_GENLOB_CSO_SIZE * refs, SQLO_MEM_CLEAR, &block) != 0 || !block)
        return sqluGenDataNoMemory(ca, "Error allocating Cso memory.", __LINE__);
    csoArea = static_cast<uint8_t*>(block);
    if (sqlogmblk(pool, sizeof(sqluGenLobHandle) * refs, SQLO_MEM_CLEAR, &block) != 0 || !block)
        return sqluGenDataNoMemory(ca, "Error allocating lob handle list.", __LINE__);
    lobHandles = static_cast<sqluGenLobHandle*>(block);
    if (sqlogmblk(pool, sizeof(sqlz_value) * size_t(std::max(columnCount, 1)), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return sqluGenDataNoMemory(ca, "Error allocating saved bind-in Values.", __LINE__);
    inputs = static_cast<sqlz_value*>(block);
    return 0;
}

int sqluGenDataFormatter::termLobs() {
    int result = 0;
    for (int32_t r = 0; lobHandles && r < defs->refCount; ++r) {
        if (!lobHandles[r].inUse) continue;
        uint32_t scratch = 0;
        if (int rc = sqlrh_free_handle(agent, lobHandles[r].handle, 0, &scratch, 0)) {
            sqluReportErrToDiag("Error freeing lob handle.", rc, r, __LINE__, kModule);
            if (result == 0) result = rc;
        }
        lobHandles[r].inUse = 0;
    }
    for (void* b : {static_cast<void*>(csoArea), static_cast<void*>(lobHandles), static_cast<void*>(inputs)})
        if (b) (void)sqlofmblkEx(b);
    csoArea = nullptr;
    lobHandles = nullptr;
    inputs = nullptr;
    lobRefs = 0;
    return result;
}

int sqluGenDataFormatter::newLobHandle(int32_t ref, const sqlz_value* value, struct sqlca* ca) {
    sqluGenLobHandle& h = lobHandles[ref];
    if (h.inUse) {
        uint32_t scratch = 0;
        if (int rc = sqlrh_free_handle(agent, h.handle, 0, &scratch, 0))
            return failed(agent, ca, rc, "Error freeing lob handle.", __LINE__);
        h.inUse = 0;
    }
    if (int rc = sqlrh_create_handle(agent, value, &h.handle, value->type))
        return failed(agent, ca, rc, "Error creating lob handle.", __LINE__);
    h.inUse = 1;
    return 0;
}

int sqluGenDataFormatter::bindIn(struct sqlca* ca) {
    if (lobRefs == 0) return 0;
    std::memcpy(inputs, values, sizeof(sqlz_value) * size_t(columnCount));
    for (int32_t r = 0; r < defs->refCount; ++r) {
        const sqluGenColInfoRef& ref = defs->refs[r];
        const int32_t col = ref.columnIndex;
        if (!sqluIsLongOrLobType(ref.type) || col < 0 || col >= columnCount) continue;
        sqlz_value& in = inputs[col];
        if ((in.flags & SQLZ_VALUE_NULL) || !in.data) continue;
        // A value of another type is a plain one; a LOB value in a load's
        // row is its piece list, flagged or not.
        if (!sqluIsLongOrLobType(in.type) && !(in.flags & SQLZ_VALUE_PIECE_LIST)) continue;
        in.flags = uint16_t(in.flags | SQLZ_VALUE_PIECE_LIST);
        const auto* cso = static_cast<const sqllf_cso*>(in.data);
        const uint8_t kind = cso->count > 0 ? sqllfFirstPiece(cso)->kind : SQLLF_CSO_MEMORY;
        if (kind == SQLLF_CSO_FILE) {
            if (int rc = bindInLobFile(r, cso, &in, ca)) {
                sqluReportErrToDiag("Error binding in lob file.", rc, r, __LINE__, kModule);
                return rc;
            }
            continue;
        }
        if (cso->count <= 1 && inMemoryKind(kind)) continue;  // read where it lies
        if (cso->count > 1 && inMemoryKind(kind)) {
            // Several pieces: collected into the reference's handle.
            const uint64_t total = sqllfTotalLength(cso);
            if (int rc = newLobHandle(r, &in, ca)) return rc;
            onePiece(csoArea + SQLU_GENLOB_CSO_SIZE * size_t(r), SQLLF_CSO_HANDLE, &lobHandles[r].handle,
                     sizeof(uint32_t), total, in.type, in.codepage, &in);
            continue;
        }
        return sqluGenDataRefuse(ca, "LOB value kind", "Error binding in lob value.", __LINE__);
    }
    return 0;
}

int sqluGenDataFormatter::bindInLobFile(int32_t ref, const sqllf_cso* value, sqlz_value* input, struct sqlca* ca) {
    const uint64_t total = sqllfTotalLength(value);
    const uint16_t type = input->type, codepage = value->codepage;
    if (total == 0) {
        // An empty value: no file opened.
        lobChunks = 0;
        static const char empty = 0;
        *input = {type, 0, 0, codepage, const_cast<char*>(&empty)};
        return 0;
    }
    lobChunks = 0;
    const uint32_t room = uint32_t(std::min<uint64_t>(3 * total, SQLU_GENLOB_MAX_CHUNK));
    void* block = nullptr;
    if (sqlogmblk(pool, size_t(room) * 2, 0, &block) != 0 || !block)
        return sqluGenDataNoMemory(ca, "Error allocating memory for lob buffer.", __LINE__);
    char* out = static_cast<char*>(block);
    char* scratch = out + room;
    SQLO_FHANDLE file = -1;
    int rc = 0;
    const char* name = sqluCsoFileName(value);
    if (!name || (rc = sqloopenp(name, SQLO_OPEN_READ, 0, &file)) != 0) {
        rc = failed(agent, ca, rc ? rc : SQLO_CALL_FAILED, "Error opening lob file", __LINE__);
    } else if (const uint64_t at = sqluCsoFileOffset(value); at != 0) {
        int64_t landed = 0;
        if ((rc = sqlochgfileptr(file, uint32_t(at), int32_t(at >> 32), 0, &landed)) != 0)
            rc = failed(agent, ca, rc, "Error seeking lob file.", __LINE__);
        else if (uint64_t(landed) != at)
            rc = failed(agent, ca, SQLD_LOB_FILE_POSITION, "Bad lobfile offset.", __LINE__);
    }
    uint64_t bytesRead = 0;
    char carry[4] = {};
    uint32_t carryCount = 0, substituted = 0;
    uint8_t shift = 0;
    for (uint64_t done = 0; rc == 0 && done < total;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(room, total - done));
        int crc = sqluReadConvertChunk(value, out, scratch, &bytesRead, n, done, total, carry, &carryCount, &shift,
                                       file, nullptr, &substituted);
        if (crc == SQLO_END_OF_FILE) crc = SQLU_RC_VALUE_SHORT;
        if (crc) {
            rc = failed(agent, ca, sqlurow::mapStoreAnswer(crc), "Error reading buffer from lob file.", __LINE__);
            break;
        }
        uint8_t list[SQLU_GENLOB_CSO_SIZE];
        sqlz_value chunk{};
        const char* data = out;
        onePiece(list, SQLLF_CSO_MEMORY, &data, sizeof data, n, type, codepage, &chunk);
        if (done == 0)
            rc = newLobHandle(ref, &chunk, ca);
        else if (int arc = sqlrh_append_handle(agent, lobHandles[ref].handle, &chunk))
            rc = failed(agent, ca, arc, "Error appending to lob handle.", __LINE__);
        done += n;
        ++lobChunks;
    }
    (void)sqlofmblkEx(block);
    if (file != -1)
        if (int crc = sqloclose(file); crc != 0) {
            sqluReportErrToDiag("Error closing lob file.", crc, ref, __LINE__, kModule);
            if (rc == 0) rc = crc;
        }
    if (rc) return rc;
    onePiece(csoArea + SQLU_GENLOB_CSO_SIZE * size_t(ref), SQLLF_CSO_HANDLE, &lobHandles[ref].handle, sizeof(uint32_t),
             total, type, codepage, input);
    return 0;
}
