/*
 * Lays out the memory that one call reads and writes, and turns it into text afterwards. The
 * constructor gives each parameter its own area and points the matching sqlvar at that area and
 * its indicator, so a callee that works on da() and ca() writes straight into this object. A
 * scalar function goes through callScalar instead, which passes parameter 1 and a result area.
 * After the call, describe reads the same areas back and passes the report through
 * Secrets::masked. The ProcArgs and Secrets are held by reference and must outlive the object.
 */
#include "procparams.h"

#include <cstring>

#include "sqla.h"

namespace kvt::proc {

namespace {

// Text as printed: printable ASCII as it is, everything else escaped, so
// that one value is one line.
std::string printable(const char* bytes, size_t size) {
    std::string out;
    char item[8];
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
        else std::snprintf(item, sizeof item, "\\x%02x", c), out += item;
    }
    return out;
}

std::string hex(const char* bytes, size_t size) {
    std::string out;
    char item[4];
    for (size_t i = 0; i < size; ++i) std::snprintf(item, sizeof item, "%02x", static_cast<unsigned char>(bytes[i])), out += item;
    return out;
}

void putText(std::vector<char>& data, const std::string& value, uint32_t room) {
    // u16 length, then the bytes, in a room of at least the value.
    const auto length = static_cast<uint16_t>(std::min<size_t>(value.size(), 65535));
    // The area is zeroed and takes the longer of value and room: an empty value with a room of 100
    // gives 102 bytes and length 0.
    data.assign(2 + std::max<size_t>(length, room), '\0');
    std::memcpy(data.data(), &length, 2);
    std::memcpy(data.data() + 2, value.data(), length);
}

}  // namespace

Secrets::~Secrets() {
    // The compiler may not drop explicit_bzero, as it may a memset of memory about to be freed.
    for (auto& [n, value] : values) explicit_bzero(value.data(), value.size());
}

std::string Secrets::masked(std::string text) const {
    for (const auto& [n, value] : values) {
        // An empty value would match at every position, and the loop below would not end.
        if (value.empty()) continue;
        // The search goes on behind the eight asterisks just written, so a value made of asterisks
        // does not match its own replacement forever.
        for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 8))
            text.replace(at, value.size(), "********");
    }
    return text;
}

CallAreas::CallAreas(const ProcArgs& args, const Secrets& secrets)
    : m_args(args), m_secrets(secrets), m_da(SQLDA_SIZE(args.count)), m_params(static_cast<size_t>(args.count) + 1) {
    std::memcpy(m_ca.sqlcaid, "SQLCA   ", 8);
    m_ca.sqlcabc = sizeof m_ca;
    std::memcpy(m_ca.sqlstate, "00000", 5);
    sqlda* d = da();
    std::memcpy(d->sqldaid, SQLDA_EYECATCHER, 8);
    d->sqldabc = static_cast<int32_t>(m_da.size());
    d->sqln = static_cast<int16_t>(args.count);
    d->sqld = static_cast<int16_t>(args.count);
    for (int n = 1; n <= args.count; ++n) {
        const auto it = args.params.find(n);
        // A number that the command line left out gets a default ParamSpec, which is a NULL.
        const ParamSpec spec = it == args.params.end() ? ParamSpec{} : it->second;
        Param& p = m_params[static_cast<size_t>(n)];
        sqlvar& v = d->sqlvar[n - 1].var;
        p.kind = spec.kind;
        switch (spec.kind) {
            case ParamKind::Integer: {
                // readProcArgs has already parsed these digits as an int32_t, so stoi does not
                // throw here.
                const int32_t value = std::stoi(spec.value);
                p.data.assign(4, '\0');
                std::memcpy(p.data.data(), &value, 4);
                // The base type plus 1 is its nullable form, for which the indicator counts.
                v.sqltype = SQLA_TYPE_INTEGER + 1;
                v.sqllen = 4;
                break;
            }
            case ParamKind::Lob: {
                p.data.assign(spec.capacity, '\0');
                v.sqltype = SQLA_TYPE_CLOB + 1;
                // The size of a large object stands in its extension entry, not in sqllen;
                // actualLength there points into this Param.
                v.sqllen = 0;
                sqlvar_lob& lob = *sqlda_extension(d, n - 1);
                lob.maxLength = spec.capacity;
                lob.actualLength = &p.actualLength;
                break;
            }
            case ParamKind::Fixed:
                p.data.assign(spec.capacity, ' ');
                v.sqltype = SQLA_TYPE_CHAR + 1;
                v.sqllen = static_cast<uint16_t>(std::min<uint32_t>(spec.capacity, 65535));
                break;
            case ParamKind::Secret:
                // The secret files must have been read before this object is built: at() throws
                // for a number without a value.
                putText(p.data, secrets.values.at(n), 0);
                v.sqltype = SQLA_TYPE_VARCHAR + 1;
                v.sqllen = static_cast<uint16_t>(p.data.size() - 2);
                break;
            default:
                // Text, an output room, or a NULL (an empty text with -1).
                putText(p.data, spec.kind == ParamKind::Text ? spec.value : "", spec.capacity);
                v.sqltype = SQLA_TYPE_VARCHAR + 1;
                v.sqllen = static_cast<uint16_t>(std::min<size_t>(p.data.size() - 2, 65535));
                p.indicator = spec.kind == ParamKind::Null ? -1 : 0;
        }
        v.sqldata = p.data.data();
        // The pointers stay good because m_params has its full size from the start and is not
        // resized later.
        v.sqlind = &p.indicator;
        const std::string name = "P" + std::to_string(n);
        v.sqlname.length = static_cast<uint16_t>(name.size());
        std::memcpy(v.sqlname.data, name.data(), name.size());
    }
}

CallAreas::~CallAreas() {
    // Secret values were copied into these areas, so they are wiped here as well as in Secrets.
    for (Param& p : m_params)
        if (!p.data.empty()) explicit_bzero(p.data.data(), p.data.size());
}

int CallAreas::callScalar(int (*function)(void*, void*, int16_t*, int16_t*, char*, char*, char*, char*)) {
    // Element 0 is unused, so the index is the parameter's number; readProcArgs makes the count at
    // least 1.
    Param& argument = m_params[1];
    m_result.assign(2 + m_args.resultRoom, '\0');
    char functionName[32] = "\x0a\x00SATENCRYPT", specificName[32] = "\x0a\x00SATENCRYPT";
    return function(argument.data.data(), m_result.data(), &argument.indicator, &m_resultIndicator, m_state, functionName,
                    specificName, m_message);
}

std::string CallAreas::describeParam(int n, const Param& p) const {
    const sqlvar& v = const_cast<CallAreas*>(this)->da()->sqlvar[n - 1].var;
    std::string out = "parameter " + std::to_string(n) + ": type " + std::to_string(v.sqltype) + " indicator " +
                      std::to_string(p.indicator);
    // A NULL has no value to show, so the area is not read.
    if (p.indicator < 0) return out + "\n";
    const char* bytes = p.data.data();
    switch (p.kind) {
        case ParamKind::Integer: {
            int32_t value = 0;
            std::memcpy(&value, bytes, 4);
            return out + " length 4 value " + std::to_string(value) + "\n";
        }
        case ParamKind::Lob: {
            // The callee sets actualLength: the line shows it as reported, but no more bytes are
            // printed than the area holds.
            const size_t length = std::min<size_t>(p.actualLength, p.data.size());
            return out + " length " + std::to_string(p.actualLength) + " value " + printable(bytes, length) + "\n";
        }
        case ParamKind::Fixed: {
            // Printing stops at the first zero byte, while the length shown is the whole room.
            const size_t length = strnlen(bytes, p.data.size());
            return out + " length " + std::to_string(p.data.size()) + " value " + printable(bytes, length) + "\n";
        }
        default: {
            uint16_t length = 0;
            std::memcpy(&length, bytes, 2);
            length = static_cast<uint16_t>(std::min<size_t>(length, p.data.size() - 2));
            return out + " length " + std::to_string(length) + " value " + printable(bytes + 2, length) + "\n";
        }
    }
}

std::string CallAreas::describeScalar(int returned) const {
    uint16_t length = 0;
    std::memcpy(&length, m_result.data(), 2);
    const size_t shown = std::min<size_t>(length, m_result.size() - 2);
    return "result: indicator " + std::to_string(m_resultIndicator) + " length " + std::to_string(length) + " value " +
           hex(m_result.data() + 2, shown) + "\nreturn " + std::to_string(returned) + "\nsqlstate " +
           std::string(m_state, strnlen(m_state, 5)) + "\n";
}

std::string CallAreas::describe(int returned) const {
    if (m_args.shape == Shape::ScalarFunction) return m_secrets.masked(describeScalar(returned));
    std::string out;
    for (int n = 1; n <= m_args.count; ++n) out += describeParam(n, m_params[static_cast<size_t>(n)]);
    // The length is clamped to the array before use, so a negative sqlerrml gives no tokens.
    const size_t tokens = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(m_ca.sqlerrml, 0)), sizeof m_ca.sqlerrmc);
    std::string text(m_ca.sqlerrmc, tokens);
    // The separators become '|' before printable runs, which would otherwise show them as \xff.
    for (char& c : text)
        if (c == '\xFF') c = '|';
    out += "return " + std::to_string(returned) + "\nsqlca: sqlcode " + std::to_string(m_ca.sqlcode) + " sqlstate " +
           std::string(m_ca.sqlstate, 5) + " tokens " + printable(text.data(), text.size()) + "\n";
    return m_secrets.masked(out);
}

}  // namespace kvt::proc
