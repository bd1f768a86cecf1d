// A module source of static SQL (text in UTF-8), the precompiler's input,
// read with every length and count bounded before use; a source out of
// format is refused whole:
//
//   KVTSQM 1
//   MODULE <name>                     1 to 8 of A-Z 0-9 _
//   SECTION <n> CURSOR|STATEMENT|DYNAMIC
//   INPUT <type>:<length> ...         optional: the input host variables
//   OUTPUT <type>:<length> ...        optional: the output host variables
//   <the statement's text, one or more lines; none for DYNAMIC>
//   END
//
// Type codes are those of sqla.h (an odd code has an indicator), each with
// the lengths its form allows. From one source the precompiler makes the
// module's records and section table (a C++ header) and its bind file, so
// that the two cannot drift: the consistency token is a hash of the
// package name and every section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bindfile.h"

namespace kvt::precomp {

using app::staticsql::BindFile;
using app::staticsql::FormatError;
using app::staticsql::SectionKind;

inline constexpr size_t kMaxHostVariables = 255;
inline constexpr uint32_t kMaxHostLength = 16u << 20;

struct HostVariable {
    uint16_t type = 0;
    uint32_t length = 0;
    bool operator==(const HostVariable&) const = default;
};

struct ModuleSection {
    uint16_t number = 0;
    SectionKind kind = SectionKind::Cursor;
    std::vector<HostVariable> inputs, outputs;
    std::string text;  // lines joined by '\n'; empty for a dynamic section
    bool operator==(const ModuleSection&) const = default;
};

struct ModuleSource {
    std::string name;
    std::vector<ModuleSection> sections;
    bool operator==(const ModuleSource&) const = default;
};

std::variant<ModuleSource, FormatError> readModuleSource(std::string_view text);

// The consistency token: 8 characters of A-Z 0-9 from a 64-bit FNV-1a hash
// of the name and each section's number, kind and text.
std::string moduleToken(const ModuleSource& module);
// The module's bind file.
BindFile bindFileOf(const ModuleSource& module);
// The C++ header of the module: namespace kvtsql_<name> with kModuleRecord,
// kRuntimeRecord, kToken and kSections (sqla.h's sqla_section).
std::string moduleHeader(const ModuleSource& module, std::string_view sourceName);
// The text of a bind list naming the files, one a line.
std::string bindListOf(const std::vector<std::string>& files);

}  // namespace kvt::precomp
