/*
 * Reads one text as a module source and judges the outcome. A refusal must name a line that the
 * text has. An accepted module goes through moduleFailure, which checks its name, sections and
 * host variables first, then derives the token, the bind file and the header from it and checks
 * that they agree. The first broken rule ends the check and its text is the result.
 */
#include "sqlmodulecheck.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include "modulesource.h"
#include "sqla.h"

namespace {

using namespace kvt::precomp;

// The lowest bit of the type is masked off, so a type and its odd neighbour share one length rule.
bool known(const HostVariable& v) {
    switch (v.type & ~1u) {
        case SQLA_TYPE_INTEGER: return v.length == 4;
        case SQLA_TYPE_SMALLINT: return v.length == 2;
        case SQLA_TYPE_CHAR: return v.length >= 1 && v.length <= 254;
        case SQLA_TYPE_VARCHAR: return v.length >= 1 && v.length <= 32767;
        case SQLA_TYPE_CSTRING: return v.length >= 1 && v.length <= 32768;
        case SQLA_TYPE_CLOB: return v.length >= 1 && v.length <= kMaxHostLength;
        default: return false;
    }
}

std::string moduleFailure(const ModuleSource& m) {
    if (m.name.empty() || m.name.size() > 8 || m.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
        return "a module name out of its bounds";
    std::set<uint16_t> numbers;
    for (const ModuleSection& s : m.sections) {
        // insert reports false in `second` when the number is already in the set, which is how a
        // repeat is found.
        if (s.number > 32767 || !numbers.insert(s.number).second) return "a section number out of bounds or twice";
        if ((s.kind == SectionKind::Dynamic) != s.text.empty()) return "a dynamic section with a text, or a static one without";
        for (const auto* list : {&s.inputs, &s.outputs}) {
            if (list->size() > kMaxHostVariables) return "more host variables than a list holds";
            if (!std::all_of(list->begin(), list->end(), known)) return "a host variable of an unknown type or length";
        }
    }
    const std::string token = moduleToken(m);
    if (token.size() != 8 || token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::string::npos)
        return "a token that is not 8 of A-Z 0-9";
    const BindFile file = bindFileOf(m);
    const auto back = kvt::app::staticsql::readBindFile(kvt::app::staticsql::writeBindFile(file));
    const BindFile* read = std::get_if<BindFile>(&back);
    // `read` is null when the reader gave something other than a bind file, so it is tested before
    // it is used.
    if (!read || !(*read == file) || read->token != token || read->sections.size() != m.sections.size())
        return "the bind file reads back as another";
    if (moduleHeader(m, "fuzz.sqm").find("\"" + token + "\"") == std::string::npos) return "a header without the token";
    return "";
}

}  // namespace

SqlModuleCheck checkSqlModuleInput(const std::uint8_t* data, std::size_t size) {
    SqlModuleCheck result;
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    const std::string_view text(copy.get(), size);
    auto module = readModuleSource(text);
    if (const FormatError* e = std::get_if<FormatError>(&module)) {
        if (e->line > static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1)
            result.failure = "a refusal names a line past the text";
        return result;
    }
    result.accepted = true;
    result.failure = moduleFailure(std::get<ModuleSource>(module));
    return result;
}
