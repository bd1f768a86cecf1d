// The privilege grants: SELECT on the created views to PUBLIC (SELECT and
// UPDATE on the statistics views), and EXECUTE on the routines of the
// database: functions, methods and procedures not written in SQL to
// PUBLIC, an SQL procedure to the grantees of the package it depends on.
// No code is passed over, warnings included.
#include <cstring>
#include <string>

#include "catprocphases.h"
#include "catprocreport.h"
#include "statementrunner.h"
#include "sqlidentifier.h"

namespace catalogproc {

namespace {

constexpr Labels kVltGrantLabels{"SQLEVLT_GRANT: sqlcode ", "SQLEVLT_GRANT: sqlerrmc ", "SQLEVLT_GRANT: "};
constexpr Labels kGrantLabels{"SQLESCAT_GRANT: sqlcode ", "SQLESCAT_GRANT: sqlerrmc ", "SQLESCAT_GRANT: "};
constexpr std::size_t kName = 129;

// Runs one grant; a nonzero code writes the records and is the result.
bool grant(sqlca& phase, std::uint32_t probe, const std::string& text, const Labels& labels, std::int32_t& result) {
    const std::int32_t code = executeImmediate(phase, text.c_str(), static_cast<std::uint16_t>(text.size()));
    if (code == 0) return true;
    logCode(kFnGrant, probe, code);
    logStatement(labels, sqlcodeText(code), phase, text.c_str(), text.size());
    result = code;
    return false;
}

bool grantViews(sqlca& phase, std::int32_t& result) {
    for (int i = 0; i < kVltViews; ++i)
        if (!grant(phase, 10, std::string("GRANT SELECT ON SYSJQZ.") + vlt_view_table[i].name + " TO PUBLIC",
                   kVltGrantLabels, result))
            return false;
    for (int i = 0; i < kCatalogViews; ++i)
        if (!grant(phase, 11, std::string("GRANT SELECT ON SYSCAT.") + catalog_view_table[i].name + " TO PUBLIC",
                   kGrantLabels, result))
            return false;
    for (int i = 0; i < kStatViews; ++i)
        if (!grant(phase, 12, std::string("GRANT SELECT,  UPDATE ON SYSSTAT.") + stat_view_table[i].name + " TO PUBLIC",
                   kGrantLabels, result))
            return false;
    for (int i = 0; i < kStatViews; ++i)
        if (!grant(phase, 13, std::string("GRANT UPDATE ON SYSSTAT.") + stat_view_table[i].name + " TO PUBLIC",
                   kGrantLabels, result))
            return false;
    for (const char* view : {"SYSFUNCTIONS", "SYSFUNCPARMS", "SYSPROCEDURES", "SYSPROCPARMS"})
        if (!grant(phase, 14, std::string("GRANT SELECT ON SYSJQZ.") + view + " TO PUBLIC", kGrantLabels, result))
            return false;
    for (int i = 0; i < kSchemaViews; ++i)
        if (!grant(phase, 15, std::string("GRANT SELECT ON ") + schema_view_table[i].name + " TO PUBLIC", kGrantLabels,
                   result))
            return false;
    return true;
}

std::string routineReference(const char* schema, const char* specific) {
    return delimited(schema) + "." + delimited(specific);
}

// A grantee as grant H writes it: an ordinary upper-case name as it stands,
// another delimited, so that it cannot be read as another name or as more
// of the statement.
std::string granteeText(const char* grantee) {
    bool ordinary = kvt::values::isOrdinaryIdentifier(grantee);
    for (const char* p = grantee; ordinary && *p; ++p) ordinary = !(*p >= 'a' && *p <= 'z');
    return ordinary ? std::string(grantee) : delimited(grantee);
}

// The grants of one SQL procedure: to each grantee of the package that the
// cursor of section 3 names for it.
bool grantSqlProcedure(sqlca& phase, char* schema, char* specific, std::int32_t& result) {
    char object[kName] = {};
    if (openCursor(phase, 3, {cstring(schema, kName), cstring(specific, kName)}) != 0) {
        logCode(kFnGrant, 30, result = phase.sqlcode);
        return false;
    }
    fetchCursor(phase, 3, {cstring(object, kName)});  // no row: the value stays empty
    if (closeCursor(phase, 3) != 0) {
        logCode(kFnGrant, 31, result = phase.sqlcode);
        return false;
    }
    if (openCursor(phase, 4, {cstring(object, kName)}) != 0) {
        logCode(kFnGrant, 32, result = phase.sqlcode);
        return false;
    }
    for (;;) {
        char grantee[kName] = {};
        char type[1] = {' '};
        const std::int32_t fetched = fetchCursor(phase, 4, {cstring(grantee, kName), fixedChar(type, 1)});
        if (fetched == 100) {
            if (closeCursor(phase, 4) != 0) {
                logCode(kFnGrant, 33, result = phase.sqlcode);
                return false;
            }
            return true;
        }
        if (fetched != 0) {
            logCode(kFnGrant, 34, result = fetched);
            return false;
        }
        std::string text = "GRANT EXECUTE ON SPECIFIC PROCEDURE " + routineReference(schema, specific) + " TO ";
        if (type[0] == 'U') text += "USER ";
        else if (std::strncmp(grantee, "PUBLIC  ", 8) != 0 && std::strcmp(grantee, "PUBLIC") != 0) text += "GROUP ";
        text += granteeText(grantee);
        if (!grant(phase, 35, text, kGrantLabels, result)) {
            const sqlca saved = phase;
            if (closeCursor(phase, 4) != 0) logCode(kFnGrant, 36, phase.sqlcode);
            phase = saved;
            return false;
        }
    }
}

// The EXECUTE grants over the routine cursor of section 2.
void grantRoutines(sqlca& phase, std::int32_t& result) {
    if (openCursor(phase, 2) != 0) {
        logCode(kFnGrant, 20, result = phase.sqlcode);
        return;
    }
    std::int32_t last = 0;
    for (;;) {
        char schema[kName] = {}, specific[kName] = {}, remarks[kName] = {};
        char language[9] = {}, type[2] = {};
        std::int16_t remarksIndicator = 0;
        last = fetchCursor(phase, 2, {cstring(schema, kName), cstring(specific, kName),
                                      nullableCstring(remarks, &remarksIndicator, kName), cstring(language, 9),
                                      cstring(type, 2)});
        if (last == 100) break;
        if (last != 0) {
            logCode(kFnGrant, 21, result = last);
            return;  // the cursor is left to the end of the unit of work
        }
        // The language as CHAR(8), blank-padded, whatever the back end kept.
        for (char& c : language)
            if (c == '\0') c = ' ';
        language[8] = '\0';
        const char* keyword = type[0] == 'F' ? "ON SPECIFIC FUNCTION " : type[0] == 'M' ? "ON SPECIFIC METHOD " : nullptr;
        if (!keyword && std::strncmp(language, "SQL     ", 8) == 0) {
            if (!grantSqlProcedure(phase, schema, specific, result)) {
                last = result;
                break;
            }
            continue;
        }
        if (!keyword) keyword = "ON SPECIFIC PROCEDURE ";
        if (!grant(phase, 22, std::string("GRANT EXECUTE ") + keyword + routineReference(schema, specific) + " TO PUBLIC",
                   kGrantLabels, result)) {
            last = result;
            break;
        }
    }
    // The outcome that ended the walk stays in the sqlca across the CLOSE.
    const sqlca saved = phase;
    if (closeCursor(phase, 2) != 0) {
        logCode(kFnGrant, 23, phase.sqlcode);
        result = phase.sqlcode;
        return;
    }
    if (last != 0) phase = saved;
}

}  // namespace

std::string delimited(const char* name) {
    std::string out = "\"";
    for (const char* p = name; *p; ++p) out += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return out + "\"";
}

std::int32_t sqlescat_grant(sqlca& caller) {
    PhaseTrace trace(kFnGrant);
    sqlca phase{};
    std::int32_t result = 0;
    if (grantViews(phase, result)) grantRoutines(phase, result);
    trace.result(result);
    caller = phase;
    return result;
}

}  // namespace catalogproc
