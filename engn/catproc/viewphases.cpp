// The phases that create views and functions by walking the definition
// tables with EXECUTE IMMEDIATE: the standard views, the fixed
// compatibility views and the SYSCAT views, the SYSSTAT views, the SYSFUN
// functions and the schema views. Each passes over the codes its member
// tolerates and stops at the first other one.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "catprocphases.h"
#include "catprocreport.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "statementrunner.h"

namespace catalogproc {

namespace {

// Tells whether a statement's code lets the phase go on. Success gets no special treatment, so 0
// has to stand in the list like any other code; an empty list tolerates nothing.
bool tolerated(std::int32_t code, std::initializer_list<std::int32_t> codes) {
    for (std::int32_t c : codes)
        if (c == code) return true;
    return false;
}

// First of two formatting passes: puts the name into `%s` and turns `%%d` into `%d`, which is left
// for withCode. "Create VLT VIEW %s, rc=%%d" with the name T1 becomes "Create VLT VIEW T1, rc=%d".
// The result is cut at 511 characters.
std::string formatted(const char* format, const char* a) {
    char text[512];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// Second pass: `text` is itself used as the format, so it must hold exactly one conversion, the
// `%d` that takes the code. A text that has not been through formatted therefore spells it with a
// single percent sign.
std::string withCode(const std::string& text, std::int32_t code) {
    char out[640];
    std::snprintf(out, sizeof out, text.c_str(), code);
    return out;
}

// The members over piece lists: each statement in a block of exactly its
// length plus one, passed NUL-terminated.
template <int Slots>
std::int32_t pieceListPhase(sqlca& caller, const sqlescat_piece_view<Slots>* table, int count, const char* message,
                            bool byName, const Labels& labels) {
    // The statements run against a local sqlca, which reaches the caller's only when the loop ends
    // or a code stops it. An empty table thus gives the caller a zeroed one.
    sqlca phase{};
    for (int r = 0; r < count; ++r) {
        const sqlescat_piece_view<Slots>& v = table[r];
        // The statement length, summed in a signed 16-bit count as the
        // definition tables guarantee it cannot overflow.
        std::int16_t length = 0;
        // Pieces of 300 and 120 characters give 420, and so a block of 421 bytes with the
        // terminator.
        for (int i = 0; i < v.count; ++i) length = static_cast<std::int16_t>(length + std::strlen(v.pieces[i]));
        void* block = nullptr;
        const int rc = sqlogmblk(nullptr, static_cast<std::size_t>(length) + 1, 0, &block);
        // An allocation that answers 0 but hands back no block counts as a failure too, and then
        // -930 is returned so that the caller cannot take it for success. The caller's sqlca gets
        // its code from setProducerCode here, not from `phase`.
        if (rc != 0 || !block) {
            setProducerCode(caller, -930);
            return rc != 0 ? rc : -930;
        }
        char* text = static_cast<char*>(block);
        // strcat looks for the terminator before it appends, so the block must begin with a zero
        // byte before the first piece goes in.
        std::memset(text, 0, static_cast<std::size_t>(length) + 1);
        for (int i = 0; i < v.count; ++i) std::strcat(text, v.pieces[i]);
        const std::int32_t code = executeImmediate(phase, text);
        if (!tolerated(code, {0, -601, +347})) {
            // The record is written before the block is released, because `text` points into it.
            // `byName` selects which field of the table row the message shows.
            logStatement(labels, withCode(formatted(message, byName ? v.name : v.base), code), phase, text,
                         static_cast<std::size_t>(length));
            sqlofmblkEx(block);
            caller = phase;
            return code;
        }
        sqlofmblkEx(block);
    }
    // Tolerated codes end as a return of 0, while the caller's sqlca is left as the last statement
    // set it. The return value, not that sqlca, tells whether the phase succeeded.
    caller = phase;
    return 0;
}

// One statement of the fixed-buffer members: a failure outside `codes`
// writes the error-log record and the data records.
bool runFixed(sqlca& phase, Function fn, std::uint32_t probe, const std::string& statement,
              std::initializer_list<std::int32_t> codes, const std::string& message, const Labels& labels,
              std::int32_t& result) {
    // The buffer starts zero-filled and at most kStatementBuffer - 1 bytes are copied, so the last
    // byte stays zero and the strlen below always finds an end.
    std::vector<char> buffer(kStatementBuffer, '\0');
    std::memcpy(buffer.data(), statement.data(), std::min(statement.size(), kStatementBuffer - 1));
    // The length is counted in the buffer, not taken from `statement`, so it matches what was
    // really copied. The cast to 16 bits keeps it exact only while kStatementBuffer is no larger
    // than 65536.
    const auto length = static_cast<std::uint16_t>(std::strlen(buffer.data()));
    const std::int32_t code = executeImmediate(phase, buffer.data(), length);
    if (tolerated(code, codes)) return true;
    logCode(fn, probe, code);
    logStatement(labels, withCode(message, code), phase, buffer.data(), length);
    // `result` is written on failure only, so each phase sets it to 0 first and returns it
    // unchanged when all statements pass.
    result = code;
    return false;
}

constexpr Labels kCatalogLabels{"SQLESCAT_VIEWS: sqlcode ", "SQLESCAT_VIEWS: sqlerrmc ", "SQLESCAT_VIEWS: statement "};
constexpr Labels kStatLabels{"SQLESSTAT_VIEWS:  sqlcode ", "SQLESSTAT_VIEWS: sqlerrmc ", "SQLESSTAT_VIEWS: statement "};
// The labels are passed on to logStatement and play no part in the SQL that is run.
constexpr Labels kSysfunLabels{"SQLESCAT_SYSFUN1: sqlcode ", "SQLESCAT_SYSFUN1: sqlerrmc ", "SQLESCAT_SYSFUN1: "};

// The fixed compatibility views over the routines catalog.
const char kSysFunctionsHead[] =
    "create view sysjqz.sysfunctions (funcschema, funcname, specificname, definer, funcid, return_type, origin, "
    "type, parm_count, parm_signature, create_time, variant, side_effects, fenced, nullcall, cast_function, "
    "assign_function, scratchpad, final_call, parallelizable, contains_sql, dbinfo, result_cols, language, "
    "implementation, class, jar_id, parm_style, source_schema, source_specific, ios_per_invoc, insts_per_invoc, "
    "ios_per_argbyte, insts_per_argbyte, percent_argbytes, initial_ios, initial_insts, cardinality, implemented, "
    "selectivity, overridden_funcid, subject_typeschema, subject_typename, func_path, body, remarks) as select ";
// Continues the head, which ends in "select ". Columns pair by position, not by name: `variant`
// takes `deterministic`, `side_effects` takes `external_action` and `body` takes `text`. A column
// added or moved in one half needs the same change in the other.
const char kSysFunctionsTail[] =
    "routineschema, routinename, specificname, definer, routineid, return_type, origin, functiontype, parm_count, "
    "parm_signature, create_time, deterministic, external_action, fenced, nullcall, cast_function, assign_function, "
    "scratchpad, finalcall, parallel, sql_data_access, dbinfo, result_cols, language, implementation, class, jar_id, "
    "parameter_style, sourceschema, sourcespecific, ios_per_invoc, insts_per_invoc, ios_per_argbyte, "
    "insts_per_argbyte, percent_argbytes, initial_ios, initial_insts, cardinality, methodimplemented, selectivity, "
    "overridden_methodid, subject_typeschema, subject_typename, func_path, text, remarks from sysjqz.sysroutines "
    "where routinetype in ('F', 'M') and origin not in ('S', 'T')";
// The join goes by schema and specific name, since the routine's name and type are read from
// `sysroutines`. The type filter keeps 'F' and 'M' rows here; the procedure view below has the
// same join with 'P'.
const char kSysFuncParms[] =
    "create view sysjqz.sysfuncparms (funcschema, funcname, specificname, rowtype, ordinal, parmname, typeschema, "
    "typename, length, scale, codepage, as_locator, remarks) as select p.routineschema, r.routinename, "
    "p.specificname, p.rowtype, p.ordinal, p.parmname, p.typeschema, p.typename, p.length, p.scale, p.codepage, "
    "p.locator, p.remarks from sysjqz.sysroutineparms p, sysjqz.sysroutines r where p.routineschema = "
    "r.routineschema and p.specificname = r.specificname and r.routinetype in ('F', 'M')";
const char kSysProcedures[] =
    "create view sysjqz.sysprocedures (procschema, procname, specificname, procedure_id, definer, parm_count, "
    "parm_signature, origin, create_time, deterministic, fenced, nullcall, language, implementation, parm_style, "
    "result_sets, remarks) as select routineschema, routinename, specificname, routineid, definer, parm_count, "
    "parm_signature, origin, create_time, deterministic, fenced, nullcall, language, implementation, "
    "parameter_style, result_sets, remarks from sysjqz.sysroutines where routinetype = 'P'";
// `parm_mode` is filled from the parameter's `rowtype`, which the function parameter view shows
// under its own name.
const char kSysProcParms[] =
    "create view sysjqz.sysprocparms (procschema, procname, specificname, ordinal, parmname, typeschema, typename, "
    "length, scale, codepage, parm_mode, as_locator, remarks) as select p.routineschema, r.routinename, "
    "p.specificname, p.ordinal, p.parmname, p.typeschema, p.typename, p.length, p.scale, p.codepage, p.rowtype, "
    "p.locator, p.remarks from sysjqz.sysroutineparms p, sysjqz.sysroutines r where p.routineschema = "
    "r.routineschema and p.specificname = r.specificname and r.routinetype = 'P'";

}  // namespace

std::int32_t sqlevlt_views(sqlca& caller) {
    // The slot count of the template is deduced from the table's element type. `false` makes the
    // message show the row's `base`.
    return pieceListPhase(caller, vlt_view_table, kVltViews, "Create VLT VIEW %s, rc=%%d", false,
                          {"VLT_VIEWS: sqlcode ", "VLT_VIEWS: sqlerrmc ", "VLT_VIEWS: statement "});
}

std::int32_t sqlescat_schema_views(sqlca& caller) {
    PhaseTrace trace(kFnSchemaViews);
    // Differs from the VLT phase in its trace and in `true`, which makes the message show the
    // row's `name`.
    const std::int32_t result =
        pieceListPhase(caller, schema_view_table, kSchemaViews, "Create SCHEMA VIEW %s, rc=%%d", true,
                       {"SCHEMA_VIEWS: sqlcode ", "SCHEMA_VIEWS: sqlerrmc ", "SCHEMA_VIEWS: statement "});
    trace.result(result);
    return result;
}

std::int32_t sqlescat_views(sqlca& caller) {
    PhaseTrace trace(kFnCatalogViews);
    sqlca phase{};
    std::int32_t result = 0;
    // These messages skip formatted and go straight to withCode, hence `%d` here against `%%d` in
    // the table loops.
    const struct {
        std::string text;
        const char* message;
    } fixed[] = {
        {"create view sysjqz.sysdummy1 (jqzreqd) as values (char('Y'))", "Create sysjqz.sysdummy1, rc=%d"},
        {std::string(kSysFunctionsHead) + kSysFunctionsTail, "Create sysjqz.sysfunctions, rc=%d"},
        {kSysFuncParms, "Create sysjqz.sysfuncparms, rc=%d"},
        {kSysProcedures, "Create sysjqz.sysprocedures, rc=%d"},
        {kSysProcParms, "Create sysjqz.sysprocparms, rc=%d"},
    };
    bool going = true;
    // Each fixed view logs under its own probe, 10 for `sysdummy1` up to 14 for `sysprocparms`, so
    // inserting one shifts those after it. The table views share probe 20 and are told apart by
    // the name in the message.
    std::uint32_t probe = 10;
    for (const auto& f : fixed) {
        if (!(going = runFixed(phase, kFnCatalogViews, probe++, f.text, {0, -601, +347}, f.message, kCatalogLabels,
                               result)))
            break;
    }
    // `going` carries a failure over from the fixed views: once one has stopped the phase, no
    // SYSCAT view is tried.
    for (int r = 0; going && r < kCatalogViews; ++r) {
        const sqlescat_view& v = catalog_view_table[r];
        std::string text = v.part1;
        // The second part is appended as it stands, so any blank needed between the two must be in
        // the parts themselves.
        if (v.parts == 2) text += v.part2;
        going = runFixed(phase, kFnCatalogViews, 20, text, {0, -601, +347},
                         formatted("Create SYSCAT VIEW %s, rc=%%d", v.base), kCatalogLabels, result);
    }
    caller = phase;
    trace.result(result);
    return result;
}

std::int32_t sqlesstat_views(sqlca& caller) {
    PhaseTrace trace(kFnStatViews);
    sqlca phase{};
    std::int32_t result = 0;
    for (int r = 0; r < kStatViews; ++r) {
        const sqlesstat_view& v = stat_view_table[r];
        // The list is shorter than for the other views: +347 stops this phase.
        if (!runFixed(phase, kFnStatViews, 10, v.text, {0, -601}, formatted("Create SYSSTAT VIEW %s, rc=%%d", v.base),
                      kStatLabels, result))
            break;
    }
    caller = phase;
    trace.result(result);
    return result;
}

// Compares the whole signature, case included, so "QKVT/LINUX" does not cover "QKVT/LINUXPPC" and
// each variant needs its own entry. Any signature not listed gets an empty suffix. Both answers
// are literals, so the pointer stays valid.
const char* librarySuffix(const char* signature) {
    static constexpr const char* kSuffixed[] = {
        "QKVT/TRUX",       "QKVT/HPUX",       "QKVT/SUN",      "QKVT/SCO",     "QKVT/LINUXAMD64", "QKVT/LINUXPPC64",
        "QKVT/LINUXPPC",   "QKVT/LINUXIA64",  "QKVT/LINUXK64", "QKVT/LINUXWGX", "QKVT/LINUX",     "QKVT/YVU",
        "QKVT/UXJ64",      "QKVT/SUN64",      "QKVT/HP64",     "QKVT/HPUX-IA", "QKVT/HPUX-IA64",  "QKVT/SNI"};
    for (const char* s : kSuffixed)
        if (std::strcmp(signature, s) == 0) return ".a";
    return "";
}

// Uses the record's parts as printf formats with the suffix as sole argument: a part may hold one
// `%s` or none, and a literal percent sign must be doubled. Each part is formatted by itself, so
// kFormatBuffer limits a part, not the joined statement.
std::string functionStatement(const sqlescat_func& record, const char* suffix) {
    char format[kFormatBuffer];
    std::memset(format, 0, sizeof format);
    std::snprintf(format, sizeof format, record.part1, suffix);
    std::string statement = format;
    if (record.parts == 2) {
        std::memset(format, 0, sizeof format);
        std::snprintf(format, sizeof format, record.part2, suffix);
        statement += format;
    }
    return statement;
}

std::int32_t sqlescat_sysfun1(sqlca& caller) {
    PhaseTrace trace(kFnSysfun1);
    sqlo_get_static_data();
    const char* suffix = librarySuffix(kBuildSignature);
    sqlca phase{};
    std::int32_t result = 0;
    // The suffix is found once, before the loop, and holds for all functions. The first code
    // outside the four listed ends the loop and becomes the result.
    for (int r = 0; r < kSysfunFuncs; ++r)
        if (!runFixed(phase, kFnSysfun1, 10, functionStatement(sysfun_func_table[r], suffix), {0, -601, -454, -456},
                      "sqlcode = %d", kSysfunLabels, result))
            break;
    caller = phase;
    trace.result(result);
    return result;
}

}  // namespace catalogproc
