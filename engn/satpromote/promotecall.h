// The working state of one promote call, and the steps it runs: the
// parameter reader, the set-up step and the generators of the request
// kinds. The steps are reached through one table, so that a test can put
// its own in the place of a generator (or wrap a step) to reach every path
// of the entry; the library's own are restored with defaultPromoteSteps().
#pragma once

#include "promotesteps.h"

namespace satpromote {

// The fixed text of every section marker line: 20 letters and digits.
inline constexpr char kSectionMarker[] = "KQ7X2M9TB4W1R8N5P3ZD";
static_assert(sizeof kSectionMarker == 21);

struct PromoteCall {
    StepCode code;
    int32_t result = kOk;
    sqlca ca = cleanSqlca();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC a = SQL_NULL_HDBC;  // the database the procedure runs in
    SQLHDBC b = SQL_NULL_HDBC;  // the control, source and target servers in turn
    char productId[kProductIdSize] = {};
    PromoteRequest request;
    TableList tables;
    MemberList members;
    PromoteScripts scripts;
    ProcessedObjectList* processed = nullptr;
    bool warning = false;  // a member step ended with -1

    PromoteCall() { code.set("NO_ERR"); }
    PromoteCall(const PromoteCall&) = delete;
    PromoteCall& operator=(const PromoteCall&) = delete;
};

// The registrations of one source table (request kind 48).
using RegistrationGenerator = int (*)(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed,
                                      const char* sourceServer, const char* unused, const char* owner,
                                      const char* table, char* productId, PromoteScript* script, StepCode& code,
                                      sqlca& ca);
// One subscription set (request kind 49, and each member of kinds 50, 51).
using SubscriptionSetGenerator = int (*)(
    SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* controlServerAlias,
    const char* controlAlias, const char* controlServer, const char* applyQualifier, const char* writtenApplyQualifier,
    const char* setName, const char* partnerSetName, const char* sourceServer, const char* sourceAlias,
    const char* targetServer, const char* targetAlias, const char* whosOnFirst, const char* sourceUser,
    const char* sourcePassword, const char* targetUser, const char* targetPassword, const char* controlUser,
    const char* controlPassword, int32_t group, const char* appVersion, char* serverLevel, PromoteScript* pruningText,
    PromoteScript* modelDdlText, PromoteScript* subscriptionText, PromoteScript* groupText, StepCode& code, sqlca& ca);
// The group's application-version row and the promoted replicas' foreign keys.
using AppVersionGenerator = int (*)(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* serverName,
                                    const char* alias, const char* user, const char* password, int32_t group,
                                    const char* appVersion, char* productId, PromoteScript* foreignKeyText,
                                    PromoteScript* groupText, StepCode& code, sqlca& ca);
// The member loop of request kinds 50 and 51, on the call's state.
using MemberLoop = int (*)(PromoteCall& call);
// The definition statements of one source object (a table, a view, or the
// tables of a "%" pattern) into `script`, each object and table space once
// per promotion through the processed-object list: 0, -1 written without a
// table space ("IMP_TS"), or the failing step's result with its code.
using ObjectDdlGenerator = int (*)(ProcessedObjectList** processed, const char* server, const char* versionTag,
                                   const char* schema, const char* table, int16_t kind, PromoteScript* script,
                                   StepCode& code, sqlca& ca);

struct PromoteSteps {
    decltype(&readPromoteParameters) readParameters;
    decltype(&preparePromotion) prepare;
    RegistrationGenerator registrations;
    SubscriptionSetGenerator subscriptionSet;
    AppVersionGenerator appVersion;
    MemberLoop memberLoop;
    ObjectDdlGenerator objectDdl;
};

// The steps that promote runs (tests change them and restore them).
PromoteSteps& promoteSteps();
PromoteSteps defaultPromoteSteps();

// The library's generators.
int promoteRegistrations(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* sourceServer,
                         const char* unused, const char* owner, const char* table, char* productId,
                         PromoteScript* script, StepCode& code, sqlca& ca);
int promoteSubscriptionSet(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* controlServerAlias,
                           const char* controlAlias, const char* controlServer, const char* applyQualifier,
                           const char* writtenApplyQualifier, const char* setName, const char* partnerSetName,
                           const char* sourceServer, const char* sourceAlias, const char* targetServer,
                           const char* targetAlias, const char* whosOnFirst, const char* sourceUser,
                           const char* sourcePassword, const char* targetUser, const char* targetPassword,
                           const char* controlUser, const char* controlPassword, int32_t group, const char* appVersion,
                           char* serverLevel, PromoteScript* pruningText, PromoteScript* modelDdlText,
                           PromoteScript* subscriptionText, PromoteScript* groupText, StepCode& code, sqlca& ca);
int promoteAppVersionAndForeignKeys(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* serverName,
                                    const char* alias, const char* user, const char* password, int32_t group,
                                    const char* appVersion, char* productId, PromoteScript* foreignKeyText,
                                    PromoteScript* groupText, StepCode& code, sqlca& ca);
int runMemberLoop(PromoteCall& call);
int generateObjectDdl(ProcessedObjectList** processed, const char* server, const char* versionTag, const char* schema,
                      const char* table, int16_t kind, PromoteScript* script, StepCode& code, sqlca& ca);

}  // namespace satpromote

extern "C" int promote(void* reserved1, void* reserved2, struct sqlda* da, struct sqlca* ca);
