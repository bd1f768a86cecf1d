// The connection information of a promotion request (parameter 22): triples
// of server alias, user and password, as white-space separated words
// (request kinds 49 and 50) or as counted fields "<length>,<characters>"
// (kind 51). Each triple's user and password go to the credential pairs of
// the request and of the member list entries whose alias it names; the
// first triple that names a server wins. Nothing is read past the text,
// no value is cut, and no part of it is ever traced.
#include <cctype>
#include <cstring>

#include "promotesteps.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

// The largest user or password the credential fields take.
constexpr size_t kMaxCredential = kCredentialSize - 1;
// A counted length has at most this many digits (the text has at most 1000).
constexpr size_t kMaxLengthDigits = 4;

bool white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

size_t skipWhite(std::string_view text, size_t at) {
    while (at < text.size() && white(text[at])) ++at;
    return at;
}
size_t wordEnd(std::string_view text, size_t at) {
    while (at < text.size() && !white(text[at])) ++at;
    return at;
}

bool fitsCredential(const Logon& logon) {
    return logon.user.size() <= kMaxCredential && logon.password.size() <= kMaxCredential;
}

int failed(StepCode& code, const char* step) {
    code.set(step);
    return kBadInput;
}

// The decimal number at `at` (0 without digits); false when there are none.
bool numberAt(std::string_view text, size_t at, size_t& value, size_t& digits) {
    value = 0;
    digits = 0;
    while (at + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + digits])) &&
           digits <= kMaxLengthDigits) {
        value = value * 10 + static_cast<size_t>(text[at + digits] - '0');
        ++digits;
    }
    return digits > 0;
}

// Fills a pair while its user is empty.
void fillPair(Credential& user, Credential& password, const Logon& logon) {
    if (!user.empty()) return;
    (void)user.assign(logon.user);
    (void)password.assign(logon.password);
}
void fillEntry(MemberEntry& entry, const Logon& logon) {
    if (entry.user[0]) return;
    memcpy(entry.user, logon.user.data(), logon.user.size());
    entry.user[logon.user.size()] = '\0';
    memcpy(entry.password, logon.password.data(), logon.password.size());
    entry.password[logon.password.size()] = '\0';
}

// A triple names an alias when they are equal; an empty alias names no server.
bool names(const Logon& logon, std::string_view alias) { return !alias.empty() && logon.server == alias; }

void storeLogon(PromoteRequest& request, MemberList* members, const Logon& logon) {
    if (names(logon, request.memberTargetAlias.str())) fillPair(request.targetUser, request.targetPassword, logon);
    if (names(logon, request.controlServerAlias.str())) fillPair(request.controlUser, request.controlPassword, logon);
    if ((request.kind == 50 || request.kind == 51) && members && members->entries)
        for (int32_t i = 0; i < members->count; ++i)
            if (names(logon, members->entries[i].alias)) fillEntry(members->entries[i], logon);
    if (request.kind == 49 && names(logon, request.memberSourceAlias.str()))
        fillPair(request.sourceUser, request.sourcePassword, logon);
}

}  // namespace

int readBlankSeparatedLogon(std::string_view text, Logon& logon, uint16_t& consumed, StepCode& code) {
    PromoteTrace trace(kFnBlankSeparatedLogon);
    size_t at = skipWhite(text, 0);
    if (at == text.size()) return trace.result(failed(code, "PUI000"));
    size_t end = wordEnd(text, at);
    logon.server = text.substr(at, end - at);
    if (end == text.size()) return trace.result(failed(code, "PUI001"));
    at = skipWhite(text, end);
    end = wordEnd(text, at);
    if (at == text.size() || end == text.size()) return trace.result(failed(code, "PUI006"));
    logon.user = text.substr(at, end - at);
    at = skipWhite(text, end);
    if (at == text.size()) return trace.result(failed(code, "PUI005"));
    end = wordEnd(text, at);
    logon.password = text.substr(at, end - at);
    if (!fitsCredential(logon)) return trace.result(failed(code, "PUI004"));
    const int result = end == text.size() ? 4 : 0;
    consumed = static_cast<uint16_t>(skipWhite(text, end));
    return trace.result(result);
}

int readCountedLogon(std::string_view text, Logon& logon, uint16_t& consumed, StepCode& code) {
    PromoteTrace trace(kFnCountedLogon);
    if (text.empty()) return trace.result(failed(code, "PUI008"));
    std::string_view* fields[] = {&logon.server, &logon.user, &logon.password};
    size_t at = 0;
    for (std::string_view* field : fields) {
        size_t length = 0, digits = 0;
        if (!numberAt(text, at, length, digits) || length == text.size()) return trace.result(failed(code, "PUI000"));
        // A comma must follow the digits, and the characters must lie within the text.
        const size_t begin = at + digits + 1;
        if (at + digits >= text.size() || text[at + digits] != ',' || digits > kMaxLengthDigits ||
            length > text.size() - begin)
            return trace.result(failed(code, "PUI003"));
        *field = text.substr(begin, length);
        at = begin + length;
        size_t next = 0;
        if (numberAt(text, at, next, digits) && next == text.size()) return trace.result(failed(code, "PUI002"));
    }
    if (!fitsCredential(logon)) return trace.result(failed(code, "PUI004"));
    consumed = static_cast<uint16_t>(at);
    return trace.result(at == text.size() ? 4 : 0);
}

int readConnectionInfo(PromoteRequest& request, MemberList* members, StepCode& code) {
    PromoteTrace trace(kFnReadConnectionInfo);
    if (request.kind == 48) return trace.result(kOk);
    if (request.kind < 48 || request.kind > 51) {
        code.set("GUI001");
        return trace.result(kNothing);
    }
    const std::string_view text = request.connectionInfo.view();
    size_t at = 0;
    while (at < text.size()) {
        Logon logon;
        uint16_t consumed = 0;
        const int rc = request.kind == 51 ? readCountedLogon(text.substr(at), logon, consumed, code)
                                          : readBlankSeparatedLogon(text.substr(at), logon, consumed, code);
        if (rc > 4) return trace.result(rc);
        storeLogon(request, members, logon);
        if (rc == 4) break;
        at += consumed;
    }
    return trace.result(kOk);
}

}  // namespace satpromote
