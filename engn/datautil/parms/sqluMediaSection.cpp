// The media lists of a load: filled from the request, made empty for a
// letter and a count, file names relocated, and their two-part transfer.
#include "sqluMediaSection.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "parmutil.h"
#include "sqloinst.h"
#include "sqluLoadParms.h"
#include "sqluRequestBlock.h"
#include "sqluint.h"

namespace {

// Entry sizes in the request and in pass 2. A named entry is 4 lead bytes and a 256-byte text, a
// short one 4 and 216.
constexpr uint32_t kWide = 520, kNamed = 260, kShort = 220, kStatement = 8;
constexpr size_t kSecondText = 4 + SQLU_MEDIA_TEXT + 4;  // the 216-byte text of a 520-byte entry

bool hasEntries(char type) { return sqluMediaSection::strideOf(type) != 0; }

// The KWF library under the installation path, into a 256-byte text: the
// path cut so that the separator and the library name fit.
int kwfLibraryPath(char* text) {
    char path[SQLU_MEDIA_TEXT] = {};
    const int rc = sqloInstallPath(SQLO_THIS_INSTANCE, path);
    if (rc != 0) {
        (void)sqluReportErrToDiag("", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        // Two instance errors become one load code and a missing path another; other codes pass
        // through unchanged, after the diagnostic entry.
        if (rc == SQLO_NO_INSTANCE || rc == SQLO_INSTANCE_NOT_VALID) return SQLU_SQLCODE_NO_INSTALL_PATH;
        if (rc == SQLO_NO_INSTALL_PATH) return SQLU_SQLCODE_INSTALL_PATH_BAD;
        return rc;
    }
    // One byte is kept for the separator and one for the terminator. With a 12-character library
    // name, room is 242, and 242 + 1 + 12 fills the 255 usable bytes, so a long path is cut and
    // never the library name.
    const size_t room = SQLU_MEDIA_TEXT - 1 - 1 - strlen(SQLU_KWF_LIBRARY);
    size_t n = strnlen(path, sizeof path);
    if (n > room) n = room;
    const bool separated = n > 0 && path[n - 1] == '/';
    memset(text, 0, SQLU_MEDIA_TEXT);
    (void)snprintf(text, SQLU_MEDIA_TEXT, "%.*s%s%s", int(n), path, separated ? "" : "/", SQLU_KWF_LIBRARY);
    return 0;
}

// The entries of the caller's list in the request, checked against the
// triplet that carries them.
const uint8_t* callerEntries(const sqle_kvtra* request, uint32_t t, size_t needed) {
    // The list is two triplets after the one with the media letter. Its length must cover what the
    // count claims: three 'D' entries need 660 bytes. With nothing needed, null is an acceptable
    // answer.
    const sqle_kvtra_triplet* e = sqluRequestTriplet(request, t + 2);
    if (needed == 0) return e ? static_cast<const uint8_t*>(e->data) : nullptr;
    return e && e->length >= needed ? static_cast<const uint8_t*>(e->data) : nullptr;
}

int fillEntries(sqluMediaSection* s, const uint8_t* caller, bool oneEntry) {
    const char type = s->mediaType;
    for (int32_t i = 0; i < s->count; ++i) {
        uint8_t* to = s->entry(i);
        const uint8_t* from = caller + size_t(i) * sqluMediaSection::strideOf(type);
        switch (type) {
        case 'C': case 'I': case 'P': case 'S':
            // The four lead bytes are not taken over and stay zero from the cleared allocation.
            // The full text is copied, terminated or not; texts() checks for the terminator later.
            memcpy(to + 4, from + 4, SQLU_MEDIA_TEXT);
            break;
        case 'D': case 'K': case 'L': case 'T': {
            memcpy(to, from, 4);
            const uint8_t* text = from + 4;
            // A colon before the first text is not part of the names.
            const size_t skip = s->colonFlag() ? 1 : 0;
            // Skipping the colon shortens the copy as well: 215 bytes from one byte further on, so
            // the read still ends with the caller's entry and the last byte stays zero.
            memcpy(to + 4, text + skip, SQLU_MEDIA_SHORT_TEXT - skip);
            break;
        }
        case 'O':
            // One byte less than the field is copied, so the zero from the cleared block
            // terminates the text however the caller filled it. With oneEntry the second text
            // stays empty.
            memcpy(to + 4, from + 4, SQLU_MEDIA_TEXT - 1);
            if (!oneEntry) memcpy(to + kSecondText, from + kSecondText, SQLU_MEDIA_SHORT_TEXT - 1);
            break;
        default:
            break;
        }
    }
    return 0;
}

// The library path is worked out once, in entry 0, and copied to the others; only the second text
// comes from the caller.
int fillKwf(sqluMediaSection* s, const uint8_t* caller, bool oneEntry) {
    if (s->count < 1) return 0;
    if (const int rc = kwfLibraryPath(reinterpret_cast<char*>(s->entry(0) + 4))) return rc;
    // This return must come before the loop: for a single entry setMedia passes a null caller
    // pointer.
    if (oneEntry) return 0;
    for (int32_t i = 0; i < s->count; ++i) {
        if (i > 0) memcpy(s->entry(i) + 4, s->entry(0) + 4, SQLU_MEDIA_TEXT);
        memcpy(s->entry(i) + kSecondText, caller + size_t(i) * kWide + kSecondText, SQLU_MEDIA_SHORT_TEXT);
    }
    return 0;
}

// The statement is copied into a block of its own, one byte longer for the terminator, and the
// list's only entry keeps its length and address. iTermMembers frees that block. A negative
// triplet number means there is no statement, and the entry stays zero.
int fillStatement(sqluMediaSection* s, const sqle_kvtra* request, int64_t statementTriplet) {
    const sqle_kvtra_triplet* q =
        statementTriplet < 0 ? nullptr : sqluRequestTriplet(request, uint32_t(statementTriplet));
    if (!q) return 0;
    char* text = nullptr;
    if (const int rc = sqlogmblk(s->pool(), size_t(q->length) + 1, 0, reinterpret_cast<void**>(&text))) return rc;
    memcpy(text, q->data, q->length);
    text[q->length] = 0;
    sqluMediaStatement st{.length = q->length, .text = text};
    memcpy(s->entries, &st, sizeof st);
    return 0;
}

// Lets a caller record the error in the sqlca, when there is one, and return the code in one
// expression. The token count is 1 only if a token is given.
int failed(int rc, const sqluv_sqlca_token* token, struct sqlca* ca) {
    if (ca) sqluv_update_sqlca(rc, SQLU_PARMS_PROBE, token ? 1 : 0, token, ca);
    return rc;
}

// The pool's block as this section's entry array of `count` entries.
int allocEntries(sqluMediaSection* s, int32_t count) {
    const size_t stride = sqluMediaSection::strideOf(s->mediaType);
    // A 'Q' list holds one statement whatever its count says.
    const bool statement = s->mediaType == 'Q';
    // A letter without entries, or an empty list, succeeds without allocating, so callers must not
    // take success to mean that entries exist.
    if (!stride || (count <= 0 && !statement)) return 0;
    // The statement entry is held in memory as {length, address} at the
    // host's widths.
    const size_t bytes = statement ? sizeof(sqluMediaStatement) : size_t(count) * stride;
    void* block = nullptr;
    if (const int rc = sqlogmblk(s->pool(), bytes, SQLO_MEM_CLEAR, &block)) return rc;
    s->entries = static_cast<uint8_t*>(block);
    return 0;
}

int allocPipes(sqluMediaSection* s) {
    void* block = nullptr;
    // An empty list still asks for one byte, so the request is never for size zero; otherwise it
    // is four bytes per pipe.
    if (const int rc = sqlogmblk(s->pool(), size_t(s->count) * 4 + (s->count ? 0 : 1), SQLO_MEM_CLEAR, &block))
        return rc;
    s->pipeHandles = static_cast<uint32_t*>(block);
    return 0;
}

}  // namespace

// Doubles as the test for a known letter: 0 means the type has no entries, which hasEntries,
// allocEntries and setMedia all rely on.
uint32_t sqluMediaSection::strideOf(char type) {
    switch (type) {
    case 'A': case 'O': return kWide;
    case 'C': case 'I': case 'P': case 'S': return kNamed;
    case 'D': case 'K': case 'L': case 'T': return kShort;
    case 'Q': return kStatement;
    default: return 0;
    }
}

// The old contents are released while mediaType still holds the old letter, because a 'Q' list has
// a statement to free as well. A negative count becomes 0, and the upper bound is tested before
// the count sizes anything.
int sqluMediaSection::initList(char type, int32_t n) {
    (void)iTermMembers();
    mediaType = type;
    count = n < 0 ? 0 : n;
    if (count > SQLU_PARMS_MAX_MEDIA) return SQLU_SQLCODE_BAD_PARAMETER;
    if (const int rc = allocEntries(this, count)) return rc;
    if (type == 'P') {
        if (const int rc = allocPipes(this)) {
            (void)sqluReportErrToDiag("Fail to alloc memory for pipe handle array", rc, count, __LINE__,
                                      SQLU_PARMS_MODULE);
            return rc;
        }
    }
    return 0;
}

int sqluLoadParms::setMedia(sqluMediaSection* s, SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t t,
                            uint32_t, uint32_t, bool colonCheck, bool oneEntry, int64_t statementTriplet,
                            struct sqlca* ca) {
    if (s->pool() != pool)
        if (const int rc = s->init(pool)) return failed(rc, nullptr, ca);
    // Letter and count are optional in the request: without them the section keeps the values it
    // had.
    if (const sqle_kvtra_triplet* type = sqluRequestTriplet(request, t); type && type->length >= 1)
        s->mediaType = *static_cast<const char*>(type->data);
    int32_t count = s->count;
    (void)sqluParmValue(request, t, 1, &count, sizeof count);
    const char letter = s->mediaType;
    const uint32_t stride = sqluMediaSection::strideOf(letter);
    const sqluv_sqlca_token kwf{.value = "KWF NUMBER OF SESSIONS", .type = SQLUV_TOKEN_TEXT};
    if (letter == 'A' && oneEntry && count >= 2) return failed(SQLU_SQLCODE_BAD_PARAMETER, &kwf, ca);
    // The caller's entries must lie within their triplet before anything
    // is allocated from the count.
    const bool copies = stride && letter != 'Q' && !(letter == 'A' && oneEntry);
    if (count < 0 || count > SQLU_PARMS_MAX_MEDIA) return sqluParmRefuse("MEDIA", ca);
    const uint8_t* caller = copies ? callerEntries(request, t, size_t(count) * stride) : nullptr;
    if (copies && count > 0 && !caller) return sqluParmRefuse("MEDIA", ca);
    (void)s->iTermMembers();
    s->mediaType = letter;
    s->count = count;
    if (const int rc = allocEntries(s, count)) return failed(rc, nullptr, ca);
    const sqle_kvtra_triplet* first = sqluRequestTriplet(request, t + 2);
    // The first text starts after four lead bytes, so five are needed to see its first character.
    // The flag has to be set before fillEntries, which asks colonFlag() while copying.
    if (colonCheck && first && first->length >= 5 && static_cast<const char*>(first->data)[4] == ':')
        s->colonWord[0] = 1;
    int rc = 0;
    if (letter == 'A') {
        rc = fillKwf(s, caller, oneEntry);
    } else if (letter == 'Q') {
        rc = fillStatement(s, request, statementTriplet);
    } else if (stride) {
        rc = fillEntries(s, caller, oneEntry);
        if (rc == 0 && letter == 'P' && (rc = allocPipes(s)) != 0)
            (void)sqluReportErrToDiag("Fail to allocate memory for pipe handle array", rc, count, __LINE__,
                                      SQLU_PARMS_MODULE);
    }
    return rc ? failed(rc, nullptr, ca) : 0;
}

// Hands out pointers into the entries, not copies, so they last only until iTermMembers. An empty
// list succeeds with a null result; a type without plain names is refused.
int sqluMediaSection::texts(const char* const** out) {
    *out = nullptr;
    const uint32_t stride = strideOf(mediaType);
    const bool named = mediaType == 'C' || mediaType == 'I' || mediaType == 'P' || mediaType == 'S' ||
                       mediaType == 'D' || mediaType == 'K' || mediaType == 'L' || mediaType == 'T';
    if (!named || count <= 0 || !entries) return count == 0 ? 0 : SQLU_SQLCODE_BAD_PARAMETER;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = reinterpret_cast<const char*>(entry(i) + 4);
        // A text that fills its whole field has no terminator, and reading it as a string would
        // run into the next entry. This is checked on each call, even when the pointer array
        // already exists.
        if (strnlen(text, stride - 4) == stride - 4) return SQLU_SQLCODE_BAD_PARAMETER;
    }
    if (!textPointers) {
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), size_t(count) * sizeof(char*), &block, __LINE__)) return rc;
        textPointers = static_cast<const char**>(block);
        for (int32_t i = 0; i < count; ++i) textPointers[i] = reinterpret_cast<const char*>(entry(i) + 4);
    }
    *out = textPointers;
    return 0;
}

// Keeps only the part after the last slash or backslash and puts the directory before it: "/load"
// with "a/b.del" gives "/load/b.del". A result over 255 characters is cut at the end.
void sqluMediaName::build(sqluMediaSection* s, const char* directory) {
    if (s->mediaType != 'C' && s->mediaType != 'S') {
        (void)sqluReportErrToDiag("Invalid media type!", s->mediaType, 0, __LINE__, SQLU_PARMS_MODULE);
        return;
    }
    const size_t dirLength = strlen(directory);
    const bool separated = dirLength > 0 && (directory[dirLength - 1] == '/' || directory[dirLength - 1] == '\\');
    for (int32_t i = 0; i < s->count; ++i) {
        char* text = reinterpret_cast<char*>(s->entry(i) + 4);
        char name[SQLU_MEDIA_TEXT] = {};
        memcpy(name, text, SQLU_MEDIA_TEXT - 1);
        const char* base = name;
        for (const char* p = name; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        char joined[SQLU_MEDIA_TEXT] = {};
        (void)snprintf(joined, sizeof joined, "%s%s%s", directory, separated ? "" : "/", base);
        // The whole field is written, so the zeros of joined also wipe what a longer old name
        // would leave behind.
        memcpy(text, joined, SQLU_MEDIA_TEXT);
    }
}

// ----------------------------------------------------------------- transfer

void sqluMediaSection::iResetMembers() {
    (void)iTermMembers();
    // The letter is cleared only after iTermMembers, which needs it to recognise a statement list.
    mediaType = 0;
    count = 0;
    memset(colonWord, 0, sizeof colonWord);
}

int sqluMediaSection::iTermMembers() {
    // The statement's address exists only inside the entry, so its text must be freed before the
    // entries are.
    if (mediaType == 'Q' && entries) {
        sqluMediaStatement st{};
        memcpy(&st, entries, sizeof st);
        if (st.text) (void)sqlofmblkEx(st.text);
    }
    sqluParmFree(&entries);
    sqluParmFree(&pipeHandles);
    sqluParmFree(&textPointers);
    return 0;
}

// Nine bytes that tell the receiver what to allocate: iPreparePart2 needs the letter and the count
// before the entries can arrive.
int sqluMediaSection::iAddPart1(sqluSectionEntryList* list) {
    if (const int rc = addTriplet(list, 1, &mediaType)) return rc;
    if (const int rc = addTriplet(list, 4, &count)) return rc;
    return addTriplet(list, 4, colonWord);
}

int sqluMediaSection::iPreparePart2(uint32_t) {
    // What arrived in pass 1 is the sender's word: bounded before it sizes
    // anything. A statement list travels without its statement.
    if (!hasEntries(mediaType) || mediaType == 'Q') return 0;
    // Testing the count before the multiplication in allocEntries keeps a negative or huge value
    // from becoming a size.
    if (count < 0 || count > SQLU_PARMS_MAX_MEDIA) return SQLU_SQLCODE_BAD_PARAMETER;
    const char type = mediaType;
    const int32_t n = count;
    (void)iTermMembers();
    mediaType = type;
    count = n;
    if (const int rc = allocEntries(this, count)) return rc;
    return type == 'P' ? allocPipes(this) : 0;
}

int sqluMediaSection::iAddPart2(sqluSectionEntryList* list) {
    // The same conditions hold at both ends, since letter and count came in pass 1. Three 'P'
    // entries give 780 bytes of entries and then 12 of pipe handles.
    if (!hasEntries(mediaType) || mediaType == 'Q' || count <= 0) return 0;
    if (const int rc = addTriplet(list, int32_t(size_t(count) * strideOf(mediaType)), entries)) return rc;
    return mediaType == 'P' ? addTriplet(list, count * 4, pipeHandles) : 0;
}
