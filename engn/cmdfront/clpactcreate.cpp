// The actions of CREATE DATABASE (its record, the table-space descriptors
// in block slots 0 to 2 and their containers) and of AUTOCONFIGURE, both
// the command (id 98) and CREATE DATABASE's last clause, whose items sit at
// other places of the record.
#include <cstring>
#include <initializer_list>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

enum : int32_t {
    kTextContainer = 40,
    kTextTerritory = 630,
};

// CREATE DATABASE's record.
constexpr uint32_t kNumsegs = 0x648, kDefaultExtent = 0x64c, kTerritory = 0x66e;
constexpr uint32_t kDescriptors = 0x650, kKind = 0x79e, kAutoconfigureAsked = 0x7a2;
constexpr size_t kTerritoryMax = 33;

// A table-space descriptor: its header, then the containers.
constexpr uint32_t kExtent = 8, kPrefetch = 12, kOverhead = 16, kTransfer = 24, kManaged = 32, kCount = 34;
constexpr uint32_t kHeader = 36, kContainer = 268, kPlacesStep = 5;
constexpr uint32_t kContainerSize = 4, kNameLength = 8, kName = 10;
constexpr size_t kContainerNameMax = 255;

// AUTOCONFIGURE: the command's 56-byte record, or the clause's fields in
// CREATE DATABASE's record.
constexpr uint32_t kCommandRecord = 0x38, kCommandApply = 0x34, kClauseApply = 0x7d8;

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }

bool creating() { return clp_cmd_id() == CLP_CMD_CREATE_DATABASE; }

// The descriptor slot of the kind being defined: 0 catalog, 1 user, 2
// temporary; -1 before any.
int currentSlot() {
    switch (static_cast<int16_t>(clp_get_number(clp_parm(kKind, 2)))) {
    case clp_kw_CATALOG: return 0;
    case clp_kw_USER: return 1;
    case clp_kw_TEMPORARY: return 2;
    default: return -1;
    }
}

uint8_t* descriptor() {
    const int slot = currentSlot();
    return slot < 0 ? nullptr : static_cast<uint8_t*>(clp_block_data(slot));
}

void putLittle(uint8_t* at, uint64_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLittle(const uint8_t* at, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// A descriptor that cannot be had or grow stops the statement: every block
// is freed and the references cleared.
int outOfMemory() {
    clp_free_lists();
    for (uint32_t i = 0; i < 3; ++i) put(kDescriptors + 4 * i, 4, 0);
    return 16;
}

// A number of the current token into a descriptor header field, through the
// record's scratch word (the token routines write cmdcb only).
template <int (*Convert)(kvtRecordField)>
int headerNumber(uint32_t at, uint32_t width) {
    uint8_t* d = descriptor();
    if (!d) return clp_not_served();
    const kvtRecordField scratch = clp_parm(kAutoconfigureAsked + 0x40, width);
    if (int rc = Convert(scratch)) return rc;
    putLittle(d + at, clp_get_number(scratch), width);
    clp_put_number(scratch, 0);
    return 0;
}

// The byte offset of the last container of the descriptor.
uint8_t* lastContainer(uint8_t* d) {
    const uint32_t count = static_cast<uint32_t>(getLittle(d + kCount, 2));
    return count == 0 ? nullptr : d + kHeader + kContainer * (count - 1);
}

}  // namespace

// ---------------------------------------------------------------- CREATE DATABASE

int clp_act_create_database(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_CREATE_DATABASE);
    cmd_name = clp_command_info(CLP_CMD_CREATE_DATABASE).name;
    const kvtRecordField eye = clp_parm(CLPP_create_eyecatcher.offset, CLPP_create_eyecatcher.width);
    if (kvtFieldFits(sizeof cmdcb, eye.offset, eye.width)) std::memcpy(cmdcb + eye.offset, "SQLDBD02", 8);
    put(kNumsegs, 2, 0xffff);
    put(kDefaultExtent, 4, 0xffffffffu);
    return 0;
}

int clp_act_territory(sqlagp_parser*) {
    if (!creating()) return clp_not_served();
    return clp_copy_token(clp_parm(kTerritory, kTerritoryMax + 1), kTerritoryMax, kTextTerritory);
}

int clp_act_numsegs(sqlagp_parser*) {
    return creating() ? clp_token_to_short(clp_parm(kNumsegs, 2)) : clp_not_served();
}

int clp_act_dft_extent_size(sqlagp_parser*) {
    return creating() ? clp_token_to_int(clp_parm(kDefaultExtent, 4)) : clp_not_served();
}

// CATALOG, USER or TEMPORARY: a fresh descriptor in the kind's slot with
// room for five containers. A kind given again replaces its descriptor; the
// earlier block is freed, so the statement sends one block per kind.
int clp_act_create_tablespace_kind(sqlagp_parser*) {
    if (!creating()) return clp_not_served();
    put(kKind, 2, static_cast<uint16_t>(clp_parser.current_token));
    const int slot = currentSlot();
    if (slot < 0) return clp_not_served();
    clp_block_free(slot);
    const uint64_t area = clp_list_area(kContainer, kPlacesStep);
    const uint32_t field = kDescriptors + 4 * static_cast<uint32_t>(slot);
    uint8_t* d = nullptr;
    if (clp_attach_block(slot, static_cast<uint32_t>(area), clp_parm(field, 4), &d)) return outOfMemory();
    std::memcpy(d, "SQLTS001", 8);
    putLittle(d + kExtent, 0xffffffffu, 4);
    putLittle(d + kPrefetch, 0xffffffffu, 4);
    const double unset = -1.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &unset, sizeof bits);
    putLittle(d + kOverhead, bits, 8);
    putLittle(d + kTransfer, bits, 8);
    return 0;
}

int clp_act_managed_by(sqlagp_parser*) {
    uint8_t* d = descriptor();
    if (!d) return clp_not_served();
    d[kManaged] = clp_parser.current_token == clp_kw_SYSTEM ? 'S' : 'D';
    return 0;
}

// One more container: the block grows by five places when they are all
// taken. Its kind is "P" in a SYSTEM table space, else "D" after DEVICE and
// "F" after FILE; the name is kept with its length.
int clp_act_container(sqlagp_parser*) {
    uint8_t* d = descriptor();
    if (!d) return clp_not_served();
    const size_t length = clp_scanner.token_length;
    if (length < 1 || length > kContainerNameMax) return clp_reject(kTextContainer);
    const int slot = currentSlot();
    const uint32_t count = static_cast<uint32_t>(getLittle(d + kCount, 2));
    const uint64_t places = (clp_block_size(slot) - kHeader) / kContainer;
    if (count >= places) {
        const uint64_t area = clp_list_area(kContainer, places + kPlacesStep);
        if (area > CLPF_cmd_parms.width) return outOfMemory();
        d = static_cast<uint8_t*>(clp_block_resize(slot, static_cast<uint32_t>(area)));
        if (!d) return outOfMemory();
    }
    uint8_t* c = d + kHeader + kContainer * count;
    const int16_t before = clp_parser.last_token;
    c[0] = d[kManaged] == 'S' ? 'P' : before == clp_kw_DEVICE ? 'D' : 'F';
    putLittle(c + kNameLength, length, 2);
    std::memcpy(c + kName, clp_scanner.token_text, length);
    putLittle(d + kCount, count + 1, 2);
    return 0;
}

int clp_act_container_size(sqlagp_parser*) {
    uint8_t* d = descriptor();
    if (!d) return clp_not_served();
    uint8_t* c = lastContainer(d);
    if (!c) return clp_not_served();
    const kvtRecordField scratch = clp_parm(kAutoconfigureAsked + 0x40, 4);
    if (int rc = clp_token_to_int(scratch)) return rc;
    putLittle(c + kContainerSize, clp_get_number(scratch), 4);
    clp_put_number(scratch, 0);
    return 0;
}

int clp_act_tablespace_extent(sqlagp_parser*) { return headerNumber<clp_token_to_int>(kExtent, 4); }
int clp_act_tablespace_prefetch(sqlagp_parser*) { return headerNumber<clp_token_to_int>(kPrefetch, 4); }
int clp_act_tablespace_overhead(sqlagp_parser*) { return headerNumber<clp_token_to_double>(kOverhead, 8); }
int clp_act_tablespace_transfer(sqlagp_parser*) { return headerNumber<clp_token_to_double>(kTransfer, 8); }

// ---------------------------------------------------------------- AUTOCONFIGURE

namespace {

// An item: its keyword, its given byte and value of the command and of the
// clause, and its words with their codes (none: a number).
struct Word {
    int16_t keyword;
    uint32_t code;
};
struct Item {
    int16_t keyword;
    uint32_t commandGiven, clauseGiven, commandValue, clauseValue;
    std::initializer_list<Word> words;
};

const Item kItems[] = {
    {clp_kw_ADMIN_PRIORITY, 0x0, 0x7a3, 0xc, 0x7b0, {{clp_kw_PERFORMANCE, 1}, {clp_kw_BOTH, 2}, {clp_kw_RECOVERY, 3}}},
    {clp_kw_BP_RESIZEABLE, 0x1, 0x7a4, 0x10, 0x7b4, {{clp_kw_NO, 0}, {clp_kw_YES, 1}}},
    {clp_kw_IS_POPULATED, 0x2, 0, 0x14, 0, {{clp_kw_YES, 1}, {clp_kw_NO, 2}}},
    {clp_kw_ISOLATION, 0x3, 0x7a6, 0x18, 0x7bc, {{clp_kw_RR, 1}, {clp_kw_RS, 2}, {clp_kw_CS, 3}, {clp_kw_UR, 4}}},
    {clp_kw_MEM_PERCENT, 0x4, 0x7a7, 0x1c, 0x7c0, {}},
    {clp_kw_NUM_LOCAL_APPS, 0x5, 0x7a8, 0x20, 0x7c4, {}},
    {clp_kw_NUM_REMOTE_APPS, 0x6, 0x7a9, 0x24, 0x7c8, {}},
    {clp_kw_NUM_STMTS, 0x7, 0x7aa, 0x28, 0x7cc, {}},
    {clp_kw_TPM, 0x8, 0x7ab, 0x2c, 0x7d0, {}},
    {clp_kw_WORKLOAD_TYPE, 0x9, 0x7ac, 0x30, 0x7d4, {{clp_kw_COMPLEX, 1}, {clp_kw_MIXED, 2}, {clp_kw_SIMPLE, 3}}},
};

}  // namespace

int clp_act_autoconfigure(sqlagp_parser*) {
    if (creating()) {
        put(kAutoconfigureAsked, 1, 1);
        return 0;
    }
    clp_set_cmd_id(CLP_CMD_AUTOCONFIGURE);
    cmd_name = clp_command_info(CLP_CMD_AUTOCONFIGURE).name;
    const kvtRecordField record = clp_parm(0, kCommandRecord);
    if (kvtFieldFits(sizeof cmdcb, record.offset, record.width)) std::memset(cmdcb + record.offset, 0, record.width);
    return 0;
}

int clp_act_autoconfigure_item(sqlagp_parser*) {
    const int16_t keyword = clp_parser.last_token;
    for (const Item& item : kItems) {
        if (item.keyword != keyword) continue;
        if (creating() && item.clauseGiven == 0) return clp_not_served();
        put(creating() ? item.clauseGiven : item.commandGiven, 1, 1);
        const kvtRecordField value = clp_parm(creating() ? item.clauseValue : item.commandValue, 4);
        if (item.words.size() == 0) return clp_token_to_int(value);
        for (const Word& w : item.words)
            if (w.keyword == clp_parser.current_token) {
                clp_put_number(value, w.code);
                return 0;
            }
        return clp_not_served();
    }
    return clp_not_served();
}

int clp_act_autoconfigure_apply(sqlagp_parser*) {
    const int16_t word = clp_parser.current_token;
    const uint32_t choice = word == clp_kw_NONE ? 0 : word == clp_kw_DBM ? 1 : word == clp_kw_ONLY ? 2 : 3;
    if (choice == 3) return clp_not_served();
    put(creating() ? kClauseApply : kCommandApply, 4, choice);
    return 0;
}
