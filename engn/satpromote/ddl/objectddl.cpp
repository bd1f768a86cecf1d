// generateObjectDdl: the family and version of the source from its version
// tag, the catalog qualifier from the family code alone, and the family's
// table generator, which writes the object's statements into the script.
#include <cstring>
#include <memory>

#include "ddltrace.h"
#include "objectddl.h"
#include "promotecall.h"

namespace satpromote {

int generateObjectDdl(ProcessedObjectList** processed, const char* server, const char* versionTag, const char* schema,
                      const char* table, int16_t kind, PromoteScript* script, StepCode& code, sqlca& ca) {
    PromoteTrace trace(ddl::kFnGenerateObjectDdl);
    trace.data2(1, schema ? schema : "", table ? table : "");
    if (!server || !*server) {
        code.set("NO_SR1");
        return trace.result(kBadInput);
    }
    const std::string_view tag = versionTag ? std::string_view(versionTag, strnlen(versionTag, kProductIdSize)) : "";
    const std::string family(tag.substr(0, 3));
    const ddl::FamilyChoice choice = ddl::chooseFamily(tag);
    if (!choice.generator) {
        code.set("PRDUNK");
        return trace.result(kUnsupportedLevel);
    }
    // The call's working state: the output text that every statement is
    // formatted into before it is written.
    auto output = std::make_unique<ddl::OutputText>();
    output->clear();
    const std::string tagText(tag);
    ddl::DdlRequest request{.script = script,
                       .server = server,
                       .tag = tagText.c_str(),
                       .qualifier = choice.qualifier,
                       .family = family.c_str(),
                       .schema = schema,
                       .table = table,
                       .kind = kind,
                       .processed = processed,
                       .code = &code,
                       .ca = &ca,
                       .output = output.get()};
    const int rc = choice.generator(request);
    if (rc == kWarning) code.set("IMP_TS");
    trace.data(2, code.view());
    return trace.result(rc);
}

namespace ddl {

// The first rule that matches the tag: HVQ0203 and HVQ0301 host V3, HVQ
// from version 04 host V4, SQL from 02 the product's own, WPJ midrange.
// The version digits compare as two bytes.
FamilyChoice chooseFamily(std::string_view tag) {
    const std::string_view family = tag.substr(0, 3), version = tag.size() >= 5 ? tag.substr(3, 2) : "";
    const std::string_view first7 = tag.substr(0, 7);
    const char* qualifier = family == "WPJ" ? "KOBRI" : family == "SQL" ? "SYSCAT" : "SYSJQZ";
    if (first7 == "HVQ0203" || first7 == "HVQ0301") return {generateHostTableDdlV3, qualifier};
    if (family == "HVQ" && version >= "04") return {generateHostTableDdlV4, qualifier};
    if (family == "SQL" && version >= "02") return {generateSyscatTableDdl, qualifier};
    if (family == "WPJ") return {generateMidrangeTableDdl, qualifier};
    return {nullptr, qualifier};
}

int writeFormatted(OutputText& output, PromoteScript& script, std::string_view before, std::string_view statement,
                   std::string_view after, size_t workingSize) {
    const size_t length = before.size() + statement.size() + after.size();
    if (statement.size() >= workingSize || length >= sizeof output.text) return kScriptFull;
    char* at = output.text;
    for (std::string_view part : {before, statement, after}) {
        memcpy(at, part.data(), part.size());
        at += part.size();
    }
    *at = '\0';
    return writeScriptLine(output.text, script);
}

}  // namespace ddl

}  // namespace satpromote
