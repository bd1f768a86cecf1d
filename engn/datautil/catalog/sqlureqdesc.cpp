// The load request descriptor: its section operations, its build from a
// load request, its code-page translation and the argument blocks of the
// partitioned load's sub-agents.
#include <string.h>

#include "LdReqDesc.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluCodePageSection.h"
#include "sqluCrossSection.h"
#include "sqluReqDescSection.h"
#include "sqluRequestBlock.h"
#include "sqluSectionLinks.h"
#include "parmutil.h"
#include "sqluTableInfo.h"
#include "sqlutext.h"
#include "sqlusPartSA.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// A received name: a table or schema name after a translation.
constexpr uint32_t kMaxWireName = 4 * SQLU_LDREQ_MAX_NAME + 1;

// The one text serves twice, as the probe argument and as the single token of the message.
void setTokenError(int32_t code, const char* token, struct sqlca* ca) {
    const sqluv_sqlca_token t{.value = token, .type = SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(code, token, 1, &t, ca);
}

// Takes the pointer by reference and leaves it null, so a second call on the same name frees
// nothing.
template <class T>
void freeBlock(T*& p) {
    if (p) (void)sqlofmblkEx(p);
    p = nullptr;
}

// A copy of `length` bytes in `room` + 1 zeroed bytes of the pool (room
// at least the length): null when none can be had.
char* copyName(SQLO_MEM_POOL pool, const char* text, size_t length, size_t room = 0) {
    // A smaller room, the default 0 included, is raised to the length. Length 3 with room 8 gives
    // 9 zeroed bytes, so the copy ends in a NUL although memcpy brings none.
    if (room < length) room = length;
    void* block = nullptr;
    if (sqlogmblk(pool, room + 1, 0, &block) != 0 || !block) return nullptr;
    memset(block, 0, room + 1);
    memcpy(block, text, length);
    return static_cast<char*>(block);
}

}  // namespace

LdReqDesc::LdReqDesc() { memset(eyeCatcher, 0, sizeof eyeCatcher); }

// ---------------------------------------------------------------- children

int LdReqDesc::iInitMembers(SQLO_MEM_POOL p) {
    // Each link ties a child pointer to its slot in m_links, which the create operations look up
    // later. The chain stops at the first failure and returns that code, so the links after it are
    // not added.
    int rc = sqluAddChildLink(this, p, &mediaB, &m_links[kMediaB]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &mediaA, &m_links[kMediaA]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &members, &m_links[kMembers]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &loadParms, &m_links[kLoadParms]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &tableInfo, &m_links[kTableInfo]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &modifiers, &m_links[kModifiers]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &cross, &m_links[kCross]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &codePages, &m_links[kCodePages]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &sort, &m_links[kSort]);
    return rc;
}

// The base class ends the section first, and its result is what the caller gets. After that the
// child pointers are only forgotten, not freed here, since the links owned the children.
int LdReqDesc::term() {
    const int rc = sqluCTwoPartSection::term();
    // Every child was its link's (made by a create operation or a receipt).
    mediaA = mediaB = nullptr;
    members = nullptr;
    loadParms = nullptr;
    tableInfo = nullptr;
    modifiers = nullptr;
    cross = nullptr;
    codePages = nullptr;
    sort = nullptr;
    // With the links gone, the create operations answer -3011 until iInitMembers has filled the
    // slots again.
    for (sqluCSectionLink*& l : m_links) l = nullptr;
    return rc;
}

// The create operations share one pattern: the link makes the child from the section's pool and
// stores it through the member's address. A null link means the section is not set up and gives
// -3011.
int LdReqDesc::createMediaB() { return m_links[kMediaB] ? sqluOwnedChild(pool(), m_links[kMediaB], &mediaB) : -3011; }
int LdReqDesc::createMediaA() { return m_links[kMediaA] ? sqluOwnedChild(pool(), m_links[kMediaA], &mediaA) : -3011; }
int LdReqDesc::createMembers() {
    return m_links[kMembers] ? sqluOwnedChild(pool(), m_links[kMembers], &members) : -3011;
}
int LdReqDesc::createLoadParms() {
    return m_links[kLoadParms] ? sqluOwnedChild(pool(), m_links[kLoadParms], &loadParms) : -3011;
}
int LdReqDesc::createTableInfo() {
    return m_links[kTableInfo] ? sqluOwnedChild(pool(), m_links[kTableInfo], &tableInfo) : -3011;
}
int LdReqDesc::createModifiers() {
    return m_links[kModifiers] ? sqluOwnedChild(pool(), m_links[kModifiers], &modifiers) : -3011;
}
int LdReqDesc::createCross() { return m_links[kCross] ? sqluOwnedChild(pool(), m_links[kCross], &cross) : -3011; }
int LdReqDesc::createCodePages() {
    return m_links[kCodePages] ? sqluOwnedChild(pool(), m_links[kCodePages], &codePages) : -3011;
}
int LdReqDesc::createSort() { return m_links[kSort] ? sqluOwnedChild(pool(), m_links[kSort], &sort) : -3011; }

// ---------------------------------------------------------------- members

void LdReqDesc::iResetMembers() {
    (void)iTermMembers();
    // iTermMembers has already freed names the descriptor owned; this also drops names that belong
    // to the caller, without freeing them.
    schema = table = nullptr;
    requestWordA = requestWordB = requestWordD = 0;
    action = 0;
    requestWordC = 0;
    memset(requestValueE, 0, sizeof requestValueE);
    homeNode = 0;
    schemaLength = tableLength = 0;
    memset(&requestSqlca, 0, sizeof requestSqlca);
    memset(lobFileBase, 0, sizeof lobFileBase);
    lobFileNode = 0;
}

int LdReqDesc::iTermMembers() {
    // Names the descriptor made are its own; a caller's stay the caller's.
    if (namesOwned) {
        // One flag covers both names, so when it is set both go back to the pool. Clearing it
        // makes a repeated call harmless.
        freeBlock(schema);
        freeBlock(table);
        namesOwned = 0;
    }
    return 0;
}

void LdReqDesc::clearMembers() {
    iResetMembers();
    // The children it made go back to the pool; then no address is left,
    // and the next reset sets the section up again.
    (void)term();
    // Forces the next reset to run init even when it is given the same pool as before.
    initialised = 0;
}

// With flag 0, a section already set up and an unchanged pool, the contents stay as they are. A
// different pool runs init again even without the flag.
int LdReqDesc::reset(SQLO_MEM_POOL pool, int32_t resetFlag) {
    if (resetFlag) clearMembers();
    if (!initialised || this->pool() != pool) {
        (void)init(pool);
        m_part2Prepared = 0;
    }
    initialised = 1;
    return 1;
}

// The return value is 1 for success and 0 for failure, the reverse of the section operations; the
// reason is left in `*code`.
int LdReqDesc::release(int32_t* code) {
    *code = term();
    return *code == 0 ? 1 : 0;
}

// The sender measures its names just before part 1 carries the lengths. They include the NUL, so
// "T1" gives 3, and 0 stands for no name. A receiver returns early because its lengths arrive with
// part 1.
int LdReqDesc::iBeforePart1(uint32_t flags) {
    if (!(flags & SQLU_CHANNEL_SEND)) return 0;
    schemaLength = schema ? uint32_t(strlen(schema)) + 1 : 0;
    tableLength = table ? uint32_t(strlen(table)) + 1 : 0;
    return 0;
}

// The name lengths travel in this part because iPreparePart2 sizes the receiver's buffers from
// them. The literal lengths must agree with the fields they describe and add up to 165 bytes;
// homeNode and the LOB file fields are not carried.
int LdReqDesc::iAddPart1(sqluSectionEntryList* l) {
    struct Record {
        int32_t length;
        void* at;
    } const records[] = {{4, &tableLength}, {4, &schemaLength}, {4, &requestWordA}, {4, &requestWordB},
                         {1, &action},      {6, requestValueE}, {136, &requestSqlca}, {2, &requestWordC},
                         {4, &requestWordD}};
    for (const Record& r : records)
        if (const int rc = addTriplet(l, r.length, r.at)) return rc;
    return 0;
}

int LdReqDesc::iPreparePart2(uint32_t) {
    // The lengths are the sender's: bounded before they size a buffer; the
    // names the receiver held are not the sender's.
    (void)iTermMembers();
    schema = table = nullptr;
    // The bound allows four bytes for each character of the longest name, plus the NUL. Both
    // pointers are already null here, so a refusal leaves no name behind.
    if (schemaLength > kMaxWireName || tableLength > kMaxWireName) return SQLU_SECTION_RC_NO_NODE;
    // Set before the first allocation: if the second one fails, the buffer already obtained is
    // still released by iTermMembers.
    namesOwned = 1;
    void* block = nullptr;
    if (schemaLength > 0) {
        if (const int rc = sqlogmblk(pool(), schemaLength, 0, &block)) return rc;
        memset(block, 0, schemaLength);
        schema = static_cast<char*>(block);
    }
    if (tableLength > 0) {
        if (const int rc = sqlogmblk(pool(), tableLength, 0, &block)) return rc;
        memset(block, 0, tableLength);
        table = static_cast<char*>(block);
    }
    return 0;
}

// The table goes before the schema. A name without a pointer or with length 0 adds no entry, so an
// absent name takes no space in part 2.
int LdReqDesc::iAddPart2(sqluSectionEntryList* l) {
    if (table && tableLength > 0)
        if (const int rc = addTriplet(l, int32_t(tableLength), table)) return rc;
    if (schema && schemaLength > 0) return addTriplet(l, int32_t(schemaLength), schema);
    return 0;
}

int LdReqDesc::iAfterPart2(uint32_t flags) {
    if (flags & SQLU_CHANNEL_SEND) return 0;
    // The last byte is overwritten with a NUL whatever was received, so a later strlen stays
    // inside the buffer: with tableLength 3, table[2] becomes 0.
    if (table && tableLength > 0) table[tableLength - 1] = 0;
    if (schema && schemaLength > 0) schema[schemaLength - 1] = 0;
    return 0;
}

// ------------------------------------------------------------------ build

int LdReqDesc::convertCodepage(uint32_t from, uint32_t to, struct sqlca* ca) {
    // Equal code pages skip the names, but the load parameters are still handed on below.
    if (from != to) {
        // The names become the descriptor's own first: the converter frees
        // or overwrites what it converts, and a schema converted in place is
        // padded to 8, so it must sit in 9 bytes at least.
        char** names[2] = {&table, &schema};
        for (int i = 0; i < 2; ++i) {
            char*& name = *names[i];
            if (!name) continue;
            const size_t length = strlen(name);
            // Only the schema, index 1, gets extra room: "ABC" has length 3 and room 8, hence a
            // block of 9 bytes. A table name always has room equal to its length.
            const size_t room = i == 1 && length < 8 ? 8 : length;
            // An owned name is kept when it needs no extra room. An owned schema shorter than 8 is
            // copied again, because its present block may hold only its length and the NUL.
            if (namesOwned && room == length) continue;
            char* copy = copyName(pool(), name, length, room);
            if (!copy) {
                setTokenError(SQLO_AREA_TOO_SMALL, "TRANSLATECHARARRAY", ca);
                return SQLU_STATUS_SQLCA_SET;
            }
            // Only an owned block is freed; a caller's name is replaced in the descriptor and
            // stays with the caller.
            if (namesOwned) (void)sqlofmblkEx(name);
            name = copy;
        }
        namesOwned = 1;
        if (table)
            if (const int rc = sqluReqCodepageConvert(from, to, &table, pool(), 1, 0, ca)) return rc;
        if (schema)
            if (const int rc = sqluReqCodepageConvert(from, to, &schema, pool(), 1, 8, ca)) return rc;
    }
    // Reached only when the names went through; without load parameters there is nothing more to
    // translate.
    return loadParms ? loadParms->convertCodepage(from, to, ca) : 0;
}

// Fills the descriptor from the request's triplets. A missing optional triplet is skipped, and a
// fixed-size value shorter than its field is ignored, so the field keeps what it had. Failures are
// reported in the descriptor's own requestSqlca and returned as SQLU_STATUS_SQLCA_SET.
int sqluSortSelectBuild(const sqle_kvtra* request, const sqluLoadContext*, struct sqle_agent_privatecb*,
                        LdReqDesc* desc) {
    struct sqlca* ca = &desc->requestSqlca;
    // The request's sqlca is copied first, because a later copy would wipe out an error set
    // further down.
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_SQLCA); t && t->length >= sizeof *ca)
        memcpy(ca, t->data, sizeof *ca);
    const auto refuse = [&](int32_t code) {
        setTokenError(code, SQLU_LDREQDESC_PROBE, ca);
        return SQLU_STATUS_SQLCA_SET;
    };
    // The names, when absent from the descriptor, from the pool: the text
    // up to its NUL within its triplet, at most the longest name.
    struct Name {
        uint32_t triplet;
        char** slot;
    } const names[] = {{SQLU_LDREQ_TABLE, &desc->table}, {SQLU_LDREQ_SCHEMA, &desc->schema}};
    for (const Name& n : names) {
        // A name already in the descriptor wins over the one in the request.
        if (*n.slot) continue;
        const sqle_kvtra_triplet* t = sqluRequestTriplet(request, n.triplet);
        if (!t) continue;
        const char* text = static_cast<const char*>(t->data);
        // The search stops at the triplet's end, so a name without a NUL takes the whole triplet.
        // Five bytes holding "T1", a NUL and two more bytes give length 2.
        const void* end = memchr(text, 0, t->length);
        const size_t length = end ? size_t(static_cast<const char*>(end) - text) : t->length;
        if (length > SQLU_LDREQ_MAX_NAME) {
            (void)sqluParmRefuse(n.triplet == SQLU_LDREQ_TABLE ? "TABLE" : "SCHEMA", ca);
            return SQLU_STATUS_SQLCA_SET;
        }
        char* copy = copyName(desc->pool(), text, length);
        if (!copy) return refuse(SQLO_AREA_TOO_SMALL);
        *n.slot = copy;
        desc->namesOwned = 1;
    }
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_VALUE_E); t && t->length >= 6)
        memcpy(desc->requestValueE, t->data, 6);
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_WORD_A); t && t->length >= 4)
        memcpy(&desc->requestWordA, t->data, 4);
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_WORD_B); t && t->length >= 4)
        memcpy(&desc->requestWordB, t->data, 4);
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_ACTION); t && t->length >= 1)
        desc->action = *static_cast<const char*>(t->data);
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, SQLU_LDREQ_HOME_NODE); t && t->length >= 2)
        memcpy(&desc->homeNode, t->data, 2);
    // The standalone media lists.
    struct Media {
        uint32_t triplet;
        int (LdReqDesc::*create)();
        sqluMediaSection** slot;
    } const media[] = {{SQLU_LDREQ_MEDIA_A, &LdReqDesc::createMediaA, &desc->mediaA},
                       {SQLU_LDREQ_MEDIA_B, &LdReqDesc::createMediaB, &desc->mediaB}};
    // The slot is the address of the member, not its value, so `*m.slot` is read after the create
    // operation has filled it. A request without the triplet leaves the section uncreated.
    for (const Media& m : media) {
        if (!sqluRequestTriplet(request, m.triplet)) continue;
        if ((desc->*m.create)() != 0) return refuse(SQLO_AREA_TOO_SMALL);
        if (sqluLoadParms::setMedia(*m.slot, desc->pool(), request, m.triplet, 0, 0, false, false, -1, ca) != 0)
            return SQLU_STATUS_SQLCA_SET;
    }
    // Load parameters are built only when the request has more entries than the base index;
    // otherwise loadParms is not created, and later users test it for null.
    if (request->count > SQLU_LDREQ_PARMS_BASE) {
        if (desc->createLoadParms() != 0) return refuse(SQLO_AREA_TOO_SMALL);
        uint32_t cp = 0;
        (void)sqluGetCodePageKind(&cp);
        if (desc->loadParms->build(request, SQLU_LDREQ_PARMS_BASE, 1, cp, cp, 0, 0, ca) != 0) {
            // A failed build that left no negative SQLCODE gets -3011, so a caller told that the
            // sqlca is set does find an error there.
            if (ca->sqlcode >= 0) setTokenError(-3011, SQLU_LDREQDESC_PROBE, ca);
            return SQLU_STATUS_SQLCA_SET;
        }
    }
    return 0;
}

// The result says how far the build came, not whether it succeeded: 0 when a section or the
// request could not be taken in, 1 once translation was reached. A failed translation also returns
// 1, so callers must look at `*code`.
int sqluLdReqDescBuild(LdReqDesc* desc, const sqle_kvtra* request, const sqluLoadContext* context,
                       struct sqle_agent_privatecb* agent, int32_t* code, SQLO_MEM_POOL pool, int32_t resetFlag) {
    *code = 0;
    // Runs before the eye catcher is written and the section is set up; the reset below is
    // therefore called with flag 0 and does not clear a second time.
    if (resetFlag) desc->clearMembers();
    memset(desc->eyeCatcher, 0, sizeof desc->eyeCatcher);
    memcpy(desc->eyeCatcher, SQLU_LDREQDESC_EYE, sizeof SQLU_LDREQDESC_EYE);
    (void)desc->reset(pool, 0);
    // Any failure here, a missing link's -3011 included, is reported as SQLO_AREA_TOO_SMALL.
    if (desc->createMembers() != 0) {
        setTokenError(SQLO_AREA_TOO_SMALL, SQLU_LDREQDESC_EYE, &desc->requestSqlca);
        *code = SQLU_STATUS_SQLCA_SET;
        return 0;
    }
    if (const int rc = sqluSortSelectBuild(request, context, agent, desc)) {
        *code = rc;
        return 0;
    }
    // From the application's code page to the database's.
    uint32_t from = 0;
    (void)sqluGetCodePageKind(&from);
    // Without an agent, a database or a nonzero database code page the target equals the source,
    // and convertCodepage leaves the names alone.
    const uint32_t to = agent && agent->database && agent->database->codepage ? agent->database->codepage : from;
    if (desc->convertCodepage(from, to, &desc->requestSqlca) != 0) *code = SQLU_STATUS_SQLCA_SET;
    return 1;
}

// --------------------------------------------------- sub-agents' blocks

int LdReqDesc::fillPartArgs(void* callerSection, const void* mapFileArgument, uint32_t partitioningFlags,
                            sqluTableInfo* info, sqlusPartSAArgs* args) {
    args->partitioningFlags = partitioningFlags;
    args->callerSection = callerSection;
    args->mppInput = loadParms ? loadParms->mppInput : nullptr;
    args->cross = cross;
    // Without a cross section the block's tableInfo is left as the caller had it.
    if (cross) args->tableInfo = info;
    // The map comes from this descriptor's own tableInfo, not from `info`. The fields above are
    // already filled when reading the map fails.
    return sqlusReadPartMapFile(args->map, mapFileArgument, this);
}

// The caller must have set the block's pool and its low and high range beforehand, since they are
// read here. Some fields, such as partitioningFlags and callerSection, are also written by
// fillPartArgs, so on a shared block the later call's values remain.
int sqluPartSAInitCache(LdReqDesc* desc, int16_t node, struct sqle_agent_privatecb* agent, void* coordinatorSection,
                        sqluCodePageSection* codePages, void* callerSection, sqlusPartSAArgs* args) {
    args->node = node;
    if (const sqluMppLoadInput* in = desc->loadParms ? desc->loadParms->mppInput : nullptr) {
        // Each bound is taken only if the range stays in order, and the second test sees the new
        // low. A block of 10 to 20 with input 15 and 12 takes the low 15, refuses the high 12 and
        // ends as 15 to 20.
        if (in->range[0] <= args->rangeHigh) args->rangeLow = in->range[0];
        if (in->range[1] >= args->rangeLow) args->rangeHigh = in->range[1];
    }
    args->tableInfo = desc->tableInfo;
    args->loadParms = desc->loadParms;
    args->modifiers = desc->modifiers;
    args->cross = desc->cross;
    const char fileType = desc->loadParms ? desc->loadParms->fileType : 0;
    uint32_t flags = fileType == '1' ? SQLUS_PART_DELIMITED
                     : fileType == '4' ? SQLUS_PART_POSITIONAL
                     : (fileType == '5' || fileType == '6') ? SQLUS_PART_CURSOR
                                                            : 0;
    // The modifier switches are added to the file type's flags: type '1' with a record length and
    // any order gives 2 | 0x8 | 0x20, which is 0x2A.
    if (const sqluModifierSection* m = desc->modifiers) {
        if (m->lobsInFile()) flags |= SQLUS_PART_LOBSINFILE;
        if (m->recordLength()) flags |= SQLUS_PART_RECLEN;
        if (m->useDefaults()) flags |= SQLUS_PART_USEDEFAULTS;
        if (m->anyOrder()) flags |= SQLUS_PART_ANYORDER;
    }
    args->partitioningFlags = flags;
    args->coordinatorSection = coordinatorSection;
    args->codePages = codePages;
    args->callerSection = callerSection;
    // Only file types '5' and '6' with a cross section carry a statement length; otherwise the
    // word is 0.
    args->statementWord = (fileType == '5' || fileType == '6') && desc->cross ? desc->cross->statementLength : 0;
    const int32_t cpClass = codePages ? codePages->member(SQLU_CP_FILE_CLASS) : 0;
    const int32_t codePageSwitch = cpClass == 6 || cpClass == 7 || cpClass == 8;
    // The cache is built from the flags and the code-page switch worked out above. On failure the
    // code is logged and returned, and numPartKeyColumns is not set.
    const int rc = sqlusPartSAGetDefaults(agent, args->pool, &args->cache, desc->tableInfo, flags, codePageSwitch,
                                          desc->loadParms, &desc->requestSqlca);
    if (rc != 0) {
        (void)sqluReportErrToDiag("iAllocAndInitPartCacheArray failed.", rc, 0, __LINE__, "sqlusPartSA");
        return rc;
    }
    args->numPartKeyColumns = desc->tableInfo ? desc->tableInfo->numPartKeyColumns : 0;
    return 0;
}

int LdReqDesc::fillLoadArgs(void* coordinatorSection, sqluMediaSection* media, const sqluLoadContext* context,
                            sqlusLoadSAArgs* args) {
    args->modifiers = modifiers;
    const sqluMppLoadInput* in = loadParms ? loadParms->mppInput : nullptr;
    const uint16_t mode = in ? in->mode : 0;
    // Bit 0x40 is tested first and outranks 0x10 and 0x20: mode 0x50 selects the partitioning
    // nodes, mode 0x10 the load nodes. With none of these bits, or no table information,
    // args->nodes is not touched.
    if (tableInfo && (mode & 0x40))
        args->nodes = tableInfo->partitioningNodes;
    else if (tableInfo && (mode & 0x30))
        args->nodes = tableInfo->loadNodes;
    // A media section passed by the caller comes first; the load parameters' first list is the
    // fallback, and null is possible when neither exists.
    args->media = media ? media : (loadParms ? loadParms->media[0] : nullptr);
    args->coordinatorSection = coordinatorSection;
    args->mppInput = loadParms ? loadParms->mppInput : nullptr;
    // Copies the destination's full 256 bytes, so the source array must be at least that large.
    // Without load parameters the block's path stays unchanged.
    if (loadParms) memcpy(args->tempPath, loadParms->tempPath, sizeof args->tempPath);
    args->loadWord = context ? context->loadWord : 0;
    return 0;
}
