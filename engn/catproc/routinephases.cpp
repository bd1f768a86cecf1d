// The phases that create the built-in routines from the routine tables and
// give PUBLIC the right to run each one created now.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "catprocphases.h"
#include "catprocreport.h"
#include "sqlomem.h"
#include "statementrunner.h"

namespace catalogproc {

namespace {

struct RoutinePhase {
    Function function;
    const sqlescat_routine* table;
    int count;
    bool toleratesExisting;  // -601 passed over
    bool joined;             // both parts formatted as one text
    Labels create;
    Labels grant;
};

const char kGrantFormat[] = " GRANT EXECUTE ON SPECIFIC %s %s.%s TO PUBLIC WITH GRANT OPTION";

bool toleratedCreate(const RoutinePhase& p, std::int32_t code) {
    return code == 0 || code == -454 || code == -456 || (p.toleratesExisting && code == -601);
}

// Formats `format` with the record's kind, schema and specific name into
// the work buffer.
void format3(char* buffer, const char* format, const sqlescat_routine& r) {
    std::memset(buffer, 0, kStatementBuffer);
    std::snprintf(buffer, kStatementBuffer, format, r.kind, r.schema, r.specific);
}

std::int32_t runRoutinePhase(sqlca& caller, const RoutinePhase& p) {
    PhaseTrace trace(p.function);
    void* work = nullptr;
    void* joinedText = nullptr;
    int rc = sqlogmblk(nullptr, kStatementBuffer, 0, &work);
    if (rc == 0 && p.joined) rc = sqlogmblk(nullptr, kStatementBuffer, 0, &joinedText);
    if (rc != 0 || !work || (p.joined && !joinedText)) {
        if (work) sqlofmblkEx(work);
        setProducerCode(caller, -930);
        const std::int32_t code = rc != 0 ? rc : -930;
        trace.result(code);
        return code;
    }
    char* buffer = static_cast<char*>(work);
    sqlca phase{};
    std::int32_t result = 0;
    for (int i = 0; i < p.count && result == 0; ++i) {
        const sqlescat_routine& r = p.table[i];
        if (p.joined) {
            char* text = static_cast<char*>(joinedText);
            std::memset(text, 0, kStatementBuffer);
            std::strncpy(text, r.part1, kStatementBuffer - 1);
            if (r.parts > 1) std::strncat(text, r.part2, kStatementBuffer - 1 - std::strlen(text));
            format3(buffer, text, r);
        } else {
            format3(buffer, r.part1, r);
            if (r.parts > 1) std::strncat(buffer, r.part2, kStatementBuffer - 1 - std::strlen(buffer));
        }
        const std::int32_t created = executeImmediate(phase, buffer);
        if (!toleratedCreate(p, created)) {
            logCode(p.function, 10, created);
            logStatement(p.create, sqlcodeText(created), phase, buffer, std::strlen(buffer));
            result = created;
            break;
        }
        // A routine created now gets the grant; one that was there keeps its privileges.
        if (created != 0 || r.grant == 0) continue;
        format3(buffer, kGrantFormat, r);
        const std::int32_t granted = executeImmediate(phase, buffer);
        if (granted != 0) {
            logCode(p.function, 20, granted);
            logStatement(p.grant, sqlcodeText(granted), phase, buffer, std::strlen(buffer));
            result = granted;
        }
    }
    sqlofmblkEx(work);
    if (joinedText) sqlofmblkEx(joinedText);
    trace.result(result);
    caller = phase;
    return result;
}

}  // namespace

std::string routineStatement(const sqlescat_routine& record, bool joined) {
    std::string buffer(kStatementBuffer, '\0');
    if (joined) {
        std::string text = record.part1;
        if (record.parts > 1) text += record.part2;
        format3(buffer.data(), text.c_str(), record);
    } else {
        format3(buffer.data(), record.part1, record);
        if (record.parts > 1) std::strncat(buffer.data(), record.part2, kStatementBuffer - 1 - std::strlen(buffer.data()));
    }
    buffer.resize(std::strlen(buffer.data()));
    return buffer;
}

std::int32_t sqlescat_sysfun_proc(sqlca& caller) {
    return runRoutinePhase(caller, {kFnSysfunProc, sysfun_proc_table, kSysfunProcs, false, false,
                                    {"SQLESCAT_SYSFUN_PROC: sqlcode ", "SQLESCAT_SYSFUN_PROC: sqlerrmc ", "SQLESCAT_SYSFUN_PROC: "},
                                    {"SQLESCAT_SYSFUN_PROC GRANT: sqlcode ", "SQLESCAT_SYSFUN_PROC GRANT: sqlerrmc ",
                                     "SQLESCAT_SYSFUN_PROC GRANT: "}});
}

std::int32_t sqlescat_sysproc_func(sqlca& caller) {
    return runRoutinePhase(caller, {kFnSysprocFunc, sysproc_func_table, kSysprocFuncs, true, true,
                                    {"SQLESCAT_SYSPROC_FUNC: sqlcode ", "SQLESCAT_SYSPROC_FUNC: sqlerrmc ", "SQLESCAT_SYSPROC_FUNC: "},
                                    {"SQLESCAT_SYSPROC_FUNC GRANT: sqlcode ", "SQLESCAT_SYSPROC_FUNC GRANT: sqlerrmc ",
                                     "SQLESCAT_SYSPROC_FUNC GRANT: "}});
}

std::int32_t sqlescat_sysproc_proc(sqlca& caller) {
    return runRoutinePhase(caller, {kFnSysprocProc, sysproc_proc_table, kSysprocProcs, true, false,
                                    {"SQLESCAT_SYSPROC_PROC: sqlcode ", "SQLESCAT_SYSPROC_PROC: sqlerrmc ", "SQLESCAT_SYSPROC_PROC: "},
                                    {"SQLESCAT_SYSPROC_PROC GRANT: sqlcode ", "SQLESCAT_SYSPROC_PROC GRANT: sqlerrmc ",
                                     "SQLESCAT_SYSPROC_PROC GRANT: "}});
}

std::int32_t sqlescat_sysjqz_proc(sqlca& caller) {
    return runRoutinePhase(caller, {kFnSysjqzProc, sysjqz_proc_table, kSysjqzProcs, true, false,
                                    {"SQLESCAT_SYSJQZ_PROC: sqlcode ", "SQLESCAT_SYSJQZ_PROC: sqlerrmc ", "SQLESCAT_SYSJQZ_PROC: "},
                                    {"SQLESCAT_SYSJQZ_PROC GRANT: sqlcode ", "SQLESCAT_SYSJQZ_PROC GRANT: sqlerrmc ",
                                     "SQLESCAT_SYSJQZ_PROC GRANT: "}});
}

}  // namespace catalogproc
