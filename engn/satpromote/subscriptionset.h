// The work of one promoteSubscriptionSet call: its thirty arguments, what
// it has read of the set (the set row and its statement, member and column
// rows) and the steps that follow the subscription rows at the set's
// target and source servers (subscriptiontargets.cpp).
#pragma once

#include <string>
#include <vector>

#include "promotecall.h"
#include "staticstatement.h"

namespace satpromote {

inline constexpr char kSatelliteId[] = "{{SATELLITES:ID}}";
inline constexpr char kControlServerMarker[] =
    "{{SATADMIN.GROUP_APPVER_PARMS:REPLICATION_CS:GROUP={{SATELLITES:GROUP}} AND "
    "APP_VERSION='{{SATELLITES:APP_VERSION}}'}}";
inline constexpr char kDataSliceMarker[] =
    "{{SATADMIN.GRP_HOR_DATASLICES:PREDICATES:GROUP={{SATELLITES:GROUP}} AND "
    "VERSION='{{SATELLITES:APP_VERSION}}' AND ";
inline constexpr int16_t kReplicaStructure = 7;

extern const ModuleRecords kPromoSub;

// The set's row of JVB.JQZSNAP_SUBS_SET (section 1).
struct SetRow {
    int16_t activate, status, auxStatements;
    char sourceServer[kNameSize], sourceAlias[kNameSize], targetServer[kNameSize], targetAlias[kNameSize];
    char refreshTiming[2], eventName[kNameSize], archLevel[5];
    int32_t sleepMinutes, maxSynchMinutes;
    int16_t sourceAliasNull, targetAliasNull, sleepNull, eventNull, maxSynchNull;
};

// A varying text of up to 1024 bytes with its null indicator.
struct LongText {
    uint16_t length;
    char data[1024];
    int16_t indicator;
    std::string text() const { return std::string(data, length < sizeof data ? length : sizeof data); }
    bool null() const { return indicator < 0; }
};

struct StatementRow {
    char beforeOrAfter[2], eiOrCall[2];
    int16_t number;
    LongText sql;
    struct {
        uint16_t length;
        char data[50];
        int16_t indicator;
    } acceptStates;
};

struct MemberRow {
    char sourceOwner[kSchemaSize], sourceTable[kNameSize], targetOwner[kSchemaSize], targetTable[kNameSize];
    int16_t sourceViewQual, structure;
    char condensed[2], complete[2];
    LongText predicates;
};

struct ColumnRow {
    char targetOwner[kSchemaSize], targetTable[kNameSize], colType[2], targetName[kNameSize], isKey[2];
    int16_t colno;
    LongText expression;
};

struct SetPromotion {
    SQLHENV env;
    SQLHDBC dbc;
    ProcessedObjectList** processed;
    const char* controlServerAlias;
    const char* controlAlias;  // null: a model promotion
    const char* controlServer;
    const char* writtenQualifier;
    const char* setName;
    const char* partnerSetName;
    const char* sourceServerValue;
    const char* sourceAliasValue;
    const char* targetServerValue;
    const char* targetAliasValue;
    const char* whosOnFirst;
    const char* sourceUser;
    const char* sourcePassword;
    const char* targetUser;
    const char* targetPassword;
    const char* controlUser;
    const char* controlPassword;
    int32_t group;
    const char* appVersion;
    char* serverLevel;
    PromoteScript* pruningText;
    PromoteScript* modelDdlText;
    PromoteScript* subscriptionText;
    PromoteScript* groupText;
    StepCode& code;
    sqlca& ca;

    // Host variables of the control-server cursors.
    char hostQualifier[kNameSize] = {}, hostSet[kNameSize] = {}, hostWhos[kWhosOnFirstSize] = {};
    char hostControlAlias[kAliasSize] = {};
    sqlca local = cleanSqlca();

    SetRow set{};
    std::string sourceAlias{}, targetAlias{};  // trimmed, of the set row
    std::vector<StatementRow> statements{};
    std::vector<MemberRow> members{};
    std::vector<ColumnRow> columns{};
    bool tableSpaceWarning = false;  // a definition was written without its table space

    bool model() const { return controlAlias == nullptr; }
    bool whos(const char* value) const { return strcmp(whosOnFirst, value) == 0; }
    // The apply qualifier written into the rows.
    std::string qualifier() const { return model() ? kSatelliteId : writtenQualifier; }
    // A failed static statement: its step code, and its sqlca copied out.
    int failed(int rc, const char* step) {
        code.set(step);
        ca = local;
        return rc;
    }
};

// The steps at the set's target and source servers after the subscription
// rows: definitions, registration and pruning rows (only for a set with
// members), the satellite group rows and the return to the control server.
int promoteSetTargets(SetPromotion& p);

}  // namespace satpromote
