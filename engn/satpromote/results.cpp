// The outputs of promote written into its parameters: the scripts the
// request kind returns (their lengths in the large objects' extensions),
// the member index of kinds 50 and 51, the step code and the result; every
// other parameter is marked as not returned. Nothing is written past a
// parameter's declared room: a value that does not fit is cut to it, its
// length field telling the full length, and the step code goes only into
// an area of at least 7 bytes.
#include <algorithm>
#include <cstring>

#include "promotesteps.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr int16_t kReturned = 0;
constexpr int16_t kNotReturned = -128;
constexpr int kLastPosition = 24;
constexpr int kFirstScript = 17;
constexpr int kMemberIndex = 22;
constexpr int kStepCode = 23;
constexpr int kResult = 24;
constexpr size_t kStepCodeRoom = 7;

void setIndicator(sqlvar& v, int16_t indicator) {
    if (v.sqlind) *v.sqlind = indicator;
}

// Which scripts (0 to 3) a kind returns.
bool returnsScript(int32_t kind, int script) {
    if (kind == 48) return script == 0;
    if (kind == 49) return script == 2;
    return kind == 50 || kind == 51;
}

void writeScript(sqlda& da, int position, const PromoteScript& script) {
    sqlvar& v = da.sqlvar[position].var;
    sqlvar_lob& lob = *sqlda_extension(&da, position);
    if (lob.actualLength) *lob.actualLength = script.length;
    if (v.sqldata && lob.maxLength) {
        const size_t bytes = std::min<size_t>(script.length, lob.maxLength);
        if (bytes) memcpy(v.sqldata, script.data, bytes);
        if (bytes < lob.maxLength) static_cast<char*>(v.sqldata)[bytes] = '\0';
    }
    setIndicator(v, kReturned);
}

void writeMemberIndex(sqlvar& v, const std::string& index) {
    if (!v.sqldata) return setIndicator(v, kNotReturned);
    const auto length = static_cast<uint16_t>(std::min<size_t>(index.size(), UINT16_MAX));
    char* area = static_cast<char*>(v.sqldata);
    memcpy(area, &length, sizeof length);
    const size_t room = std::min<size_t>(kMemberIndexSize, v.sqllen);
    memset(area + sizeof length, 0, room);
    memcpy(area + sizeof length, index.data(), std::min<size_t>(index.size(), room));
    setIndicator(v, kReturned);
}

void writeStepCode(sqlvar& v, const StepCode& code) {
    if (!v.sqldata || v.sqllen < kStepCodeRoom) return setIndicator(v, kNotReturned);
    memset(v.sqldata, 0, kStepCodeRoom);
    memcpy(v.sqldata, code.text, std::min(code.view().size(), kStepCodeRoom));
    setIndicator(v, kReturned);
}

}  // namespace

void writePromoteResults(sqlda& da, int32_t kind, const PromoteScripts& scripts, const std::string& memberIndex,
                         const StepCode& code, int32_t result) {
    PromoteTrace trace(kFnWriteResults);
    trace.data(1, code.view());
    trace.data(2, result);
    const int last = std::min<int>(da.sqld - 1, kLastPosition);
    for (int position = 0; position <= last; ++position) {
        sqlvar& v = da.sqlvar[position].var;
        const int script = position - kFirstScript;
        if (script >= 0 && script < kScriptCount) {
            if (returnsScript(kind, script)) writeScript(da, position, scripts[script]);
            else if (!(kind == 49 && script == 0)) setIndicator(v, kNotReturned);
        } else if (position == kMemberIndex) {
            if (kind == 50 || kind == 51) writeMemberIndex(v, memberIndex);
            else setIndicator(v, kNotReturned);
        } else if (position == kStepCode) {
            writeStepCode(v, code);
        } else if (position == kResult) {
            if (v.sqldata) memcpy(v.sqldata, &result, sizeof result);
            setIndicator(v, v.sqldata ? kReturned : kNotReturned);
        } else {
            setIndicator(v, kNotReturned);
        }
    }
}

}  // namespace satpromote
