#include "exportrun.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <type_traits>

#include "InformationResource.h"
#include "Process.h"
#include "StarSchema.h"
#include "TagFeedback.h"
#include "UDPGrouping.h"
#include "ZQResolveMessage.h"
#include "controlfile.h"
#include "exportcodes.h"
#include "qmdtrace.h"
#include "tagcodes.h"
#include "tagescapes.h"
#include "tagframes.h"
#include "tagprogram.h"

namespace {

constexpr int kCtrlInfo = 153;
constexpr const char* kMethod = "export_tagfile";

ZQSTRING flag(bool on) { return on ? ZQSTRING("Y") : ZQSTRING("N"); }

// Throws what a lookup or an exporter returned other than 0.
void check(const ZQRC& rc) {
    if (rc != 0) throw rc;
}

class ExportRun {
public:
    ExportRun(const ExportRequest& request, const ExportTable& exporters)
        : request_(request), exporters_(exporters), fileName_(request.controlFile) {}

    ZQRC run();

private:
    void exportAll();
    void take(const std::string& line);
    void exportName(const std::string& name);
    template <class Definition, class... Extra>
    void exportDefinition(const char* comment, const char* kind, const std::string& name,
                          ZQRC (*exporter)(Tag_File&, Definition&, Extra...), std::type_identity_t<Extra>... extra);
    ZQRC failed(const ZQRC& raised);
    void endTagFile(const ZQSTRING (&lines)[3]);
    ZQSTRING message(ZQRC rc);
    void feedback(const ZQRC& rc, const std::optional<ZQSTRING>& text) const;

    const ExportRequest& request_;
    const ExportTable& exporters_;
    ZQResolveMessage codes_{"kvttkl.mo"};
    ControlFile control_;
    Tag_File file_;
    std::string fileName_;  // the control file's name, then the tag file's
    bool tagOpen_ = false;
    ExportSection section_ = ExportSection::None;
};

ZQRC ExportRun::run() {
    QmdTrace trace("export_tagfile");
    try {
        exportAll();
        feedback(ZQRC(), std::nullopt);
        return ZQRC();
    } catch (const ZQRC& raised) {
        return failed(raised);
    }
}

void ExportRun::exportAll() {
    if (!control_.open(request_.controlFile)) throw tagFailure(tagx::kControlFileOpen, tagx::kRunModule, kMethod);
    fileName_ = tagFileName(request_.controlFile);
    check(file_.init(fileName_));
    tagOpen_ = true;
    // The header comes first, so that even the tag file of an empty control
    // file begins as a tag file does.
    export_header(file_, request_.database);
    std::string line;
    ControlFile::Read read = control_.next(line);
    if (read != ControlFile::Read::Line)
        throw tagFailure(read == ControlFile::Read::End ? tagx::kControlFileEmpty : tagx::kControlFileRead,
                         tagx::kRunModule, kMethod);
    export_CtrlInfo(file_, request_.options);
    for (; read == ControlFile::Read::Line; read = control_.next(line)) take(line);
    // A read that fails after the first line ends the export too: what
    // follows in the file would be missing from the tag file.
    if (read == ControlFile::Read::Error) throw tagFailure(tagx::kControlFileRead, tagx::kRunModule, kMethod);
    if (exporters_.cascades != nullptr) check(exporters_.cascades(file_, request_.options));
    file_.write_line(":COMMENT. Exporting Foreign Keys");
    if (exporters_.foreignKeys != nullptr) check(exporters_.foreignKeys(file_));
    export_footer(file_);
    tagOpen_ = false;
    check(file_.clean_up());
}

// A header switches the section; any other line but an empty one is a name.
void ExportRun::take(const std::string& line) {
    if (line.empty()) return;
    if (const SectionHeader* header = sectionHeader(line)) {
        section_ = header->section;
        if (header->startComment != nullptr) file_.write_line(header->startComment);
        return;
    }
    exportName(line);
}

void ExportRun::exportName(const std::string& name) {
    switch (section_) {
        case ExportSection::None: return;
        case ExportSection::Sources:
            return exportDefinition(":COMMENT. Exporting Database ", "source", name, exporters_.source);
        case ExportSection::Processes:
            return exportDefinition(":COMMENT. Exporting Process ", "process", name, exporters_.process,
                                    request_.options);
        case ExportSection::Steps:
            // On the console, also when the trace has standard output.
            std::fprintf(tagConsole(), "*** Warning: ignoring business view: %s\n", name.c_str());
            std::fflush(tagConsole());
            return;
        case ExportSection::StarSchemas:
            return exportDefinition(":COMMENT. Exporting StarSchema ", "star schema", name, exporters_.starSchema);
        case ExportSection::ProgramGroups:
            return exportDefinition(":COMMENT. Exporting UDP group ", "program group", name, exporters_.programGroup);
    }
}

// The comment line, the definition loaded by its name (bound, never pasted
// into SQL), then its exporter.
template <class Definition, class... Extra>
void ExportRun::exportDefinition(const char* comment, const char* kind, const std::string& name,
                                 ZQRC (*exporter)(Tag_File&, Definition&, Extra...),
                                 std::type_identity_t<Extra>... extra) {
    file_.write_line(ZQSTRING(comment) + ZQSTRING(name));
    Definition definition;
    check(definition.retrieve(ZQSTRING(name)));
    if (exporter == nullptr) throw tagFailure(tagx::kNoExporter, tagx::kRunModule, kMethod, {kind, name});
    check(exporter(file_, definition, extra...));
}

ZQRC ExportRun::failed(const ZQRC& raised) {
    const ZQSTRING text = message(raised);
    const FailurePrefixes& prefixes = request_.prefixes;
    const ZQSTRING lines[3] = {
        prefixes.method + raised.GetMethodName(),
        prefixes.message + text,
        prefixes.code + ZQSTRING::number(raised.GetCode()) + "/" + ZQSTRING::number(raised.GetSecondaryCode()),
    };
    for (const ZQSTRING& line : lines) std::cout << line.toAscii() << '\n';
    std::cout.flush();
    if (tagOpen_) endTagFile(lines);
    feedback(raised, text);
    return raised;
}

// The failure lines and the footer, each on one line of its own; a tag file
// that takes no more lines keeps those it has.
void ExportRun::endTagFile(const ZQSTRING (&lines)[3]) {
    tagOpen_ = false;
    try {
        for (ZQSTRING line : lines) file_.write_line(tag_escape_newlines(line));
        export_footer(file_);
    } catch (const ZQRC&) {
    }
    (void)file_.clean_up();  // the failure reported is the one that ended the run
}

ZQSTRING ExportRun::message(ZQRC rc) {
    ZQSTRING secondary, text;
    (void)codes_.ResolveMsgs(rc, secondary, text, ZQSTRING(), 0);
    return text;
}

void ExportRun::feedback(const ZQRC& rc, const std::optional<ZQSTRING>& text) const {
    if (request_.feedbackFile.empty()) return;
    const TagFeedback record{.tagFile = fileName_,
                             .logFile = fileName_,
                             .code = rc.GetCode(),
                             .secondary = rc.GetSecondaryCode(),
                             .message = text,
                             .chkpid = {}};
    (void)writeFeedback(request_.feedbackFile, record);  // a feedback file that cannot be written is left out
}

}  // namespace

ZQRC export_tagfile(const ExportRequest& request, const ExportTable& exporters) {
    ExportRun run(request, exporters);
    return run.run();
}

void export_CtrlInfo(Tag_File& file, const ExportOptions& options) {
    export_objHeader(file, kCtrlInfo);
    file.write_parm(u"SCHEXP", flag(options.schedules));
    file.write_parm(u"SOUREXP", flag(options.sources));
    file.write_parm(u"CHILDEXP", flag(options.bvs));
    file.write_parm(u"CASCADXP", flag(options.cascades));
    file.write_parm(u"SCUTSXP", flag(options.cascrel));
    export_objFooter(file, kCtrlInfo);
}
