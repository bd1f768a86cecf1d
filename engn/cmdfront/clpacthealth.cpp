// The actions of GET HEALTH SNAPSHOT and of the health indicator names,
// which become ids through the health registry library while the statement
// is parsed (GET DESCRIPTION and GET RECOMMENDATIONS, and the USING names of
// GET and UPDATE ALERT CONFIGURATION).
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "kvthreg.h"

namespace {

void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

// GET HEALTH SNAPSHOT: the requests' count, each request's class and alias,
// and the partition word.
constexpr uint32_t kRequests = 0x4, kFirstClass = 0xc, kFirstAlias = 0x10, kSecondClass = 0x38, kSecondAlias = 0x3c;
constexpr uint32_t kAliasWidth = 9, kSnapshotPartition = 0x8c;
constexpr int16_t kCurrentPartition = -1;
enum : uint32_t { kClassInstance = 1, kClassDatabase = 2, kClassAllDatabases = 9, kClassTablespaces = 13 };

int requests(uint32_t first, uint32_t second = 0) {
    if (clp_cmd_id() != CLP_CMD_GET_HEALTH_SNAPSHOT) return clp_not_served();
    clp_put_number(clp_parm(kRequests, 4), second ? 2 : 1);
    clp_put_number(clp_parm(kFirstClass, 4), first);
    if (second) clp_put_number(clp_parm(kSecondClass, 4), second);
    return 0;
}

// The indicator names: the library by its name in the install, the
// longest name and its text, the refusal of an unknown name.
constexpr const char* kRegistryLibrary = "kvthreg.DLL";
constexpr const char* kLookup = "getHiDefByName";
constexpr size_t kIndicatorMax = KVT_HI_NAME_MAX;
constexpr int32_t kTextIndicator = 7608;
constexpr int32_t kSqlUnknownIndicator = -22007;
constexpr int kEndParse = 1;

// GET ALERT CONFIGURATION's indicator entries: slot 0, 52 bytes, counted at +8.
constexpr uint32_t kAlertGetCount = 0x8, kAlertGetEntries = 0x328, kAlertGetEntry = 52;
constexpr int kAlertGetSlot = 0;
constexpr uint32_t kAlertUpdateIndicator = 0x4;

void unknownIndicator(const std::string& name) {
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {name.c_str()};
    const uint16_t lengths[] = {static_cast<uint16_t>(name.size())};
    clp_set_sqlca(&ca, kSqlUnknownIndicator, nullptr, 1, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
}

int storeIndicator(int32_t id) {
    switch (clp_cmd_id()) {
    case CLP_CMD_GET_DESCRIPTION:
    case CLP_CMD_GET_RECOMMENDATIONS: clp_put_number(clp_parm(0x0, 4), static_cast<uint32_t>(id)); return 0;
    case CLP_CMD_UPDATE_ALERT_CFG:
        clp_put_number(clp_parm(kAlertUpdateIndicator, 4), static_cast<uint32_t>(id));
        return 0;
    case CLP_CMD_GET_ALERT_CFG: {
        const kvtRecordField count = clp_parm(kAlertGetCount, 4);
        if (int rc = clp_list_grow(kAlertGetEntry, clp_parm(kAlertGetEntries, 4), count, 5, kAlertGetSlot)) return rc;
        uint8_t* entry = clp_list_element(kAlertGetSlot, kAlertGetEntry, static_cast<uint32_t>(clp_get_number(count) - 1));
        if (!entry) return kEndParse;
        std::memset(entry, 0, kAlertGetEntry);
        std::memcpy(entry, &id, sizeof id);  // the entry's words are the host's
        return 0;
    }
    default: return clp_not_served();
    }
}

}  // namespace

int clp_act_health_snapshot(sqlagp_parser*) {
    begin(CLP_CMD_GET_HEALTH_SNAPSHOT);
    clp_put_number(clp_parm(kSnapshotPartition, 2), static_cast<uint16_t>(kCurrentPartition));
    clp_put_number(clp_parm(kRequests, 4), 0);
    return 0;
}

int clp_act_health_instance(sqlagp_parser*) { return requests(kClassInstance); }
int clp_act_health_all_databases(sqlagp_parser*) { return requests(kClassAllDatabases); }
int clp_act_health_database(sqlagp_parser*) { return requests(kClassDatabase); }
int clp_act_health_tablespaces(sqlagp_parser*) { return requests(kClassTablespaces); }
int clp_act_health_both(sqlagp_parser*) { return requests(kClassDatabase, kClassTablespaces); }

// ALL ON alias: the second request names the first one's database.
int clp_act_health_copy_alias(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_HEALTH_SNAPSHOT) return clp_not_served();
    clp_put_cmdcb_text(clp_parm(kSecondAlias, kAliasWidth), clp_cmdcb_text(clp_parm(kFirstAlias, kAliasWidth)));
    return 0;
}

int clp_act_description_start(sqlagp_parser*) {
    begin(CLP_CMD_GET_DESCRIPTION);
    return 0;
}

int clp_act_recommendations_start(sqlagp_parser*) {
    begin(CLP_CMD_GET_RECOMMENDATIONS);
    return 0;
}

// An indicator name: looked up in the registry, its id stored where the
// command keeps it. Without the library or its entry point the parse ends
// with no message of its own; an unknown name ends it with -22007.
int clp_act_health_indicator(sqlagp_parser*) {
    void* address = nullptr;
    if (clp_load_function(kRegistryLibrary, kLookup, &address) != 0 || !address) return kEndParse;
    const size_t length = clp_scanner.token_length;
    if (length < 1 || length > kIndicatorMax) return clp_reject(kTextIndicator);
    const std::string name(clp_scanner.token_text, length);
    kvtHiDef definition{};
    if (reinterpret_cast<kvtGetHiDefByNameFn>(address)(name.c_str(), &definition) != 0) {
        unknownIndicator(name);
        return kEndParse;
    }
    return storeIndicator(definition.id);
}
