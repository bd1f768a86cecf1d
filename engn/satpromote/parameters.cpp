// The reader of promote's 25 parameters. Each request kind reads its own
// set of them (a parameter it does not read is not examined at all); a
// text is trimmed of blanks, tabs and line ends and folded to upper case
// (parameters 7, 17 and 22 keep their case); the scripts the kind returns
// are sized from the declared lengths of their large objects. A value that
// does not fit its field, a value longer than its declared length and a
// null group number are refused with the parameter's code, never cut or
// read as undefined bytes. Parameter 22 is never traced.
#include <cstring>

#include "promotesteps.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr int kParameterCount = 25;

// The kinds that read a parameter, as bits.
enum KindBits : unsigned { k48 = 1, k49 = 2, k50 = 4 };

unsigned kindBit(int32_t kind) { return kind == 48 ? k48 : kind == 49 ? k49 : k50; }

template <auto Field>
bool assignTo(PromoteRequest& request, std::string_view text) {
    return (request.*Field).assign(text);
}

// A text parameter: its number, the kinds that read it and its field.
struct TextParameter {
    int number;
    unsigned kinds;
    bool (*assign)(PromoteRequest&, std::string_view);
};
constexpr TextParameter kTextParameters[] = {
    {2, k48 | k49 | k50, assignTo<&PromoteRequest::controlServerAlias>},
    {3, k48, assignTo<&PromoteRequest::registrationServer>},
    {3, k49, assignTo<&PromoteRequest::controlServer>},
    {4, k49, assignTo<&PromoteRequest::controlAlias>},
    {5, k48, assignTo<&PromoteRequest::schemaPattern>},
    {6, k48, assignTo<&PromoteRequest::tablePattern>},
    {7, k49 | k50, assignTo<&PromoteRequest::applyQualifier>},
    {8, k49, assignTo<&PromoteRequest::writtenApplyQualifier>},
    {9, k49, assignTo<&PromoteRequest::setName>},
    {10, k49, assignTo<&PromoteRequest::partnerSetName>},
    {11, k49, assignTo<&PromoteRequest::sourceServer>},
    {12, k49, assignTo<&PromoteRequest::sourceAlias>},
    {13, k49, assignTo<&PromoteRequest::targetServer>},
    {14, k49, assignTo<&PromoteRequest::targetAlias>},
    {15, k49, assignTo<&PromoteRequest::whosOnFirst>},
    {17, k50, assignTo<&PromoteRequest::appVersion>},
    {22, k49 | k50, [](PromoteRequest& r, std::string_view text) { return r.connectionInfo.assign(text); }},
};

// The script parameters 18 to 21 (scripts 1 to 4): the kinds that return
// each, and the step codes of a failed allocation by kind.
struct ScriptParameter {
    int number;
    unsigned kinds;
    const char* codeOf50;
    const char* codeOf48;
    const char* codeOf49;
};
constexpr ScriptParameter kScriptParameters[] = {
    {18, k48 | k50, "GDA400", "GDA404", nullptr},
    {19, k50, "GDA401", nullptr, nullptr},
    {20, k49 | k50, "GDA402", nullptr, "GDA405"},
    {21, k50, "GDA403", nullptr, nullptr},
};

constexpr int kGroupNumber = 16;
constexpr int kWhosOnFirst = 15;
constexpr int kConnectionInfo = 22;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool holdsPattern(const std::string& text) { return text.find_first_of("%_") != std::string::npos; }

bool isNull(const sqlvar& v) { return v.sqlind && *v.sqlind == -1; }

int readGroupNumber(const sqlda& da, PromoteRequest& request) {
    const sqlvar& v = da.sqlvar[kGroupNumber - 1].var;
    if (isNull(v) || !v.sqldata) return kBadInput;
    memcpy(&request.groupNumber, v.sqldata, sizeof request.groupNumber);
    return kOk;
}

// Parameter 15 of kind 49: "F" or "S" one set row, "%" both.
int checkWhosOnFirst(const PromoteRequest& request, MemberList& members) {
    if (request.whosOnFirst == "F" || request.whosOnFirst == "S") members.allSets = 0;
    else if (request.whosOnFirst == "%") members.allSets = 1;
    else return kBadInput;
    return kOk;
}

int readText(sqlda& da, int number, PromoteRequest& request, TableList& tables, MemberList& members) {
    const unsigned bit = kindBit(request.kind);
    bool read = false;
    for (const TextParameter& p : kTextParameters) {
        if (p.number != number || !(p.kinds & bit)) continue;
        std::string value;
        if (int rc = readTextParameter(value, number - 1, da); rc != kOk) return rc;
        const bool fits = p.assign(request, value);
        explicit_bzero(value.data(), value.size());
        if (!fits) return kBadInput;
        read = true;
    }
    if (!read) {
        // A parameter the kind does not read is accepted as it stands.
        std::string scratch = kOnlyCheckIndicator;
        return readTextParameter(scratch, number - 1, da);
    }
    if (number == 5) tables.schemaPattern = holdsPattern(request.schemaPattern.str()) ? 1 : 0;
    if (number == 6) tables.tablePattern = holdsPattern(request.tablePattern.str()) ? 1 : 0;
    if (number == kWhosOnFirst) return checkWhosOnFirst(request, members);
    return kOk;
}

int sizeScript(sqlda& da, const ScriptParameter& p, int32_t kind, PromoteScript& script, StepCode& code) {
    if (!(p.kinds & kindBit(kind))) return kOk;
    const uint32_t capacity = sqlda_extension(&da, p.number - 1)->maxLength;
    if (script.create(capacity)) return kOk;
    code.set(kind == 48 ? p.codeOf48 : kind == 49 ? p.codeOf49 : p.codeOf50);
    return kNoMemory;
}

int readParameter(sqlda& da, int number, PromoteRequest& request, TableList& tables, MemberList& members,
                  PromoteScripts& scripts, StepCode& code) {
    if (number == kGroupNumber) return request.kind >= 50 ? readGroupNumber(da, request) : kOk;
    for (const ScriptParameter& p : kScriptParameters)
        if (p.number == number) return sizeScript(da, p, request.kind, scripts[number - 18], code);
    if (number > kConnectionInfo) return kOk;  // outputs
    return readText(da, number, request, tables, members);
}

}  // namespace

int readTextParameter(std::string& destination, int position, const sqlda& da) {
    PromoteTrace trace(kFnReadTextParameter);
    if (destination == kOnlyCheckIndicator) return trace.result(kOk);
    const sqlvar& v = da.sqlvar[position].var;
    if (isNull(v) || !v.sqldata) return trace.result(kBadInput);
    uint16_t length = 0;
    memcpy(&length, v.sqldata, sizeof length);
    // A length past the parameter's declared room is no value.
    if (length > v.sqllen) return trace.result(kBadInput);
    const char* bytes = static_cast<const char*>(v.sqldata) + sizeof length;
    // The value is a text: it ends at its first zero byte.
    std::string_view value(bytes, strnlen(bytes, length));
    while (!value.empty() && isWhiteSpace(value.front())) value.remove_prefix(1);
    while (!value.empty() && isWhiteSpace(value.back())) value.remove_suffix(1);
    destination.assign(value);
    const int number = position + 1;
    if (number != 7 && number != 17 && number != kConnectionInfo)
        for (char& c : destination)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (number != kConnectionInfo) trace.data(static_cast<uint32_t>(number), destination);
    return trace.result(kOk);
}

int readPromoteParameters(sqlda& da, PromoteRequest& request, TableList& tables, MemberList& members,
                          PromoteScripts& scripts, StepCode& code) {
    PromoteTrace trace(kFnReadParameters);
    if (da.sqld != kParameterCount) {
        code.set("GDA100");
        return trace.result(kBadInput);
    }
    const sqlvar& kind = da.sqlvar[0].var;
    if (isNull(kind) || !kind.sqldata) {
        code.set("GDA200");
        return trace.result(kBadInput);
    }
    memcpy(&request.kind, kind.sqldata, sizeof request.kind);
    trace.data(1, request.kind);
    if (request.kind < 48 || request.kind > 51) {
        code.set("GDA500");
        return trace.result(kBadInput);
    }
    for (int number = 2; number <= kParameterCount; ++number) {
        const int rc = readParameter(da, number, request, tables, members, scripts, code);
        if (rc == kBadInput) code.set(request.kind == 48 ? "GDA2" : request.kind == 49 ? "GDA3" : "GDA1", number);
        if (rc != kOk) return trace.result(rc);
    }
    return trace.result(kOk);
}

}  // namespace satpromote
