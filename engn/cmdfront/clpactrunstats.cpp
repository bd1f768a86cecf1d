// The actions of RUNSTATS: the record's option bits, numbers and defaults,
// and its five lists in block slots 0 to 4 (index names, columns,
// distribution columns, column groups and the groups' members). The names
// are read by the actions in the lexer's name mode; a distribution group is
// gathered while its parentheses are open and merged with an equal group
// at its end.
#include <cstring>
#include <string>
#include <vector>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

enum : int32_t {
    kTextIndexName = 320,
};

// The record.
constexpr uint32_t kFull = 0x1c, kSchema = 0x15a, kTable = 0x179, kIndexFull = 0x1fa, kOptions = 0x260;
constexpr uint32_t kLastDistribution = 0x264, kMemberCount = 0x268, kIndexCount = 0x26c, kColumnCount = 0x270;
constexpr uint32_t kDistributionCount = 0x274, kGroupCount = 0x278, kParallelism = 0x27c, kSampling = 0x280;
constexpr uint32_t kDefaultFreq = 0x288, kDefaultQuant = 0x28a, kAllIndexes = 0x28c, kAllPartitions = 0x28e;
constexpr uint32_t kForIndexes = 0x290, kColumnClause = 0x292, kDistributionList = 0x294, kDistribution = 0x296;
constexpr uint32_t kIndexClause = 0x298;

enum : uint32_t {
    kAllColumnsBit = 0x1,
    kKeyColumnsBit = 0x2,
    kAllIndexesBit = 0x4,
    kDistributionBit = 0x8,
    kDetailedBit = 0x10,
    kSampledDetailedBit = 0x20,
    kUseProfileBit = 0x40,
    kSetProfileBit = 0x80,
    kProfileOnlyBit = 0x100,
    kReadAccessBit = 0x200,
    kAllPartitionsBit = 0x400,
};

// The lists: entry size, the record's address and count words, the slot.
struct List {
    uint32_t entry, address, count;
    int slot;
};
constexpr List kIndexes = {102, 0x0, kIndexCount, 0};
constexpr List kColumns = {134, 0x4, kColumnCount, 1};
constexpr List kDistributions = {136, 0x8, kDistributionCount, 2};
constexpr List kGroups = {12, 0xc, kGroupCount, 3};
constexpr List kMembers = {131, 0x10, kMemberCount, 4};
constexpr uint32_t kStep = 5;
constexpr uint32_t kNameArea = 132, kColumnFlags = 132, kDistFreq = 132, kDistQuant = 134;
constexpr uint32_t kGroupMembers = 4, kGroupFreq = 6, kGroupQuant = 8;
constexpr size_t kColumnMax = 128, kIndexNameMax = 18;

// The distribution group under construction: its member names and numbers.
struct Group {
    bool open = false;
    std::vector<std::string> members;
    int16_t freq = -1, quant = -1;
};
Group g_group;

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }
uint32_t options() { return static_cast<uint32_t>(get(kOptions, 4)); }
void setBits(uint32_t bits) { put(kOptions, 4, options() | bits); }
void clearBits(uint32_t bits) { put(kOptions, 4, options() & ~bits); }
bool running() { return clp_cmd_id() == CLP_CMD_RUNSTATS; }
uint32_t count(const List& list) { return static_cast<uint32_t>(get(list.count, 4)); }

void put16(uint8_t* at, int16_t value) {
    at[0] = static_cast<uint8_t>(static_cast<uint16_t>(value));
    at[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}
int16_t get16(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }

// One more entry at the end of `list`, zeroed: the entry, or null with the
// failure in *rc (all blocks are freed when memory runs out).
uint8_t* append(const List& list, int* rc) {
    *rc = clp_list_grow(list.entry, clp_parm(list.address, 4), clp_parm(list.count, 4), kStep, list.slot);
    if (*rc != 0) return nullptr;
    uint8_t* entry = clp_list_element(list.slot, list.entry, count(list) - 1);
    if (!entry) *rc = 1;
    return entry;
}

uint8_t* entryAt(const List& list, uint32_t index) {
    return index < count(list) ? clp_list_element(list.slot, list.entry, index) : nullptr;
}

void putName(uint8_t* entry, const std::string& name) {
    std::memcpy(entry, name.data(), name.size());
    entry[name.size()] = 0;
}

// A column name: the next token, at most 128 characters (text number 70).
int readColumn(std::string* name) { return clp_read_name_text(127, CLP_TEXT_LONG_NAME, kColumnMax, name); }

// A rejection naming PARALLELISM as the expected token: the index clause
// comes once, after the distribution clause.
int expectParallelism() {
    clp_parser.prev_token = clp_parser.current_token;
    clp_parser.expected_token = clp_kw_PARALLELISM;
    return SQLAGP_SYNTAX_ERROR;
}

// The numbers after a column or a group: a 16-bit value of the token.
int shortValue(int16_t* value) {
    const kvtRecordField scratch = clp_parm(kIndexClause + 2, 2);
    if (int rc = clp_token_to_short(scratch)) return rc;
    *value = static_cast<int16_t>(clp_get_number(scratch));
    clp_put_number(scratch, 0);
    return 0;
}

}  // namespace

int clp_act_runstats(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_RUNSTATS);
    cmd_name = clp_command_info(CLP_CMD_RUNSTATS).name;
    g_group = Group{};
    put(kLastDistribution, 4, 0xffffffffu);
    const double full = 100.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &full, sizeof bits);
    put(kSampling, 8, bits);
    put(kDefaultFreq, 2, 0xffff);
    put(kDefaultQuant, 2, 0xffff);
    return clp_read_qualified_name(clp_kw_TABLE, CLP_TEXT_TABLE_NAME, clp_parm(kSchema, kTable - kSchema),
                                   clp_parm(kTable, kIndexFull - kTable), clp_parm(kFull, kSchema - kFull),
                                   kColumnMax);
}

// ---------------------------------------------------------------- options

namespace {

int bitsAction(uint32_t bits) {
    if (!running()) return clp_not_served();
    setBits(bits);
    return 0;
}

// ON COLUMNS and ON KEY COLUMNS mark a column clause unless ALL COLUMNS
// came first.
void columnClause() {
    if (!(options() & kAllColumnsBit)) put(kColumnClause, 2, 1);
}

}  // namespace

int clp_act_use_profile(sqlagp_parser*) { return bitsAction(kUseProfileBit); }
int clp_act_detailed(sqlagp_parser*) { return bitsAction(kDetailedBit); }
int clp_act_sampled_detailed(sqlagp_parser*) { return bitsAction(kSampledDetailedBit); }
int clp_act_read_access(sqlagp_parser*) { return bitsAction(kReadAccessBit); }
int clp_act_set_profile(sqlagp_parser*) { return bitsAction(kSetProfileBit); }
int clp_act_profile_only(sqlagp_parser*) { return bitsAction(kProfileOnlyBit); }
int clp_act_all_columns(sqlagp_parser*) { return bitsAction(kAllColumnsBit); }

int clp_act_runstats_for(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    put(kForIndexes, 2, 1);
    return 0;
}

int clp_act_key_columns(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    columnClause();
    setBits(kKeyColumnsBit);
    return 0;
}

int clp_act_on_columns(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    columnClause();
    return 0;
}

int clp_act_on_all_partitions(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    put(kAllPartitions, 2, 1);
    setBits(kAllPartitionsBit);
    return 0;
}

int clp_act_runstats_parallelism(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    if (clp_parser.current_token == clp_kw_DEFAULT) {
        put(kParallelism, 2, 0);
        return 0;
    }
    return clp_token_to_ushort(clp_parm(kParallelism, 2));
}

int clp_act_sample_none(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    const double full = 100.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &full, sizeof bits);
    put(kSampling, 8, bits);
    return 0;
}

int clp_act_sample(sqlagp_parser*) {
    return running() ? clp_token_to_double(clp_parm(kSampling, 8)) : clp_not_served();
}

// ---------------------------------------------------------------- indexes

int clp_act_index_word(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    if (get(kIndexClause, 2) != 0) return expectParallelism();
    put(kIndexClause, 2, 1);
    return 0;
}

// ALL in place of the first name (the name reader sets +28c and the bit and
// leaves the word for the grammar) empties the list; ALL again refuses.
// Another name is read as schema.name and listed unless INDEXES ALL came.
int clp_act_index_name(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    const bool allBefore = get(kAllIndexes, 2) != 0;
    const kvtRecordField full = clp_parm(kIndexFull, kOptions - kIndexFull);
    if (int rc = clp_read_qualified_name(clp_kw_INDEX, kTextIndexName, full, full, full, kIndexNameMax)) return rc;
    if (clp_scanner.token_code == clp_kw_ALL) {
        if (allBefore) return clp_not_served();
        put(kIndexCount, 4, 0);
        return 0;
    }
    if (get(kAllIndexes, 2) != 0) return 0;
    int rc = 0;
    uint8_t* entry = append(kIndexes, &rc);
    if (!entry) return rc;
    const char* name = reinterpret_cast<const char*>(cmdcb + full.offset);
    putName(entry, std::string(name, strnlen(name, kIndexes.entry - 1)));
    return 0;
}

// ---------------------------------------------------------------- distribution clause

int clp_act_dist_with(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    return get(kIndexClause, 2) != 0 ? expectParallelism() : 0;
}

int clp_act_dist_default(sqlagp_parser* parser) { return clp_act_dist_with(parser); }

int clp_act_distribution(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    put(kDistribution, 2, 1);
    return 0;
}

int clp_act_dist_all_columns(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    clearBits(kKeyColumnsBit);
    setBits(kAllColumnsBit | kDistributionBit);
    return 0;
}

int clp_act_dist_key_columns(sqlagp_parser*) { return bitsAction(kKeyColumnsBit | kDistributionBit); }

int clp_act_dist_columns(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    if (!(options() & kDistributionBit)) put(kDistributionList, 2, 1);
    return 0;
}

int clp_act_default_freq(sqlagp_parser*) {
    return running() ? clp_token_to_short(clp_parm(kDefaultFreq, 2)) : clp_not_served();
}

int clp_act_default_quant(sqlagp_parser*) {
    return running() ? clp_token_to_short(clp_parm(kDefaultQuant, 2)) : clp_not_served();
}

// ---------------------------------------------------------------- column lists

// A list item that is not a group: its name follows, read by the next
// action from the token the grammar looked at.
int clp_act_list_item(sqlagp_parser*) { return running() ? 0 : clp_not_served(); }

int clp_act_column_name(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    std::string name;
    if (int rc = readColumn(&name)) return rc;
    int rc = 0;
    uint8_t* entry = append(kColumns, &rc);
    if (!entry) return rc;
    putName(entry, name);
    return 0;
}

int clp_act_like_statistics(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    const uint32_t columns = count(kColumns);
    uint8_t* entry = columns ? entryAt(kColumns, columns - 1) : nullptr;
    if (!entry) return clp_not_served();
    put16(entry + kColumnFlags, static_cast<int16_t>(get16(entry + kColumnFlags) | 0x1));
    return 0;
}

// A column group: an entry of no members and numbers 0; each member name
// goes to the member list and counts in the last group.
int clp_act_column_group(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    int rc = 0;
    return append(kGroups, &rc) ? 0 : rc;
}

int clp_act_group_member(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    std::string name;
    if (int rc = readColumn(&name)) return rc;
    const uint32_t groups = count(kGroups);
    uint8_t* group = groups ? entryAt(kGroups, groups - 1) : nullptr;
    if (!group) return clp_not_served();
    int rc = 0;
    uint8_t* member = append(kMembers, &rc);
    if (!member) return rc;
    putName(member, name);
    group = entryAt(kGroups, groups - 1);
    put16(group + kGroupMembers, static_cast<int16_t>(get16(group + kGroupMembers) + 1));
    return 0;
}

// ---------------------------------------------------------------- distribution lists

// A distribution column: its entry (numbers -1), and the column found in
// the column list or appended to it; +264 is its place there.
int clp_act_dist_column(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    std::string name;
    if (int rc = readColumn(&name)) return rc;
    int rc = 0;
    uint8_t* entry = append(kDistributions, &rc);
    if (!entry) return rc;
    putName(entry, name);
    put16(entry + kDistFreq, -1);
    put16(entry + kDistQuant, -1);
    const uint32_t columns = count(kColumns);
    for (uint32_t i = 0; i < columns; ++i) {
        const uint8_t* column = entryAt(kColumns, i);
        if (column && std::strncmp(reinterpret_cast<const char*>(column), name.c_str(), kNameArea) == 0) {
            put(kLastDistribution, 4, i);
            return 0;
        }
    }
    uint8_t* column = append(kColumns, &rc);
    if (!column) return rc;
    putName(column, name);
    put(kLastDistribution, 4, count(kColumns) - 1);
    return 0;
}

int clp_act_dist_like(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    const int32_t place = static_cast<int32_t>(get(kLastDistribution, 4));
    uint8_t* column = place >= 0 ? entryAt(kColumns, static_cast<uint32_t>(place)) : nullptr;
    if (!column) return clp_not_served();
    put16(column + kColumnFlags, static_cast<int16_t>(get16(column + kColumnFlags) | 0x1));
    return 0;
}

namespace {

// NUM_FREQVALUES or NUM_QUANTILES after a distribution item: into the group
// under construction, else into the last distribution entry.
int distributionNumber(bool frequency) {
    if (!running()) return clp_not_served();
    int16_t value = 0;
    if (g_group.open) {
        if (g_group.members.empty()) return clp_not_served();
        if (int rc = shortValue(&value)) return rc;
        (frequency ? g_group.freq : g_group.quant) = value;
        return 0;
    }
    const uint32_t entries = count(kDistributions);
    uint8_t* entry = entries ? entryAt(kDistributions, entries - 1) : nullptr;
    if (!entry) return clp_not_served();
    if (int rc = shortValue(&value)) return rc;
    put16(entry + (frequency ? kDistFreq : kDistQuant), value);
    return 0;
}

// The place of a group with these members in this order, or -1.
int32_t equalGroup(const std::vector<std::string>& members) {
    uint32_t first = 0;
    for (uint32_t g = 0; g < count(kGroups); ++g) {
        const uint8_t* group = entryAt(kGroups, g);
        if (!group) return -1;
        const uint32_t n = static_cast<uint16_t>(get16(group + kGroupMembers));
        bool same = n == members.size();
        for (uint32_t m = 0; same && m < n; ++m) {
            const uint8_t* member = entryAt(kMembers, first + m);
            same = member && std::strncmp(reinterpret_cast<const char*>(member), members[m].c_str(),
                                          kMembers.entry) == 0;
        }
        if (same) return static_cast<int32_t>(g);
        first += n;
    }
    return -1;
}

}  // namespace

int clp_act_dist_freq(sqlagp_parser*) { return distributionNumber(true); }
int clp_act_dist_quant(sqlagp_parser*) { return distributionNumber(false); }

int clp_act_dist_group(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    g_group = Group{};
    g_group.open = true;
    return 0;
}

int clp_act_dist_member(sqlagp_parser*) {
    if (!running() || !g_group.open) return clp_not_served();
    std::string name;
    if (int rc = readColumn(&name)) return rc;
    g_group.members.push_back(name);
    return 0;
}

// The end of a group item: an equal group takes the new numbers; otherwise
// the group and its members are appended. The group under construction is
// gone in both cases.
int clp_act_dist_group_end(sqlagp_parser*) {
    if (!running() || !g_group.open) return clp_not_served();
    const Group group = g_group;
    g_group = Group{};
    const int32_t equal = equalGroup(group.members);
    int rc = 0;
    uint8_t* entry = equal >= 0 ? entryAt(kGroups, static_cast<uint32_t>(equal)) : append(kGroups, &rc);
    if (!entry) return rc;
    put16(entry + kGroupFreq, group.freq);
    put16(entry + kGroupQuant, group.quant);
    if (equal >= 0) return 0;
    put16(entry + kGroupMembers, static_cast<int16_t>(group.members.size()));
    for (const std::string& name : group.members) {
        uint8_t* member = append(kMembers, &rc);
        if (!member) return rc;
        putName(member, name);
    }
    return 0;
}

// ---------------------------------------------------------------- end of the statement

int clp_act_runstats_end(sqlagp_parser*) {
    if (!running()) return clp_not_served();
    if ((options() & kUseProfileBit) || get(kForIndexes, 2) == 1) return 0;
    if (get(kColumnClause, 2) == 0) setBits(kAllColumnsBit);
    if (get(kDistribution, 2) == 1 && get(kDistributionList, 2) == 0 && !(options() & kDistributionBit)) {
        setBits(kAllColumnsBit | kDistributionBit);
        clearBits(kKeyColumnsBit);
    }
    return 0;
}
