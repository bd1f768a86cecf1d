// Test support for the export run: a control database with the metadata
// schema, a scratch folder for the control file, the tag file and the
// feedback file, definitions stored by name, and runs of export_tagfile with
// the program's exporters or with a table of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "ZQRC.h"
#include "exportrun.h"

namespace exportruntest {

using Lines = std::vector<std::string>;

// The prefixes of the three failure lines in these tests.
inline constexpr const char* kMethodLine = "M: ";
inline constexpr const char* kMessageLine = "T: ";
inline constexpr const char* kCodeLine = "C: ";

// The lines of text, each ended by a line feed.
std::string joined(const Lines& lines);
// A tag file's lines without their line ends.
Lines splitLines(const std::string& text);
// The five CTRLINFO flags in their order, "NYYYN" for the defaults; empty
// when the text holds no CTRLINFO object.
std::string ctrlInfoFlags(const Lines& tagLines);

// Exporters of the test's own: each writes one comment line naming what it
// was given (":COMMENT. source S1", ":COMMENT. process P1 NYYYN", ...,
// ":COMMENT. cascades NYYYN", ":COMMENT. foreign keys").
const ExportTable& recordingExporters();
// The message text of rc from the catalogue.
std::string messageOf(ZQRC rc);

class ExportRunTest : public testing::Test {
protected:
    ExportRunTest();
    ~ExportRunTest() override;

    // Writes the control file (folders included) in the scratch folder.
    std::string controlFile(const Lines& lines, const std::string& name = "names.lst");
    // export_tagfile on a control file of these lines, the feedback going
    // to "fb.txt".
    ZQRC exportLines(const Lines& lines, const ExportTable& table = exportTable(), const ExportOptions& options = {});
    // The tag file's lines, all of them, and those between the CTRLINFO
    // object and the footer.
    Lines tagLines(const std::string& name = "names.tag") const;
    Lines sectionLines(const std::string& name = "names.tag") const;
    std::string feedback() const { return folder.read("fb.txt"); }
    // The failure lines of rc as the run writes them with the test's prefixes.
    Lines failureLines(const ZQRC& rc, const std::string& message) const;

    // Definitions stored in the control database, committed.
    void source(const char* name);
    void process(const char* name);
    void starSchema(const char* name);
    void programGroup(const char* name);
    // Drops a table of the control database ("inforesource", ...), committed.
    void dropTable(const char* name);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    zqtest::ScratchFolder folder{"tagexport"};
};

}  // namespace exportruntest
