/*
 * Builds the rows that the driver's tests migrate and afterwards searches the whole database for
 * passwords left in clear. A test first gets a Password from password(), which fixes the clear
 * text and the bytes kept for it, and hands it to one of the row writers; these turn it into
 * column values through passwordValues and the two literal helpers. After migrate() and a commit,
 * foundIn looks for the same clear text in the rows of tables() and, on SQLite, in the raw files.
 * The back end under test decides the literals, the widening of columns and how far the search
 * goes.
 */
#include "releasethreetesting.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "irtesting.h"
#include "migrationdriver.h"
#include "passwordcipher.h"

namespace r3test {
namespace {

// Two lower-case digits a byte, so 0x4B gives "4b"; foundIn relies on the lower case. Reading the
// bytes as unsigned keeps the shift from giving a negative index for values above 0x7F.
std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The password's UTF-16 units, little-endian and big-endian.
std::string utf16(const std::string& clear, bool little) {
    // For "ab" the little-endian bytes are 61 00 62 00; swapping each pair gives 00 61 00 62.
    std::string bytes = littleEndianBytes(std::u16string(ZQSTRING(clear)));
    if (!little)
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Bytes count as UTF-8 when they come back unchanged from the conversion to ZQSTRING and back.
bool isUtf8(const std::string& bytes) { return ZQSTRING(ZQSTRING(bytes)).toAscii() == bytes; }

// An older enciphered password: a number before the stem, so that the
// cipher's first block differs from try to try, until the bytes hold no
// zero and, on PostgreSQL (a UTF-8 database), are UTF-8 text.
std::string olderForm(std::string& clear, const std::string& stem) {
    // With the stem "pass" the tries are "0pass", "1pass" and so on. The accepted one stays in
    // clear, which is therefore a result too and must not be the same string as stem, or the
    // numbers would pile up.
    const bool utf8 = zqtest::testBackend() == zqtest::Backend::PostgreSQL;
    for (int i = 0;; ++i) {
        clear = std::to_string(i) + stem;
        std::string bytes = clear, reason;
        // The cipher works in place: bytes goes in as the clear text and comes out enciphered, so
        // each try starts from a fresh copy.
        EXPECT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << reason;
        if (bytes.find('\0') == std::string::npos && (!utf8 || isUtf8(bytes))) return bytes;
    }
}

// A file that cannot be opened gives an empty string, so an absent write-ahead log simply holds no
// match.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Hex digits need no quoting, so any byte can be written, zeros included: two zero bytes become
// X'0000' on SQLite.
std::string binaryLiteral(const std::string& bytes) {
    return zqtest::testBackend() == zqtest::Backend::SQLite ? "X'" + hex(bytes) + "'"
                                                             : "decode('" + hex(bytes) + "', 'hex')";
}

// The SQLite cast takes the bytes as text without converting them. On PostgreSQL convert_from
// raises an error for bytes that are not valid UTF-8 or hold a zero, which is why olderForm tries
// until neither is the case.
std::string textLiteral(const std::string& bytes) {
    return zqtest::testBackend() == zqtest::Backend::SQLite ? "CAST(X'" + hex(bytes) + "' AS TEXT)"
                                                             : "convert_from(decode('" + hex(bytes) + "', 'hex'), 'UTF8')";
}

ZQRC ReleaseThreeDatabase::migrate() { return migrateR3(&db.connection(), db.prefix(), "", "", "", ""); }

// Tests must go on with the clear member of the result, not with their stem: Older puts a number
// before it and ZeroBytes empties it. For Clear, stored stays empty, since the row then takes the
// clear text itself.
Password ReleaseThreeDatabase::password(Form form, const std::string& stem) {
    Password p{.clear = stem, .form = form};
    switch (form) {
        case Form::Clear: break;
        case Form::Older: p.stored = olderForm(p.clear, stem); break;
        case Form::ZeroBytes:
            p.clear.clear();
            // The count is given because a literal of two zeros would end at the first and make an
            // empty string.
            p.stored = std::string(2, '\0');
            break;
        case Form::Binary: p.stored = irtest::storedForm(std::u16string(ZQSTRING(stem))); break;
    }
    return p;
}

// Exactly one of the two columns carries the password, and `encrypted` says how to read it. The
// names are parameters because agent sites call their columns differently from sources and users.
Values ReleaseThreeDatabase::passwordValues(const char* older, const char* binary, const Password& p) {
    switch (p.form) {
        case Form::Clear: return {{older, r6test::q(p.clear)}, {binary, "NULL"}, {"encrypted", "0"}};
        case Form::Older: return {{older, textLiteral(p.stored)}, {binary, "NULL"}, {"encrypted", "1"}};
        case Form::ZeroBytes:
        case Form::Binary: return {{older, "''"}, {binary, binaryLiteral(p.stored)}, {"encrypted", "2"}};
    }
    return {};
}

void ReleaseThreeDatabase::sourceWithPassword(const std::string& id, const std::string& name, const Password& p) {
    Values all{{"ODBCConnectString", "''"}, {"ODBCConnectStrBin", "NULL"}, {"webPassword", "NULL"}};
    const Values kept = passwordValues("password", "BinaryPassword", p);
    all.insert(all.end(), kept.begin(), kept.end());
    source(id, name, "KVT Family", all);
}

// The user id is derived from the row's id, so "7" gives "u-7" and rows with different ids never
// share one.
void ReleaseThreeDatabase::userWithPassword(const std::string& id, const std::string& name, const Password& p,
                                            const Values& values) {
    Values all{{"userid", r6test::q("u-" + id)}, {"lockOutInd", "0"}, {"ZQdefault", "0"}};
    const Values kept = passwordValues("password", "BinaryPassword", p);
    all.insert(all.end(), kept.begin(), kept.end());
    all.insert(all.end(), values.begin(), values.end());
    add("zquser", id, name, all);
}

void ReleaseThreeDatabase::siteWithPassword(const std::string& id, const std::string& name, const Password& p,
                                            const Values& values) {
    Values all{{"siteOS", "1"}, {"ZQdefault", "0"}, {"modulename", "'RZT2AGNT'"}};
    const Values kept = passwordValues("sitePassword", "BinarySitePassword", p);
    all.insert(all.end(), kept.begin(), kept.end());
    all.insert(all.end(), values.begin(), values.end());
    add("agentsite", id, name, all);
}

void ReleaseThreeDatabase::widen(const char* table, const char* column, int width) {
    // SQLite checks a column's length by a constraint, which a copy of the
    // table does not take over; PostgreSQL by the column's type.
    if (zqtest::testBackend() == zqtest::Backend::SQLite) {
        // Here the table is rebuilt as a copy, so column and width play no part.
        const ZQRC rc = older.reverseColumns(table);
        // A failed ASSERT leaves only this function; the calling test goes on unless it checks for
        // the fatal failure itself.
        ASSERT_EQ(rc, 0) << progtest::everything(rc);
        return;
    }
    exec("ALTER TABLE " + t(table) + " ALTER COLUMN " + column + " TYPE VARCHAR(" + std::to_string(width) + ")");
}

// Must run before oldProgram, which adds its rows to this table.
void ReleaseThreeDatabase::oldProgramTable() {
    const ZQRC rc = older.olderTable("progfunc", {{.name = "rztid", .type = SqlType::Char, .length = 10, .notNull = true},
                                                 {.name = "updated_by", .type = SqlType::Varchar, .length = 128},
                                                 {.name = "update_ts", .type = SqlType::Timestamp},
                                                 {.name = "name", .type = SqlType::Varchar, .length = 80},
                                                 {.name = "short_description", .type = SqlType::Varchar, .length = 254},
                                                 {.name = "progParms", .type = SqlType::Varchar, .length = 80},
                                                 {.name = "progType", .type = SqlType::Varchar, .length = 40},
                                                 {.name = "funcName", .type = SqlType::Varchar, .length = 80},
                                                 {.name = "userid", .type = SqlType::Varchar, .length = 128}});
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
}

void ReleaseThreeDatabase::oldProgram(const std::string& id, const std::string& name, const std::string& description,
                                      const std::string& parms, const std::string& kind) {
    add("progfunc", id, name,
        {{"short_description", r6test::q(description)}, {"progParms", r6test::q(parms)}, {"progType", r6test::q(kind)}});
}

// The five tables named here are added to those of rowCounts only when they have columns, so a
// fixture without the old program table causes no query on a missing one.
std::vector<std::string> ReleaseThreeDatabase::tables() {
    std::vector<std::string> all;
    for (const auto& [table, n] : rowCounts()) all.push_back(table);
    for (const char* table : {"configuration", "edition", "statistics", "logmsgs", "progfunc"})
        if (!older.columns(table).empty()) all.push_back(table);
    return all;
}

// The password must not be empty, as an empty text is found in every row.
std::vector<std::string> ReleaseThreeDatabase::foundIn(const std::string& clear) {
    std::vector<std::string> found;
    // Binary values are matched as hex text: "ab" is sought as 6162, 61006200 and 00610062.
    const std::string asHex[] = {hex(clear), hex(utf16(clear, true)), hex(utf16(clear, false))};
    for (const std::string& table : tables())
        for (const std::string& row : older.rows(table.c_str())) {
            // Only the hex comparison ignores case; the clear text is sought in the row as it
            // stands.
            const std::string lowered = lower(row);
            bool held = row.find(clear) != std::string::npos;
            for (const std::string& h : asHex) held = held || lowered.find(h) != std::string::npos;
            if (held) found.push_back(table + ": " + row);
        }
    if (zqtest::testBackend() != zqtest::Backend::SQLite) return found;
    const std::string forms[] = {clear, utf16(clear, true), utf16(clear, false)};
    // The raw files are read as well because SQLite can leave old content in free pages, and
    // committed pages may still be in the log alone.
    for (const auto& [where, path] : {std::pair<const char*, std::string>{"file", db.database().file()},
                                      {"log", db.database().file() + "-wal"}}) {
        const std::string bytes = fileBytes(path);
        // Each form found adds an entry of its own, so "file" or "log" can appear more than once.
        for (const std::string& f : forms)
            if (bytes.find(f) != std::string::npos) found.push_back(where);
    }
    return found;
}

std::string ReleaseThreeDatabase::form(const char* table, const std::string& id) {
    return value("SELECT encrypted FROM " + t(table) + " WHERE rztid = " + r6test::q(id));
}

}  // namespace r3test
