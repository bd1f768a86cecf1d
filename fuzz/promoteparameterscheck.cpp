/*
 * Builds an SQLDA from the input, runs promote's parameter reader over it, and then has the writer
 * put results back into the same areas. Bytes supplies the values, fillParameter lays out one
 * entry at a time, and checkRead judges the reader's answer before the writer is called. Each
 * value has a heap block of its own, so that a memory checker can see an access past its end.
 */
#include "promoteparameterscheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "promotesteps.h"
#include "sqla.h"

namespace {

using namespace satpromote;

// Yields zeros once the input is used up, so that even an empty input describes a full set of
// parameters.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t next16() { return static_cast<uint16_t>(next() | next() << 8); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size, m_at = 0;
};

// One parameter's areas, each of exactly its size.
struct Area {
    std::unique_ptr<char[]> value;
    int16_t indicator = 0;
    uint32_t actualLength = 0;
};

// The kinds mostly known ones, now and then another.
int32_t kindOf(std::uint8_t b) { return b < 240 ? 48 + b % 4 : b; }

// Fills entry n, counted from 1. The first byte's high bits shape the indicator: 0x80 makes it -1,
// otherwise 0x40 takes it from the input (200 becomes 72), and 0x20 leaves its pointer null
// whatever the value.
void fillParameter(Bytes& in, int n, sqlda& da, Area& area) {
    sqlvar& v = da.sqlvar[n - 1].var;
    const std::uint8_t shape = in.next();
    area.indicator = shape & 0x80 ? -1 : (shape & 0x40 ? static_cast<int16_t>(in.next()) - 128 : 0);
    v.sqlind = shape & 0x20 ? nullptr : &area.indicator;
    size_t room;
    if (n == 1 || n == 16 || n == 25) {
        room = 4;
        v.sqltype = SQLA_TYPE_INTEGER + 1;
    } else if (n >= 18 && n <= 21) {
        room = in.next16() % 5000;
        v.sqltype = SQLA_TYPE_CLOB + 1;
        // A CLOB's capacity does not go in sqllen but in the entry's extension, where the pointer
        // to the actual length may also be null.
        sqlvar_lob& lob = *sqlda_extension(&da, n - 1);
        lob.maxLength = static_cast<uint32_t>(room);
        lob.actualLength = shape & 0x10 ? nullptr : &area.actualLength;
    } else {
        // A text: its declared room, its length (sometimes past the room) and bytes.
        const uint16_t declared = in.next16() % 1200;
        // The two extra bytes hold a VARCHAR's length prefix, which sqllen does not count: a
        // declared 10 needs 12 bytes.
        room = 2u + declared;
        v.sqltype = n == 24 ? SQLA_TYPE_CHAR + 1 : SQLA_TYPE_VARCHAR + 1;
        v.sqllen = declared;
    }
    area.value.reset(new char[room ? room : 1]);
    for (size_t i = 0; i < room; ++i) area.value[i] = static_cast<char>(in.next());
    // The kind is rewritten as a whole integer, because four random bytes would hardly ever form a
    // known one; a first byte of 50 gives kind 50.
    if (n == 1) {
        const int32_t kind = kindOf(static_cast<std::uint8_t>(area.value[0]));
        memcpy(area.value.get(), &kind, 4);
    }
    // Bit 0x08 leaves the data pointer null, except for the kind.
    v.sqldata = shape & 0x08 && n != 1 ? nullptr : area.value.get();
}

std::string checkRead(int rc, const StepCode& code, const PromoteRequest& request, const PromoteScripts& scripts,
                      const sqlda& da) {
    if (rc != 0 && rc != 400 && rc != 600) return "the reader answered " + std::to_string(rc);
    if (rc != 0 && !code.view().starts_with("GDA")) return "a refusal without a GDA code";
    if (rc == 0 && (request.kind < 48 || request.kind > 51)) return "an unknown kind accepted";
    if (request.connectionInfo.view().size() >= kConnectionInfoSize) return "connection information past its field";
    // Extensions follow the sqld plain entries, so with 25 entries script 0 is compared with index
    // 42, the extension of parameter 18.
    for (int s = 0; s < kScriptCount; ++s)
        if (scripts[s].data && scripts[s].capacity != const_cast<sqlda&>(da).sqlvar[da.sqld + 17 + s].lob.maxLength)
            return "a script not of its declared capacity";
    return "";
}

}  // namespace

PromoteParametersCheck checkPromoteParameters(const std::uint8_t* data, std::size_t size) {
    PromoteParametersCheck result;
    Bytes in(data, size);
    // Bytes from 230 up give 20 to 25 entries, so the reader also meets areas that are too short.
    const int count = in.next() < 230 ? 25 : 20 + in.next() % 6;
    std::vector<unsigned char> area(SQLDA_SIZE(count), 0);
    auto& da = *reinterpret_cast<sqlda*>(area.data());
    da.sqln = static_cast<int16_t>(count);
    da.sqld = static_cast<int16_t>(count);
    // One extra element lets parameter numbers serve as indexes, leaving element 0 unused. The
    // vector owns the values that da points to and must outlive the writer's call.
    std::vector<Area> areas(static_cast<size_t>(count) + 1);
    for (int n = 1; n <= count; ++n) fillParameter(in, n, da, areas[static_cast<size_t>(n)]);
    PromoteRequest request;
    TableList tables;
    MemberList members;
    PromoteScripts scripts;
    StepCode code;
    code.set("NO_ERR");
    const int rc = readPromoteParameters(da, request, tables, members, scripts, code);
    (rc == 0 ? result.accepted : result.refused)++;
    result.failure = checkRead(rc, code, request, scripts, da);
    if (!result.failure.empty()) return result;
    // What a call would write back, the scripts with a line each.
    for (PromoteScript& s : scripts)
        if (s.data) (void)writeScriptLine("INSERT INTO T VALUES(1);", s);
    // The writer also runs after a refusal, with its code. The message may reach 4999 characters,
    // far more than many areas hold, so the writer has to cut it to fit.
    writePromoteResults(da, request.kind, scripts, std::string(in.next16() % 5000, 'm'), code, rc);
    return result;
}
