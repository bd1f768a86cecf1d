// The statement runner of the catalog creation procedure: one statement of
// its package SQLE2E08 (bind file CATPROC.BND) through the static-SQL
// runtime, its outcome in the sqlca given.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sqla.h"
#include "sqlca.h"

namespace catalogproc {

// The statements of section 0 and the dynamic section.
inline constexpr std::uint16_t kConnectSection = 0;
inline constexpr std::uint16_t kDynamicSection = 1;

// The SQLCODE of the statement. `length` 0 lets the runtime measure the text.
std::int32_t executeImmediate(sqlca& ca, const char* text, std::uint16_t length = 0);
std::int32_t runCall(sqlca& ca, std::uint16_t kind, std::uint16_t section = kConnectSection);
std::int32_t openCursor(sqlca& ca, std::uint16_t section, std::initializer_list<sqla_host_var> inputs = {});
std::int32_t fetchCursor(sqlca& ca, std::uint16_t section, std::initializer_list<sqla_host_var> outputs);
inline std::int32_t closeCursor(sqlca& ca, std::uint16_t section) { return runCall(ca, SQLA_CLOSE, section); }

// A NUL-terminated host variable (type 460), a nullable one (461) and a
// fixed-length character field (452).
inline sqla_host_var cstring(char* data, std::uint16_t length) { return {data, nullptr, SQLA_TYPE_CSTRING, length}; }
inline sqla_host_var nullableCstring(char* data, std::int16_t* indicator, std::uint16_t length) {
    return {data, indicator, SQLA_TYPE_CSTRING + 1, length};
}
inline sqla_host_var fixedChar(char* data, std::uint16_t length) { return {data, nullptr, SQLA_TYPE_CHAR, length}; }

}  // namespace catalogproc
