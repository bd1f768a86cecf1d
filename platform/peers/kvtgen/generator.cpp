// The rows, the IXF files and the oracle of kvtgen.
#include "generator.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <variant>

#include "canonicalcsv.h"
#include "kvtnumbers.h"
#include "sqlfront.h"
#include "sqlz.h"

namespace kvtgen {

namespace {

namespace sf = kvt::sqlfront;

// A fixed generator (splitmix64), so that a seed means the same rows on
// every build.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int64_t below(int64_t n) { return n <= 0 ? 0 : int64_t(next() % uint64_t(n)); }
    bool chance(double p) { return double(next() >> 11) / double(1ull << 53) < p; }

private:
    uint64_t state_;
};

constexpr uint32_t kUnicodeGraphic = 1200;
constexpr int32_t kMaxLengthField = 32767;  // the column record's 5-digit length
constexpr int32_t kLobLocationLength = 60;  // the location text of a value held in a LOB file
constexpr int32_t kValuesPerLobFile = 5;    // values that share one file in the location form
constexpr int32_t kLongVarcharLength = 32700, kLongVargraphicLength = 16350;

int32_t ixfTypeOf(int32_t valueType) {
    switch (valueType) {
        case SQLV_TYPE_SMALLINT: return 500;
        case SQLV_TYPE_INTEGER: return 496;
        case SQLV_TYPE_BIGINT: return 492;
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL: return 480;
        case SQLV_TYPE_DECIMAL: return 484;
        case SQLV_TYPE_CHAR: return 452;
        case SQLV_TYPE_VARCHAR: return 448;
        case SQLV_TYPE_LONG_VARCHAR: return 456;
        case SQLV_TYPE_DATE: return 384;
        case SQLV_TYPE_TIME: return 388;
        case SQLV_TYPE_TIMESTAMP: return 392;
        case SQLV_TYPE_BLOB: return 404;
        case SQLV_TYPE_CLOB: return 408;
        case SQLV_TYPE_GRAPHIC: return 468;
        case SQLV_TYPE_VARGRAPHIC: return 464;
        case SQLV_TYPE_LONG_VARGRAPHIC: return 472;
        case SQLV_TYPE_DBCLOB: return 412;
        default: return 0;
    }
}

bool graphicType(int32_t ixfType) { return ixfType == 468 || ixfType == 464 || ixfType == 472 || ixfType == 412; }

// The canonical form's type of a value: long and large values are written
// as the varying type of their family.
uint16_t csvTypeOf(int32_t valueType) {
    switch (valueType) {
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_CLOB: case SQLV_TYPE_BLOB: return SQLV_TYPE_VARCHAR;
        case SQLV_TYPE_LONG_VARGRAPHIC: case SQLV_TYPE_DBCLOB: return SQLV_TYPE_VARGRAPHIC;
        default: return uint16_t(valueType);
    }
}

uint8_t bcd(int v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

// Characters of the generated texts: a quote and a comma among them, so
// that the oracle's quoting is exercised.
char textChar(Random& r) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,\"-";
    return kChars[r.below(sizeof kChars - 1)];
}

// One generated value: the IXF bytes of the data part and the engine's
// form for the oracle.
struct Value {
    bool null = false;
    std::string ixf;
    std::string engine;
    int16_t engineLength = 0;
};

Value makeValue(const ColumnModel& c, const IxfColumnSpec& spec, Random& r, const std::vector<int64_t>& longLengths) {
    Value v;
    if (c.nullable && r.below(8) == 0) {
        v.null = true;
        return v;
    }
    auto text = [&](int64_t n) {
        std::string s;
        for (int64_t i = 0; i < n; ++i) s += textChar(r);
        return s;
    };
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char ch : s) out += std::string{'\0', ch};
        return out;
    };
    // A value held in a LOB file keeps to its column's length, not to the
    // length of the location that names it.
    const bool inFile = spec.type == 916 || spec.type == 920 || spec.type == 924;
    const int64_t shortMax = std::min<int64_t>(inFile ? c.length : spec.length, 40);
    switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: {
            const uint16_t n = uint16_t(r.next());
            v.ixf = le16(n);
            v.engine = v.ixf;
            break;
        }
        case SQLV_TYPE_INTEGER: {
            const uint32_t n = uint32_t(r.next());
            v.ixf = le32(n);
            v.engine = v.ixf;
            break;
        }
        case SQLV_TYPE_BIGINT: {
            v.ixf = le64(r.next());
            v.engine = v.ixf;
            break;
        }
        case SQLV_TYPE_DOUBLE: {
            const double d = double(int64_t(r.below(2000000)) - 1000000) / 64.0;
            v.ixf.assign(reinterpret_cast<const char*>(&d), sizeof d);
            v.engine = v.ixf;
            break;
        }
        case SQLV_TYPE_REAL: {
            const float f = float(int32_t(r.below(20000)) - 10000) / 8.0f;
            v.ixf.assign(reinterpret_cast<const char*>(&f), sizeof f);
            v.engine = v.ixf;
            break;
        }
        case SQLV_TYPE_DECIMAL: {
            std::string d;
            for (int32_t i = 0; i < spec.length; ++i) d += char('0' + r.below(10));
            const bool negative = r.below(2) == 0 && d.find_first_not_of('0') != std::string::npos;
            v.ixf = packedDecimal(d, negative, spec.length);
            v.engine = v.ixf;
            v.engineLength = int16_t(spec.length | (spec.scale << 8));
            break;
        }
        case SQLV_TYPE_DATE: {
            const int y = 1 + int(r.below(9999)), m = 1 + int(r.below(12)), d = 1 + int(r.below(28));
            char t[48];
            std::snprintf(t, sizeof t, "%04d-%02d-%02d", y, m, d);
            v.ixf = t;
            v.engine = {char(bcd(y / 100)), char(bcd(y % 100)), char(bcd(m)), char(bcd(d))};
            break;
        }
        case SQLV_TYPE_TIME: {
            const int h = int(r.below(24)), mi = int(r.below(60)), s = int(r.below(60));
            char t[48];
            std::snprintf(t, sizeof t, "%02d.%02d.%02d", h, mi, s);
            v.ixf = t;
            v.engine = {char(bcd(h)), char(bcd(mi)), char(bcd(s))};
            break;
        }
        case SQLV_TYPE_TIMESTAMP: {
            const int y = 1 + int(r.below(9999)), m = 1 + int(r.below(12)), d = 1 + int(r.below(28));
            const int h = int(r.below(24)), mi = int(r.below(60)), s = int(r.below(60));
            const int us = int(r.below(1000000));
            char t[80];
            std::snprintf(t, sizeof t, "%04d-%02d-%02d-%02d.%02d.%02d.%06d", y, m, d, h, mi, s, us);
            v.ixf = t;
            v.engine = {char(bcd(y / 100)), char(bcd(y % 100)), char(bcd(m)), char(bcd(d)), char(bcd(h)),
                        char(bcd(mi)), char(bcd(s)), char(bcd(us / 10000)), char(bcd(us / 100 % 100)),
                        char(bcd(us % 100))};
            break;
        }
        case SQLV_TYPE_CHAR: {
            std::string s = text(r.below(spec.length + 1));
            s.resize(size_t(spec.length), ' ');
            v.ixf = v.engine = s;
            break;
        }
        case SQLV_TYPE_VARCHAR: case SQLV_TYPE_LONG_VARCHAR: {
            v.engine = text(c.valueType == SQLV_TYPE_LONG_VARCHAR && !longLengths.empty()
                                ? std::min<int64_t>(longLengths[size_t(r.below(int64_t(longLengths.size())))],
                                                    kLongVarcharLength)
                                : r.below(shortMax + 1));
            v.ixf = le16(uint16_t(v.engine.size())) + v.engine;
            break;
        }
        case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: {
            v.engine = text(!longLengths.empty()
                                ? std::min<int64_t>(longLengths[size_t(r.below(int64_t(longLengths.size())))], c.length)
                                : r.below(shortMax + 1));
            v.ixf = le32(uint32_t(v.engine.size())) + v.engine;
            break;
        }
        case SQLV_TYPE_GRAPHIC: {
            std::string s = text(r.below(spec.length + 1));
            s.resize(size_t(spec.length), ' ');
            v.ixf = v.engine = utf16(s);
            break;
        }
        case SQLV_TYPE_VARGRAPHIC: case SQLV_TYPE_LONG_VARGRAPHIC: {
            const std::string s = text(r.below(shortMax + 1));
            v.engine = utf16(s);
            v.ixf = le16(uint16_t(s.size())) + v.engine;
            break;
        }
        case SQLV_TYPE_DBCLOB: {
            const std::string s = text(r.below(shortMax + 1));
            v.engine = utf16(s);
            v.ixf = le32(uint32_t(s.size())) + v.engine;
            break;
        }
        default: break;
    }
    if (c.valueType != SQLV_TYPE_DECIMAL) v.engineLength = int16_t(v.engine.size());
    return v;
}

bool oracleField(const ColumnModel& c, const Value& v, std::string& out) {
    const uint16_t type = csvTypeOf(c.valueType);
    // A value longer than a varying type's 16-bit length: the text as a
    // long value of its family is written.
    if (!v.null && type == SQLV_TYPE_VARCHAR && v.engine.size() > size_t(INT16_MAX))
        return kvt::tools::writeCanonicalLongField(SQLD_COLUMN{SQLV_TYPE_CLOB, 0, 0, 0}, v.engine, out);
    const SQLD_COLUMN column{type, v.engineLength, 0, 0};
    sqlz_value value{type, v.engineLength, uint16_t(v.null ? SQLZ_VALUE_NULL : 0), 0,
                     const_cast<char*>(v.engine.data())};
    return kvt::tools::writeCanonicalField(column, value, out);
}

}  // namespace

struct RowSource::State {
    const TableModel& table;
    IxfFileSpec spec;
    Random random;
    std::vector<int64_t> longLengths;
    double dupKeyRate;
    std::vector<std::string> firstFields;  // the first column of every row so far, with a repeat rate
};

RowSource::RowSource(const TableModel& table, const GenOptions& options)
    : state_(new State{table, fileSpecOf(table, options), Random(options.seed), options.longLengths,
                       options.dupKeyRate, {}}) {}
RowSource::~RowSource() { delete state_; }
uint64_t RowSource::draw() { return state_->random.next(); }
int64_t RowSource::below(int64_t n) { return state_->random.below(n); }
bool RowSource::chance(double p) { return state_->random.chance(p); }
const IxfFileSpec& RowSource::spec() const { return state_->spec; }

bool RowSource::next(std::vector<std::string>& fields, std::string& why) {
    fields.clear();
    for (size_t i = 0; i < state_->table.columns.size(); ++i) {
        const ColumnModel& c = state_->table.columns[i];
        const Value v = makeValue(c, state_->spec.columns[i], state_->random, state_->longLengths);
        std::string text;
        if (!oracleField(c, v, text)) {
            why = "column " + c.name + ": a value without a canonical form";
            return false;
        }
        fields.push_back(text);
    }
    // The repeats draw from the stream only when asked, so that the files
    // of a seed stay as they were without them.
    State& st = *state_;
    if (st.dupKeyRate > 0 && !fields.empty()) {
        if (!st.firstFields.empty() && st.random.chance(st.dupKeyRate))
            fields[0] = st.firstFields[size_t(st.random.below(int64_t(st.firstFields.size())))];
        st.firstFields.push_back(fields[0]);
    }
    return true;
}

bool readSchema(const std::string& ddl, TableModel& table, std::string& why) {
    const sf::ParseResult parsed = sf::parseStatement(ddl);
    if (!parsed) {
        why = "the schema does not parse near \"" + parsed.error.token + "\"";
        return false;
    }
    const auto* create = std::get_if<sf::CreateTable>(&*parsed.statement);
    if (!create || create->columns.empty()) {
        why = "the schema is no CREATE TABLE with columns";
        return false;
    }
    table.schema = create->table.schema;
    table.name = create->table.name;
    for (const sf::ColumnDefinition& d : create->columns) {
        ColumnModel c;
        c.name = d.name;
        c.valueType = d.type.valueType;
        c.length = d.type.length;
        c.scale = d.type.scale;
        c.nullable = !d.options.notNull;
        c.withDefault = d.options.notNull && d.options.defaultValue.has_value();
        c.forBitData = d.type.forBitData;
        if (!ixfTypeOf(c.valueType)) {
            why = "column " + c.name + ": no IXF form for its type";
            return false;
        }
        table.columns.push_back(c);
    }
    return true;
}

IxfFileSpec fileSpecOf(const TableModel& table, const GenOptions& options) {
    IxfFileSpec f;
    f.version = options.version;
    f.product = "KVT    02.00";
    f.tableName = table.name;
    f.qualifier = table.schema;
    // UTF-8 character data and UTF-16 graphic data.
    f.singleByteCp = 1208;
    f.doubleByteCp = kUnicodeGraphic;
    if (options.longRecords) f.extraHeader = 3, f.extraTable = 17, f.extraColumn = 22;
    for (const ColumnModel& c : table.columns) {
        IxfColumnSpec s;
        s.name = c.name;
        s.type = ixfTypeOf(c.valueType);
        const bool inFile = options.lobFiles && (s.type == 404 || s.type == 408 || s.type == 412);
        s.nullable = c.nullable;
        s.withDefault = c.withDefault;
        if (c.valueType == SQLV_TYPE_DOUBLE) s.length = 8;
        else if (c.valueType == SQLV_TYPE_REAL) s.length = 4;
        else if (s.type == 484) s.length = int32_t(c.length), s.scale = c.scale;
        else if (s.type != 384 && s.type != 388 && s.type != 392 && s.type != 492 && s.type != 496 && s.type != 500)
            s.length = int32_t(std::min<int64_t>(c.length, kMaxLengthField));
        // The long types have no declared length: their largest.
        if (s.type == 456 && s.length == 0) s.length = kLongVarcharLength;
        if (s.type == 472 && s.length == 0) s.length = kLongVargraphicLength;
        if (inFile) {
            // The value names its file: a location text of at most 60 bytes.
            s.type = s.type == 404 ? 916 : s.type == 408 ? 920 : 924;
            s.length = kLobLocationLength;
            if (s.type == 924) s.doubleByteCp = kUnicodeGraphic;
            else if (s.type == 920) s.singleByteCp = f.singleByteCp;
            f.columns.push_back(s);
            continue;
        }
        if (graphicType(s.type)) s.doubleByteCp = kUnicodeGraphic;
        else if (s.type == 404 || c.forBitData) s.singleByteCp = 0;
        else if (s.type >= 448 && s.type <= 456) s.singleByteCp = f.singleByteCp;
        else if (s.type == 408) s.singleByteCp = f.singleByteCp;
        f.columns.push_back(s);
    }
    placeColumns(f.columns, options.maxRecord);
    return f;
}

namespace {

// The LOB files of a generation: the shared file in hand and the count of
// values named so far.
struct LobFiles {
    int64_t named = 0;
    int64_t sharedIndex = -1;
    size_t sharedAt = 0;  // the shared file's entry in Generated::lobFiles
};

// A value of a LOB column turned into the location of its file: a plain
// name for a file of its own, or 'name.offset.length/' into a shared file;
// a tenth of the shared ones are nulls of length -1. `ixf` gets the
// location padded to its column; `v` stays the value the oracle writes.
std::string lobLocation(Value& v, Generated& out, LobFiles& files, Random& r) {
    char name[64];
    std::string text;
    if (files.named++ % 2 == 1) {
        std::snprintf(name, sizeof name, "lob.%06lld", static_cast<long long>(files.named));
        out.lobFiles.emplace_back(name, v.engine);
        text = name;
    } else {
        if (files.sharedIndex < 0 || files.named % (2 * kValuesPerLobFile) == 1) {
            ++files.sharedIndex;
            std::snprintf(name, sizeof name, "lobs.%03lld", static_cast<long long>(files.sharedIndex));
            files.sharedAt = out.lobFiles.size();
            out.lobFiles.emplace_back(name, std::string());
        }
        std::string& shared = out.lobFiles[files.sharedAt].second;
        std::snprintf(name, sizeof name, "lobs.%03lld", static_cast<long long>(files.sharedIndex));
        if (r.below(10) == 0) {
            v.null = true;
            text = std::string(name) + ".0.-1/";
        } else {
            text = std::string(name) + "." + std::to_string(shared.size()) + "." + std::to_string(v.engine.size()) + "/";
            shared += v.engine;
        }
    }
    text.resize(size_t(kLobLocationLength), ' ');
    return text;
}

}  // namespace

bool generate(const TableModel& table, const GenOptions& options, Generated& out, std::string& why) {
    out = Generated{};
    out.spec = fileSpecOf(table, options);
    const IxfFileSpec& f = out.spec;
    Random random(options.seed);
    const int32_t files = std::max(1, options.splitFiles);
    out.files.assign(size_t(files), std::string());
    std::string* file = &out.files[0];
    *file += headerRecord(f) + tableRecord(f);
    if (options.appRecords) *file += appRecord("OTHER  01.00", 'X', f, "passed over");
    for (const IxfColumnSpec& c : f.columns) *file += columnRecord(f, c);
    if (options.appRecords) *file += appRecord(f.product, 'S', f, "", 111);
    bool ended = false;
    LobFiles lobs;
    for (int64_t row = 1; row <= options.rows; ++row) {
        // The file changes at the even shares of the rows.
        const int32_t target = int32_t((row - 1) * files / std::max<int64_t>(options.rows, 1));
        while (int32_t(file - &out.files[0]) < target) {
            const uint16_t ended16 = uint16_t(file - &out.files[0] + 1);
            *file += appRecord(f.product, 'C', f, "", 34);
            ++file;
            *file += continuationRecord(f, ended16);
        }
        std::vector<IxfValue> values;
        std::vector<Value> generated;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            Value v = makeValue(table.columns[i], f.columns[i], random, options.longLengths);
            const int32_t type = f.columns[i].type;
            if (!v.null && (type == 916 || type == 920 || type == 924)) {
                const std::string location = lobLocation(v, out, lobs, random);
                values.push_back(IxfValue{false, location});
            } else {
                values.push_back(IxfValue{v.null, v.ixf});
            }
            generated.push_back(std::move(v));
        }
        std::vector<std::string> records = dataRecords(f, values);
        const bool bad = !ended && options.badRate > 0 && random.chance(options.badRate);
        if (bad) {
            // The first data record's number no longer matches its place in
            // the row: the data record reader ends the input with -3092.
            records[0][7] = '9';
            records[0][8] = '9';
            records[0][9] = '9';
            out.bad += std::to_string(row) + " -3092\n";
            ended = true;
        }
        if (options.appRecords && row % 7 == 0) *file += appRecord("OTHER  01.00", 'X', f, "between rows");
        for (const std::string& r : records) *file += r;
        if (ended) continue;
        std::string line;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            std::string fieldText;
            if (!oracleField(table.columns[i], generated[i], fieldText)) {
                why = "column " + table.columns[i].name + ": a value without a canonical form";
                return false;
            }
            line += (i ? "," : "") + fieldText;
        }
        out.oracle += line + "\n";
    }
    if (options.appRecords) *file += appRecord(f.product, 'E', f, "", 28);
    return true;
}

}  // namespace kvtgen
