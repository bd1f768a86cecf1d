#include "modulesource.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

#include "kvtrecord.h"
#include "sqla.h"

#define KVT_FIELD(field, record, offset, width, meaning) constexpr kvtRecordField PRECOMP_##field = {offset, width};
#include "sqlarecords.def"
#undef KVT_FIELD

namespace kvt::precomp {

namespace {

using app::staticsql::kMaxBindFileBytes;
using app::staticsql::kMaxSections;
using app::staticsql::kMaxSectionTextBytes;
using app::staticsql::TextLines;

constexpr const char* kRelease = "KVTPC1";

// "WORD rest": the rest after the word and one blank.
bool after(std::string_view line, std::string_view word, std::string_view& rest) {
    if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ') return false;
    rest = line.substr(word.size() + 1);
    return true;
}

template <typename T>
bool number(std::string_view digits, T& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

// The largest declared length of a type code's form; 0 for a code that is
// not one. INTEGER and SMALLINT have exactly their width.
uint32_t largest(uint16_t type) {
    switch (type & ~1u) {
        case SQLA_TYPE_CLOB: return kMaxHostLength;
        case SQLA_TYPE_VARCHAR: return 32767;
        case SQLA_TYPE_CHAR: return 254;
        case SQLA_TYPE_CSTRING: return 32768;
        case SQLA_TYPE_INTEGER: return 4;
        case SQLA_TYPE_SMALLINT: return 2;
        default: return 0;
    }
}

bool fits(const HostVariable& v) {
    const uint16_t form = v.type & ~1u;
    if (form == SQLA_TYPE_INTEGER || form == SQLA_TYPE_SMALLINT) return v.length == largest(v.type);
    return v.length >= 1 && v.length <= largest(v.type);
}

// "<type>:<length> ..." of an INPUT or OUTPUT line.
std::optional<std::vector<HostVariable>> variables(std::string_view rest) {
    std::vector<HostVariable> out;
    while (!rest.empty()) {
        const size_t blank = rest.find(' ');
        const std::string_view item = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        const size_t colon = item.find(':');
        HostVariable v;
        if (colon == std::string_view::npos || !number(item.substr(0, colon), v.type) ||
            !number(item.substr(colon + 1), v.length) || !fits(v) || out.size() == kMaxHostVariables)
            return std::nullopt;
        out.push_back(v);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool isName(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

struct Reader {
    TextLines lines;
    ModuleSource module;
    std::set<uint16_t> numbers;
    std::string_view line;

    FormatError error(std::string what) const { return {lines.number(), std::move(what)}; }

    std::optional<FormatError> header() {
        std::string_view rest;
        if (!lines.next(line) || line != "KVTSQM 1") return error("the first line is not KVTSQM 1");
        if (!lines.next(line) || !after(line, "MODULE", rest) || !isName(rest))
            return error("no MODULE line with a name of 1 to 8 of A-Z 0-9 _");
        module.name = rest;
        return std::nullopt;
    }

    // INPUT and OUTPUT lines, each at most once, before the text.
    std::optional<FormatError> lists(ModuleSection& s) {
        std::string_view rest;
        for (;;) {
            if (!lines.next(line)) return error("a section without its END line");
            const bool input = after(line, "INPUT", rest);
            if (!input && !after(line, "OUTPUT", rest)) break;
            std::vector<HostVariable>& list = input ? s.inputs : s.outputs;
            if (!list.empty()) return error("a host-variable list given twice");
            std::optional<std::vector<HostVariable>> got = variables(rest);
            if (!got) return error("a host variable that is not <type>:<length> of its form");
            list = std::move(*got);
        }
        return std::nullopt;
    }

    std::optional<FormatError> section(std::string_view rest) {
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) return error("a SECTION line without its kind");
        unsigned n = 0;
        if (!number(rest.substr(0, blank), n) || n > 32767) return error("a section number that is not one from 0 to 32767");
        const std::optional<SectionKind> kind = app::staticsql::sectionKindOf(rest.substr(blank + 1));
        if (!kind) return error("a section kind that is not one");
        if (!numbers.insert(static_cast<uint16_t>(n)).second) return error("a section number given twice");
        if (module.sections.size() == kMaxSections) return error("more sections than a module holds");
        ModuleSection s{static_cast<uint16_t>(n), *kind, {}, {}, {}};
        if (std::optional<FormatError> e = lists(s)) return e;
        // `line` holds the first line after the lists.
        while (line != "END") {
            if (s.kind == SectionKind::Dynamic) return error("a dynamic section with a text");
            if (s.text.size() + line.size() + 1 > kMaxSectionTextBytes) return error("a section text that is too long");
            if (!s.text.empty()) s.text += '\n';
            s.text += line;
            if (!lines.next(line)) return error("a section without its END line");
        }
        if (s.kind != SectionKind::Dynamic && s.text.find_first_not_of(" \t") == std::string::npos)
            return error("a section without a text");
        module.sections.push_back(std::move(s));
        return std::nullopt;
    }
};

std::string bytesOf(const uint8_t* bytes, size_t size) {
    std::string out;
    char item[8];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(item, sizeof item, "%s0x%02x", i ? ", " : "", bytes[i]);
        out += item;
    }
    return out;
}

void putText(uint8_t* record, size_t size, kvtRecordField f, std::string value) {
    value.resize(f.width, ' ');
    if (f.offset + f.width <= size) std::copy(value.begin(), value.end(), record + f.offset);
}

std::string variablesOf(const std::string& name, const std::vector<HostVariable>& list) {
    std::string out = "inline constexpr sqla_section_var " + name + "[] = {";
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ", {" : "{") + std::to_string(list[i].type) + ", " + std::to_string(list[i].length) + "}";
    return out + "};\n";
}

const char* kindMacro(SectionKind kind) {
    switch (kind) {
        case SectionKind::Cursor: return "SQLA_SECTION_CURSOR";
        case SectionKind::Statement: return "SQLA_SECTION_STATEMENT";
        default: return "SQLA_SECTION_DYNAMIC";
    }
}

}  // namespace

std::variant<ModuleSource, FormatError> readModuleSource(std::string_view text) {
    if (text.size() > kMaxBindFileBytes) return FormatError{0, "the source is larger than a module may be"};
    if (text.find('\0') != std::string_view::npos) return FormatError{0, "the source holds a NUL byte"};
    Reader r{TextLines(text), {}, {}, {}};
    if (std::optional<FormatError> e = r.header()) return *e;
    while (r.lines.next(r.line)) {
        std::string_view rest;
        if (r.line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!after(r.line, "SECTION", rest)) return r.error("a line that is not a SECTION line");
        if (std::optional<FormatError> e = r.section(rest)) return *e;
    }
    return std::move(r.module);
}

std::string moduleToken(const ModuleSource& module) {
    uint64_t hash = 14695981039346656037ull;
    auto add = [&](std::string_view bytes) {
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0) * 1099511628211ull;  // a separator: "AB","C" is not "A","BC"
    };
    add(module.name);
    for (const ModuleSection& s : module.sections) {
        add(std::to_string(s.number));
        add(app::staticsql::sectionKindName(s.kind));
        add(s.text);
    }
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string token;
    for (int i = 0; i < 8; ++i, hash /= 36) token += kDigits[hash % 36];
    return token;
}

BindFile bindFileOf(const ModuleSource& module) {
    BindFile file{module.name, moduleToken(module), {}};
    for (const ModuleSection& s : module.sections) file.sections.push_back({s.number, s.kind, s.text});
    return file;
}

std::string moduleHeader(const ModuleSource& module, std::string_view sourceName) {
    const std::string token = moduleToken(module);
    uint8_t record[SQLA_MODULE_RECORD_SIZE] = {};
    kvtPut16(record, sizeof record, PRECOMP_mod_length, SQLA_MODULE_RECORD_SIZE);
    putText(record, sizeof record, PRECOMP_mod_release, kRelease);
    putText(record, sizeof record, PRECOMP_mod_package, module.name);
    putText(record, sizeof record, PRECOMP_mod_token, token);
    putText(record, sizeof record, PRECOMP_mod_options, "");
    kvtPut16(record, sizeof record, PRECOMP_mod_collection_length, PRECOMP_mod_collection.width);
    putText(record, sizeof record, PRECOMP_mod_collection, "NULLID");
    uint8_t runtime[SQLA_RUNTIME_RECORD_SIZE] = {};
    putText(runtime, sizeof runtime, PRECOMP_rt_eyecatcher, "SQLARTIN");
    kvtPut16(runtime, sizeof runtime, PRECOMP_rt_wide_size, 2);
    putText(runtime, sizeof runtime, PRECOMP_rt_reserved, "");

    std::string out = "// Made by kvtprecomp from " + std::string(sourceName) +
                      ": the records and the section table of module " + module.name +
                      ", whose bind file carries the same token. Do not edit.\n#pragma once\n\n#include \"sqla.h\"\n\n"
                      "namespace kvtsql_" + module.name + " {\n\n";
    out += "inline constexpr char kPackage[] = \"" + module.name + "\";\n";
    out += "inline constexpr char kToken[] = \"" + token + "\";\n";
    out += "inline constexpr unsigned char kModuleRecord[SQLA_MODULE_RECORD_SIZE] = {" + bytesOf(record, sizeof record) + "};\n";
    out += "inline constexpr unsigned char kRuntimeRecord[SQLA_RUNTIME_RECORD_SIZE] = {" +
           bytesOf(runtime, sizeof runtime) + "};\n";
    std::string table;
    for (const ModuleSection& s : module.sections) {
        const std::string n = std::to_string(s.number);
        std::string in = "nullptr", outputs = "nullptr";
        if (!s.inputs.empty()) out += variablesOf("kInputs" + n, s.inputs), in = "kInputs" + n;
        if (!s.outputs.empty()) out += variablesOf("kOutputs" + n, s.outputs), outputs = "kOutputs" + n;
        table += "    {" + n + ", " + kindMacro(s.kind) + ", " + std::to_string(s.inputs.size()) + ", " + in + ", " +
                 std::to_string(s.outputs.size()) + ", " + outputs + "},\n";
    }
    out += "inline constexpr unsigned kSectionCount = " + std::to_string(module.sections.size()) + ";\n";
    // A table of at least one entry: a module without sections gets a zero one.
    out += "inline constexpr sqla_section kSections[] = {\n" + (table.empty() ? "    {0, 0, 0, nullptr, 0, nullptr},\n" : table) +
           "};\n\n}  // namespace kvtsql_" + module.name + "\n";
    return out;
}

std::string bindListOf(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) out += f + "\n";
    return out;
}

}  // namespace kvt::precomp
