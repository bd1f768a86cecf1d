/*
 * Reads random connection information twice: triple by triple with the reader for the chosen form,
 * then as a whole through readConnectionInfo with a request and a one-entry member list. The walk
 * checks where each value points and how far the reader moved; the second pass checks the answer
 * and the lengths of the credentials stored. It runs only when the walk found no failure, though a
 * refused text still reaches it.
 */
#include "connectioninfocheck.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "promotesteps.h"

namespace {

using namespace satpromote;

bool inside(std::string_view part, std::string_view text) {
    // An empty part passes wherever it points, since no byte of it is read.
    return part.empty() || (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

std::string walk(std::string_view text, bool counted, ConnectionInfoCheck& result) {
    std::size_t at = 0;
    for (int steps = 0; at < text.size(); ++steps) {
        if (steps > 1000) return "the walk does not end";
        Logon logon;
        uint16_t consumed = 0;
        StepCode code;
        const std::string_view rest = text.substr(at);
        const int rc = counted ? readCountedLogon(rest, logon, consumed, code)
                               : readBlankSeparatedLogon(rest, logon, consumed, code);
        // A refusal is a proper outcome that ends the walk, provided its step code was set.
        if (rc == 400) {
            ++result.refused;
            if (!code.view().starts_with("PUI")) return "a refusal without its step code";
            return "";
        }
        if (rc != 0 && rc != 4) return "an answer of " + std::to_string(rc);
        ++result.triples;
        // Measured against the rest, not the whole text, so a value pointing back into an earlier
        // triple fails.
        if (!inside(logon.server, rest) || !inside(logon.user, rest) || !inside(logon.password, rest))
            return "a value outside the text";
        if (logon.user.size() > kCredentialSize - 1 || logon.password.size() > kCredentialSize - 1)
            return "a user or password longer than its field";
        // 4 marks the last triple, so its consumed count is not looked at; after 0 the walk goes
        // on.
        if (rc == 4) return "";
        // With 0 consumed the same triple would be read again and again.
        if (consumed == 0 || consumed > rest.size()) return "consumed " + std::to_string(consumed);
        at += consumed;
    }
    return "";
}

}  // namespace

ConnectionInfoCheck checkConnectionInfo(const std::uint8_t* data, std::size_t size) {
    ConnectionInfoCheck result;
    if (size < 1 || size > kConnectionInfoSize) return result;
    const bool counted = data[0] & 1;
    // The text alone in an area of its own size.
    const std::size_t length = size - 1;
    // Exactly as long as the text and without a zero behind it, so a memory checker can catch a
    // read past the end; empty text still gets one byte.
    std::unique_ptr<char[]> area(new char[length ? length : 1]);
    memcpy(area.get(), data + 1, length);
    const std::string_view text(area.get(), length);
    result.failure = walk(text, counted, result);
    if (!result.failure.empty()) return result;
    // The whole walk with the request's and a member list's pairs.
    PromoteRequest request;
    // The kind has to name the same form that the walk has just read.
    request.kind = counted ? 51 : 50;
    if (!request.connectionInfo.assign(text)) return result;
    (void)request.controlServerAlias.assign("CTLSRV");
    (void)request.memberTargetAlias.assign("TGTSRV");
    MemberList members;
    StepCode code;
    if (growMemberList(&members, code) != 0) return result;
    strcpy(members.entries[0].alias, "SRCSRV");
    members.count = 1;
    // 4 is no valid answer here: the end of the triples is a matter between the triple readers and
    // their caller.
    const int rc = readConnectionInfo(request, &members, code);
    if (rc != 0 && rc != 400) result.failure = "readConnectionInfo answered " + std::to_string(rc);
    else if (strlen(members.entries[0].user) >= kCredentialSize || strlen(members.entries[0].password) >= kCredentialSize)
        result.failure = "a member's credential past its field";
    return result;
}
