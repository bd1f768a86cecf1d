#include "statementrunner.h"

#include <vector>

#include "CATPROC.sqm.h"

namespace catalogproc {

namespace {

// The list numbers that sqlaaloc is given as the statement number.
constexpr std::uint16_t kInputStatement = 1;
constexpr std::uint16_t kOutputStatement = 2;

void begin(sqlca& ca) { sqlastrt(kvtsql_SQLE2E08::kModuleRecord, kvtsql_SQLE2E08::kRuntimeRecord, &ca); }

void setList(std::uint16_t list, std::uint16_t statement, std::initializer_list<sqla_host_var> vars) {
    const std::vector<sqla_host_var> v(vars);
    sqlaaloc(list, static_cast<std::uint16_t>(v.size()), statement, nullptr);
    sqlasetdata(list, 0, static_cast<std::uint16_t>(v.size()), v.data(), nullptr, nullptr);
}

std::int32_t end(sqlca& ca) {
    sqlastop(nullptr);
    return ca.sqlcode;
}

}  // namespace

std::int32_t executeImmediate(sqlca& ca, const char* text, std::uint16_t length) {
    begin(ca);
    sqlastls(length, text, nullptr);
    sqlacall(SQLA_EXECUTE_IMMEDIATE, kDynamicSection, 0, 0, nullptr);
    return end(ca);
}

std::int32_t runCall(sqlca& ca, std::uint16_t kind, std::uint16_t section) {
    begin(ca);
    sqlacall(kind, section, 0, 0, nullptr);
    return end(ca);
}

std::int32_t openCursor(sqlca& ca, std::uint16_t section, std::initializer_list<sqla_host_var> inputs) {
    begin(ca);
    if (inputs.size()) setList(SQLA_INPUT_LIST, kInputStatement, inputs);
    sqlacall(SQLA_OPEN, section, inputs.size() ? SQLA_INPUT_LIST : 0, 0, nullptr);
    return end(ca);
}

std::int32_t fetchCursor(sqlca& ca, std::uint16_t section, std::initializer_list<sqla_host_var> outputs) {
    begin(ca);
    setList(SQLA_OUTPUT_LIST, kOutputStatement, outputs);
    sqlacall(SQLA_FETCH, section, 0, SQLA_OUTPUT_LIST, nullptr);
    return end(ca);
}

}  // namespace catalogproc
