/*
 * Drives export_tagfile from control lines given by a test and takes the resulting tag file apart.
 * Definitions are stored and committed one at a time by name, exportLines() writes the control
 * file and runs the export, and tagLines() or sectionLines() reads what came out. The recording
 * exporters write one comment line per call in place of real definitions, so a test can see which
 * exporter ran, in what order and with which options. The export list is emptied before and after
 * each test.
 */
#include "exportruntesting.h"

#include <filesystem>

#include "InformationResource.h"
#include "Process.h"
#include "StarSchema.h"
#include "Tag_ExpList.h"
#include "UDPGrouping.h"
#include "ZQResolveMessage.h"

namespace exportruntest {

namespace {

constexpr std::size_t kHeaderLines = 8, kCtrlInfoLines = 14, kFooterLines = 4;

// create receives the definition already named and returns the code of its last step; anything but
// 0 fails the test before the commit.
template <class Definition, class Create>
void store(qmdtest::QmdDatabase& db, const char* name, Create create) {
    Definition definition;
    ASSERT_EQ(definition.setName(name), 0) << name;
    ASSERT_EQ(create(definition), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

// The letters stand in the same order as those of ctrlInfoFlags(), so the two strings can be
// compared directly. With only schedules and cascades on the result is "YNNYN".
std::string flagsOf(const ExportOptions& o) {
    std::string flags;
    for (bool on : {o.schedules, o.sources, o.bvs, o.cascades, o.cascrel}) flags += on ? 'Y' : 'N';
    return flags;
}

ZQRC record(Tag_File& file, const std::string& text) {
    file.write_line(ZQSTRING(":COMMENT. " + text));
    return ZQRC();
}

std::string nameOf(const DIRBase& definition) { return definition.getName().toAscii(); }

constexpr ExportTable kRecording{
    .source = [](Tag_File& f, InformationResource& ir) { return record(f, "source " + nameOf(ir)); },
    .process = [](Tag_File& f, Process& p,
                  const ExportOptions& o) { return record(f, "process " + nameOf(p) + " " + flagsOf(o)); },
    .starSchema = [](Tag_File& f, StarSchema& s) { return record(f, "star schema " + nameOf(s)); },
    .programGroup = [](Tag_File& f, UDPGrouping& g) { return record(f, "program group " + nameOf(g)); },
    .cascades = [](Tag_File& f, const ExportOptions& o) { return record(f, "cascades " + flagsOf(o)); },
    .foreignKeys = [](Tag_File& f) { return record(f, "foreign keys"); },
};

}  // namespace

const ExportTable& recordingExporters() { return kRecording; }

std::string messageOf(ZQRC rc) {
    ZQResolveMessage codes("kvttkl.mo");
    ZQSTRING secondary, text;
    (void)codes.ResolveMsgs(rc, secondary, text, ZQSTRING(), 0);
    return text.toAscii();
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Only a carriage return with a line feed ends a line. Text after the last such pair is not
// returned: "a\r\nb\r\nc" gives "a" and "b".
Lines splitLines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The outer loop runs over the names, so the flags come out in this fixed order wherever the lines
// stand in the file. The letter taken is the one right after the parenthesis: "    SCHEXP(Y)" adds
// "Y".
std::string ctrlInfoFlags(const Lines& tagLines) {
    std::string flags;
    for (const char* name : {"    SCHEXP(", "    SOUREXP(", "    CHILDEXP(", "    CASCADXP(", "    SCUTSXP("})
        for (const std::string& line : tagLines)
            if (line.starts_with(name)) flags += line.substr(std::string(name).size(), 1);
    return flags;
}

// The members are built before this body runs and destroyed after the destructor's body, so the
// list is emptied both times while the database still exists.
ExportRunTest::ExportRunTest() { Tag_ExpList::resetForTests(); }

ExportRunTest::~ExportRunTest() { Tag_ExpList::resetForTests(); }

std::string ExportRunTest::controlFile(const Lines& lines, const std::string& name) {
    // A name such as "sub/names.lst" needs its folder first; for a plain name this is the scratch
    // folder itself and nothing changes.
    std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    return folder.write(name, joined(lines));
}

ZQRC ExportRunTest::exportLines(const Lines& lines, const ExportTable& table, const ExportOptions& options) {
    const ExportRequest request{.controlFile = controlFile(lines),
                                .database = "CTLDB",
                                .feedbackFile = folder.file("fb.txt"),
                                .options = options,
                                .prefixes = {.method = kMethodLine, .message = kMessageLine, .code = kCodeLine}};
    return export_tagfile(request, table);
}

Lines ExportRunTest::tagLines(const std::string& name) const { return splitLines(folder.read(name)); }

Lines ExportRunTest::sectionLines(const std::string& name) const {
    const Lines all = tagLines(name);
    // A file too short to hold all the fixed parts, such as one from a run that stopped early,
    // gives no lines. Without this check the two iterators below could cross.
    if (all.size() < kHeaderLines + kCtrlInfoLines + kFooterLines) return {};
    return Lines(all.begin() + kHeaderLines + kCtrlInfoLines, all.end() - kFooterLines);
}

Lines ExportRunTest::failureLines(const ZQRC& rc, const std::string& message) const {
    // The third line joins both codes with a slash: code 7 with secondary code 2 reads "C: 7/2".
    return {kMethodLine + std::string(rc.GetMethodName().toAscii()), kMessageLine + message,
            kCodeLine + std::to_string(rc.GetCode()) + "/" + std::to_string(rc.GetSecondaryCode())};
}

void ExportRunTest::source(const char* name) {
    // Source "S1" gets the database name "DBS1". The first step that fails ends the chain, and its
    // code goes back to store(), which reports it under the source's name.
    store<InformationResource>(db, name, [&](InformationResource& ir) {
        ZQRC rc = ir.setDbType(IR_DBTYPE_KVT_FAMILY);
        if (rc == 0) rc = ir.setDbName(ZQSTRING("DB") + name);
        return rc == 0 ? ir.create(1) : rc;
    });
}

void ExportRunTest::process(const char* name) {
    store<Process>(db, name, [](Process& p) { return p.create(1); });
}

void ExportRunTest::starSchema(const char* name) {
    store<StarSchema>(db, name, [](StarSchema& s) { return s.create(true); });
}

void ExportRunTest::programGroup(const char* name) {
    store<UDPGrouping>(db, name, [](UDPGrouping& g) { return g.create(true); });
}

void ExportRunTest::dropTable(const char* name) {
    ASSERT_EQ(db.exec("DROP TABLE " + db.table(name)), 0) << name;
    ASSERT_EQ(db.connection().commit(), 0);
}

}  // namespace exportruntest
