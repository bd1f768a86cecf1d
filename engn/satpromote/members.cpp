// The subscription members of request kinds 50 and 51. Every set of one
// apply qualifier shares one side with the others (the common side, for an
// "S" row its target, for an "F" row its source); the other side of each
// row is a member. Each set's rows come next to each other, its "F" row
// first (the statement of section 3 orders them so).
#include <cstring>

#include "promote.sqm.h"
#include "promotesetup.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr ModuleRecords kPromote{kvtsql_PROMOTE::kModuleRecord, kvtsql_PROMOTE::kRuntimeRecord};
constexpr int16_t kNull = -1;
constexpr int32_t kPackageMissing = -805;
constexpr int32_t kPackageStale = -818;
constexpr const char* kPackageProbe = "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET ";

// One fetched row of section 3, trimmed.
struct SetRow {
    char setName[kNameSize], sourceAlias[kAliasSize], sourceServer[kNameSize];
    char targetServer[kNameSize], targetAlias[kAliasSize], whosOnFirst[kWhosOnFirstSize];
    int16_t indicators[6];

    bool isS() const { return strcmp(whosOnFirst, "S") == 0; }
    bool isF() const { return strcmp(whosOnFirst, "F") == 0; }
    bool anyNull() const {
        for (int16_t i : indicators)
            if (i == kNull) return true;
        return false;
    }
    // The common side and the member side: an "S" row's target is common.
    const char* commonAlias() const { return isS() ? targetAlias : sourceAlias; }
    const char* commonServer() const { return isS() ? targetServer : sourceServer; }
    const char* memberAlias() const { return isS() ? sourceAlias : targetAlias; }
    const char* memberServer() const { return isS() ? sourceServer : targetServer; }
};

// The subscription-set statement prepared twice: the first check binds
// missing packages, the second prepare tells whether that helped.
int probePackages(sqlca& ca, StepCode& code) {
    runStatement(kPromote, ca, SQLA_PREPARE, 2, {}, {}, kPackageProbe);
    const int first = checkSqlOutcome("00000", ca);
    runStatement(kPromote, ca, SQLA_PREPARE, 2, {}, {}, kPackageProbe);
    if (ca.sqlcode == kPackageMissing || ca.sqlcode == kPackageStale) {
        code.set("SPP010");
        return kSqlError;
    }
    return first;
}

void trimRow(SetRow& row) {
    for (char* text : {row.setName, row.sourceAlias, row.sourceServer, row.targetServer, row.targetAlias, row.whosOnFirst})
        copyTrimmed(text, text, 0);
}

void storeMember(MemberList& members, const SetRow& row) {
    MemberEntry& entry = members.entries[members.count];
    strcpy(entry.alias, row.memberAlias());
    strcpy(entry.server, row.memberServer());
    strcpy(entry.setName, row.setName);
    strcpy(entry.whosOnFirst, row.whosOnFirst);
    entry.kind = row.isF() ? kMemberOfF : kMemberOfS;
    if (members.count > 0) {
        const MemberEntry& previous = members.entries[members.count - 1];
        if (row.isS() && previous.kind == kMemberOfF && strcmp(previous.setName, row.setName) == 0)
            entry.kind = kMemberAfterF;
    }
}

// Reads the rows of the open cursor of section 3 into the list.
int readRows(PromoteRequest& request, MemberList& members, sqlca& ca, StepCode& code) {
    for (;;) {
        // Cleared for every row, so that a null leaves no earlier value behind.
        SetRow row{};
        const sqla_host_var out[] = {
            {row.setName, &row.indicators[0], SQLA_TYPE_CSTRING + 1, sizeof row.setName},
            {row.sourceAlias, &row.indicators[1], SQLA_TYPE_CSTRING + 1, sizeof row.sourceAlias},
            {row.sourceServer, &row.indicators[2], SQLA_TYPE_CSTRING + 1, sizeof row.sourceServer},
            {row.targetServer, &row.indicators[3], SQLA_TYPE_CSTRING + 1, sizeof row.targetServer},
            {row.targetAlias, &row.indicators[4], SQLA_TYPE_CSTRING + 1, sizeof row.targetAlias},
            {row.whosOnFirst, &row.indicators[5], SQLA_TYPE_CSTRING + 1, sizeof row.whosOnFirst}};
        if (int rc = fetchCursor(kPromote, ca, 3, out); rc != kOk) return rc;
        if (noMoreRows(ca)) break;
        trimRow(row);
        if (members.count == 0) {
            if (row.anyNull() || (!row.isS() && !row.isF())) return kNothing;
            (void)request.memberTargetAlias.assign(row.commonAlias());
            (void)request.targetServer.assign(row.commonServer());
        } else if (!row.isS() && !row.isF()) {
            code.set("SPP009");
            return kNothing;
        } else if (!(request.memberTargetAlias == row.commonAlias()) || !(request.targetServer == row.commonServer())) {
            code.set("SPP005");
            return kNothing;
        }
        storeMember(members, row);
        if (++members.count == members.capacity)
            if (int rc = growMemberList(&members, code); rc != kOk) return rc;
    }
    return closeCursor(kPromote, ca, 3);
}

}  // namespace

int readSubscriptionMembers(PromoteRequest& request, MemberList& members, sqlca& ca, StepCode& code) {
    PromoteTrace trace(kFnReadMembers);
    if (int rc = probePackages(ca, code); rc != kOk) return trace.result(rc);
    char qualifier[kNameSize] = {};
    strcpy(qualifier, request.applyQualifier.c_str());
    const sqla_host_var in[] = {{qualifier, nullptr, SQLA_TYPE_CSTRING, sizeof qualifier}};
    if (int rc = openCursor(kPromote, ca, 3, in); rc != kOk) return trace.result(rc);
    int rc = readRows(request, members, ca, code);
    // Without a member nothing can be promoted, whatever stopped the rows.
    if (members.count <= 0) {
        code.set("SPPNSU");
        return trace.result(kNothing);
    }
    if (rc == kOk) rc = readConnectionInfo(request, &members, code);
    if (rc == kOk) rc = orderMemberList(&members, code);
    trace.data(1, members.count);
    return trace.result(rc);
}

}  // namespace satpromote
