/*
 * Turns one input into a table entry, up to eight columns and an index entry, and passes them
 * through the statement builders one after another. The fields take their texts from the input in
 * a fixed order, so moving one read changes the meaning of all that follow. Table space names,
 * containers and partition rows reuse values already read instead of taking new input. Each
 * statement built goes through the script's line writer and then the lexical check, and the first
 * problem found is the one reported.
 */
#include "catalogstatementscheck.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "objectddl.h"
#include "promotesteps.h"
#include "sqllexcheck.h"

namespace {

using namespace satpromote;
using namespace satpromote::ddl;

// The input: texts separated by zero bytes, read in turn; a field takes
// at most what it holds.
class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) : m_text(reinterpret_cast<const char*>(data), size) {}
    // Past the end it gives empty texts, so a short input still fills the fields that are left. A
    // text without a closing zero byte runs to the end of the input; m_at then stands one past the
    // size, which is why the tests use >= and not ==.
    std::string next() {
        if (m_at >= m_text.size()) return "";
        const size_t end = std::min(m_text.find('\0', m_at), m_text.size());
        std::string out(m_text.substr(m_at, end - m_at));
        m_at = end + 1;
        return out;
    }
    // A longer text is cut to N - 1 bytes and loses the rest, which is not carried into the next
    // field. Only the text and its zero are written, so the callers start from zeroed entries.
    template <size_t N>
    void into(char (&field)[N]) {
        const std::string text = next();
        const size_t n = std::min(text.size(), N - 1);
        memcpy(field, text.data(), n);
        field[n] = '\0';
    }
    // The result lies between -50 and 99949, with -50 for an empty text, so negative lengths and
    // scales reach the builders. "A" gives 65 - 50 = 15; "AB" gives 65 * 7 + 66 - 50 = 471. The
    // remainder taken at each step keeps the product far below overflow.
    int number() {
        const std::string text = next();
        unsigned v = 0;
        for (char c : text) v = (v * 7 + static_cast<unsigned char>(c)) % 100000;
        return static_cast<int>(v) - 50;
    }
    char letter() {
        const std::string text = next();
        return text.empty() ? ' ' : text[0];
    }
    bool done() const { return m_at >= m_text.size(); }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// The keys of a columns text as the index statement writes them.
std::string keysOf(std::string_view columns) {
    // For "+A-B" this gives the delimited A with ASC, a comma and the delimited B with DESC, in
    // brackets and ended by ";". Any sign other than '+' counts as DESC.
    std::string out;
    for (size_t at = 0; at < columns.size();) {
        // The search starts one past the current sign, so it finds the next key's sign and the
        // loop moves on in every round.
        const size_t next = columns.find_first_of("+-", at + 1);
        const std::string_view name = columns.substr(at + 1, (next == columns.npos ? columns.size() : next) - at - 1);
        out += (at == 0 ? "(" : ",") + delimitedName(name) + (columns[at] == '+' ? " ASC" : " DESC");
        at = next == columns.npos ? columns.size() : next;
    }
    return out + ");";
}

// The statement as the script holds it, written by the line writer.
std::string lexical(const std::string& statement, bool ended) {
    // A return other than the empty text is a problem, and that includes failing to create the
    // script or to write the line. The script gets four times the statement plus 64 bytes, room
    // for what the line writer adds.
    satpromote::PromoteScript script;
    if (!script.create(static_cast<uint32_t>(4 * statement.size() + 64))) return "no memory";
    // Statements whose builder leaves off the ";" get it here; passing the wrong flag would double
    // it or leave it out.
    const std::string text = ended ? statement : statement + ";";
    if (satpromote::writeScriptLine(text.c_str(), script) != 0) return "not written";
    return zqtest::sqlLexicalProblem(script.text(), false);
}

}  // namespace

CatalogStatementsCheck checkCatalogStatements(const std::uint8_t* data, std::size_t size) {
    using namespace satpromote::ddl;
    using satpromote::StepCode;
    using satpromote::ddl::ColumnList;
    using satpromote::ddl::TableEntry;
    CatalogStatementsCheck result;
    Fields f(data, size);
    TableEntry table{};
    f.into(table.schema);
    f.into(table.tableName);
    f.into(table.tableSpace);
    f.into(table.indexTableSpace);
    f.into(table.longTableSpace);
    table.dataCapture = f.letter();
    table.audit = f.letter();
    std::vector<ColumnEntry> columns;
    // A column begun on the last bytes is completed from empty texts. An input that ends with the
    // table's own fields gives no columns.
    for (int i = 0; i < 8 && !f.done(); ++i) {
        ColumnEntry c{};
        f.into(c.name);
        f.into(c.typeName);
        c.length = f.number();
        c.scale = f.number();
        c.codePage = static_cast<int16_t>(f.number() % 2);
        c.nulls = f.letter();
        // A remainder keeps the sign of the number, so this ranges from -3 to 3, and several
        // columns may share a sequence. Only values above zero are counted as key columns below.
        c.keySequence = static_cast<int16_t>(f.number() % 4);
        c.ccsid = f.number();
        // Odd numbers give -1 and even ones 0. Comparing with 0 first matters because a negative
        // odd number leaves -1, not 1.
        c.ccsidIsNull = static_cast<int16_t>(-(f.number() % 2 != 0));
        columns.push_back(c);
    }
    ColumnList list{};
    list.count = static_cast<int32_t>(columns.size());
    // The pointer is taken only after the last push_back, since growth may move the entries.
    list.entries = columns.data();
    for (const ColumnEntry& c : columns) list.keyColumns += c.keySequence > 0;
    auto note = [&](const std::string& what, const std::string& statement, const std::string& problem) {
        if (result.failure.empty() && !problem.empty()) result.failure = what + ": " + problem + ": " + statement;
    };
    StepCode code;
    std::string s;
    // The generators write no table without columns ("210COL").
    if (!columns.empty() && syscatCreateTable(table, list, s, code) == 0) {
        ++result.built;
        note("CREATE TABLE", s, lexical(s, false));
    }
    for (HostFlavour flavour : {HostFlavour::V4, HostFlavour::V3, HostFlavour::Midrange})
        if (!columns.empty() && hostCreateTable(flavour, table, list, s, code) == 0) {
            ++result.built;
            note("host CREATE TABLE", s, lexical(s, false));
        }
    // Index statements from the rest of the input.
    IndexEntry index{};
    f.into(index.indexSchema);
    f.into(index.indexName);
    f.into(index.tableSchema);
    f.into(index.tableName);
    f.into(index.columns);
    index.uniqueRule = f.letter();
    f.into(index.indexType);
    if (syscatCreateIndex(table, index, s) == 0) {
        ++result.built;
        note("CREATE INDEX", s, lexical(s, true));
        // The keys are worked out again from the columns text, apart from the builder, so a key
        // dropped, reordered or given the wrong direction shows up here.
        if (!s.ends_with(" " + keysOf(index.columns))) note("CREATE INDEX keys", s, "not the columns text's keys");
    } else {
        ++result.refused;
        const std::string_view cols = index.columns;
        // A sign followed by at least one character and no further sign is one well-formed key,
        // such as "+A", and must be taken. Refusals of other texts are only counted.
        if (!cols.empty() && (cols[0] == '+' || cols[0] == '-') && cols.find_first_of("+-", 1) == cols.npos &&
            cols.size() > 1)
            note("CREATE INDEX", cols.data(), "a one-key text refused");
    }
    std::string line, keys;
    if (hostCreateIndex(HostFlavour::V4, &index, 1, line, keys) == 0) {
        ++result.built;
        note("host index", line + "\n" + keys, lexical(line + "\n" + keys, true));
    } else {
        ++result.refused;
    }
    // Table spaces from the table's names.
    TableSpaceInfo info{};
    // One byte less than the field is copied, so the zero that info{} put at the end stays.
    memcpy(info.name, table.tableSpace, sizeof info.name - 1);
    memcpy(info.nodeGroup, table.indexTableSpace, sizeof info.nodeGroup - 1);
    info.tableSpaceType = table.audit;
    info.dataType = table.dataCapture;
    std::vector<Container> containers;
    for (const ColumnEntry& c : columns) containers.push_back({c.name, c.length % 3, c.scale});
    if (!containers.empty()) {
        s = syscatCreateTableSpace(info, table.longTableSpace, containers);
        ++result.built;
        note("CREATE TABLESPACE", s, lexical(s, true));
    }
    std::vector<PartitionRow> rows;
    for (const ColumnEntry& c : columns)
        rows.push_back({c.keySequence, c.length, c.scale, c.nulls, c.name, c.typeName, 0, 5, c.nulls});
    // The partition count is 0 to 2 whatever the rows say: eight rows give 2. The builder
    // therefore also meets counts that do not match its rows.
    info.partitions = static_cast<int32_t>(rows.size() % 3);
    if (!rows.empty()) {
        s = hostCreateTableSpace(true, info, rows);
        ++result.built;
        note("host CREATE TABLESPACE", s, lexical(s, true));
    }
    return result;
}
