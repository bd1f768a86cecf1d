// The member loop of request kinds 50 and 51: the subscription-set
// generator once per member of the ordered member list, and after the last
// member of each group of members that share a member alias, a section
// marker line in script 1 and an entry "alias:offset" in the member index.
// The offset is script 1's length just before the marker line, where the
// group's section ends.
#include <cstdio>
#include <cstring>

#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr size_t kMemberIndexLimit = kMemberIndexSize - 1;

// The member's set in the request fields of the current set.
void copyMember(PromoteRequest& r, const MemberEntry& m) {
    (void)r.memberSourceAlias.assign(m.alias);
    (void)r.setName.assign(m.setName);
    (void)r.whosOnFirst.assign(m.whosOnFirst);
    (void)r.sourceServer.assign(m.server);
    (void)r.sourceUser.assign(m.user);
    (void)r.sourcePassword.assign(m.password);
    (void)r.partnerSetName.assign(m.kind == kMemberAfterF ? "" : m.setName);
}

// The generator for one member; a member of an "F" row has the source and
// target roles exchanged.
int promoteMember(PromoteCall& call, const PromoteSteps& steps, const MemberEntry& m) {
    const PromoteRequest& r = call.request;
    const bool f = m.kind == kMemberOfF;
    const char* memberServer = r.sourceServer.c_str();
    const char* memberAlias = r.memberSourceAlias.c_str();
    const char* commonServer = r.targetServer.c_str();
    const char* commonAlias = r.memberTargetAlias.c_str();
    return steps.subscriptionSet(
        call.env, call.b, &call.processed, r.controlServerAlias.c_str(), nullptr, nullptr, r.applyQualifier.c_str(),
        r.applyQualifier.c_str(), r.setName.c_str(), f ? r.setName.c_str() : r.partnerSetName.c_str(),
        f ? commonServer : memberServer, f ? commonAlias : memberAlias, f ? memberServer : commonServer,
        f ? memberAlias : commonAlias, r.whosOnFirst.c_str(), f ? r.targetUser.c_str() : r.sourceUser.c_str(),
        f ? r.targetPassword.c_str() : r.sourcePassword.c_str(), f ? r.sourceUser.c_str() : r.targetUser.c_str(),
        f ? r.sourcePassword.c_str() : r.targetPassword.c_str(), r.controlUser.c_str(), r.controlPassword.c_str(),
        r.groupNumber, r.appVersion.c_str(), call.productId, &call.scripts[0], &call.scripts[1], &call.scripts[2],
        &call.scripts[3], call.code, call.ca);
}

// Only a member not of an "F" row whose set had members closes its group,
// when the next member that is not the F row of the following set has
// another alias or does not exist.
bool closesGroup(const MemberList& members, int32_t i, const StepCode& code) {
    const MemberEntry* e = members.entries;
    if (e[i].kind == kMemberOfF || strncmp(code.text, "NO_MBR", 6) == 0) return false;
    int32_t next = i + 1;
    if (next < members.count && e[next].kind == kMemberOfF) ++next;
    return next >= members.count || strcmp(e[next].alias, e[i].alias) != 0;
}

// The group's marker line and index entry: the result of the step.
int closeGroup(PromoteCall& call, const char* alias) {
    PromoteScript& script = call.scripts[0];
    std::string& index = call.request.memberIndex;
    const std::string offset = std::to_string(script.length);
    if (index.size() + offset.size() + strlen(alias) + 2 > kMemberIndexLimit) {
        call.code.set("PRO001");
        return kMemberIndexFull;
    }
    // A section without text has nothing to mark.
    if (script.length == 0) return kOk;
    if (!index.empty()) index += ',';
    index += alias;
    const std::string line = "\n- " + std::string(alias) + ":" + offset + "-" + kSectionMarker + "\n";
    if (int rc = writeScriptLine(line.c_str(), script); rc != kOk) {
        call.code.set("PROLO0");
        return rc;
    }
    index += ':';
    index += offset;
    return kOk;
}

}  // namespace

int runMemberLoop(PromoteCall& call) {
    PromoteTrace trace(kFnMemberLoop);
    trace.data(1, call.members.count);
    const PromoteSteps steps = promoteSteps();
    const MemberList& members = call.members;
    int result = kOk;
    for (int32_t i = 0; members.entries && i < members.count; ++i) {
        const MemberEntry& m = members.entries[i];
        copyMember(call.request, m);
        result = promoteMember(call, steps, m);
        if (closesGroup(members, i, call.code)) {
            if (int rc = closeGroup(call, m.alias); rc != kOk) {
                result = rc;
                break;
            }
        }
        if (result == kWarning) call.warning = true;
        if (result > 0) break;
    }
    trace.data(2, call.request.memberIndex);
    return trace.result(result);
}

}  // namespace satpromote
