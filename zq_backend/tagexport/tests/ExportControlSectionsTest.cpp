// The export control file: its sections in a run, each name handed to its
// section's exporter in file order; headers known only as exact lines; the
// step section's warnings; the reader's line ends; and the tag file's name
// derived from the control file's.
#include <gtest/gtest.h>

#include <filesystem>

#include "controlfile.h"
#include "exportruntesting.h"

namespace {

using namespace exportruntest;

class ExportControlSections : public ExportRunTest {};

TEST_F(ExportControlSections, EachNameGoesToItsSectionsExporterInFileOrder) {
    source("S1");
    source("S2");
    process("P1");
    starSchema("Star");
    programGroup("Loaders");
    // In order these values read YNYNY, the text the process exporter and the cascades must show.
    // The defaults read NYYYN, so lost options would change every letter but the third.
    const ExportOptions options{.schedules = true, .sources = false, .bvs = true, .cascades = false, .cascrel = true};
    // S0 stands before any header, so it reaches no exporter and raises no error. The empty line
    // does not end the section. A second IR header is allowed, and S1 is then exported again.
    ASSERT_EQ(exportLines({"S0 before any header", "<IR>", "S1", "", "S2", "<PROC>", "P1", "<SCHEMA>", "Star", "<UDP>",
                           "Loaders", "<IR>", "S1"},
                          recordingExporters(), options),
              0);
    // Cascades and foreign keys come once, after the last section, though IR was opened twice.
    EXPECT_EQ(sectionLines(), (Lines{
                                  ":COMMENT. Start IR export",
                                  ":COMMENT. Exporting Database S1",
                                  ":COMMENT. source S1",
                                  ":COMMENT. Exporting Database S2",
                                  ":COMMENT. source S2",
                                  ":COMMENT. Start Process export",
                                  ":COMMENT. Exporting Process P1",
                                  ":COMMENT. process P1 YNYNY",
                                  ":COMMENT. Start Star Schema export",
                                  ":COMMENT. Exporting StarSchema Star",
                                  ":COMMENT. star schema Star",
                                  ":COMMENT. Start UDP export",
                                  ":COMMENT. Exporting UDP group Loaders",
                                  ":COMMENT. program group Loaders",
                                  ":COMMENT. Start IR export",
                                  ":COMMENT. Exporting Database S1",
                                  ":COMMENT. source S1",
                                  ":COMMENT. cascades YNYNY",
                                  ":COMMENT. Exporting Foreign Keys",
                                  ":COMMENT. foreign keys",
                              }));
    EXPECT_EQ(ctrlInfoFlags(tagLines()), "YNYNY");
    const Lines all = tagLines();
    // Sizes are unsigned: with fewer than three lines, size() - 3 would wrap round and index far
    // outside the vector.
    ASSERT_GT(all.size(), 4u);
    EXPECT_EQ(all[0], ":DISKCNTL.SEQUENCE( 1,-)");
    EXPECT_EQ(all[all.size() - 3], ":COMMENT. End of Tag file: " + folder.file("names.tag"));
}

TEST_F(ExportControlSections, StepNamesAreWarnedAboutAndNotWritten) {
    testing::internal::CaptureStdout();
    // The result is checked only after the captured text is fetched; an ASSERT failing earlier
    // would leave standard output captured.
    const ZQRC rc = exportLines({"<BV>", "Step A", "", "Step B"}, recordingExporters());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(out,
              "*** Warning: ignoring business view: Step A\n"
              "*** Warning: ignoring business view: Step B\n");
    // Step names write nothing here, yet the cascades and the foreign-key pass still run.
    EXPECT_EQ(sectionLines(),
              (Lines{":COMMENT. cascades NYYYN", ":COMMENT. Exporting Foreign Keys", ":COMMENT. foreign keys"}));
}

TEST_F(ExportControlSections, AHeaderIsOnlyTheExactLine) {
    source("S1");
    for (const char* notHeader : {"<ir>", "<IR> ", " <PROC>", "<Schema>"}) {
        SCOPED_TRACE(notHeader);
        // The true header before it opens a section, so the near miss is taken as a source name.
        // With no section open it would be dropped like S0 in the first test.
        const ZQRC rc = exportLines({"<IR>", notHeader}, recordingExporters());
        EXPECT_NE(rc, 0) << "a name no source has";
        const Lines lines = sectionLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], ":COMMENT. Exporting Database " + std::string(notHeader));
    }
}

TEST(ExportControlSectionsReader, LinesEndAtLineFeedsAndAreTakenWhole) {
    zqtest::ScratchFolder folder("controlfile");
    // A carriage return is dropped only directly before a line feed: S1\r\n gives S1, but a\rb and
    // a final a\r keep theirs. An empty text gives no line, while \r\n alone gives one empty line.
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"crlf", "<IR>\r\nS1\r\n", {"<IR>", "S1"}},
        {"lone cr", "a\rb\n", {"a\rb"}},
        {"blanks and empty lines", "  S 1  \n\n\t\n", {"  S 1  ", "", "\t"}},
        {"no last line feed", "a\nb", {"a", "b"}},
        {"cr at the very end", "a\r", {"a\r"}},
        {"empty", "", {}},
        {"one empty line", "\r\n", {""}},
        {"a long line", std::string(10000, 'x') + "\ny\n", {std::string(10000, 'x'), "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlFile file;
        ASSERT_TRUE(file.open(folder.write("c.lst", c.text)));
        Lines lines;
        std::string line;
        // Declared outside the loop because End and Error both stop it, and only the last value
        // tells them apart.
        ControlFile::Read read;
        while ((read = file.next(line)) == ControlFile::Read::Line) lines.push_back(line);
        EXPECT_EQ(read, ControlFile::Read::End);
        EXPECT_EQ(lines, c.lines);
    }
    ControlFile folderAsFile;
    // A folder opens without complaint; the failure shows only at the first read, as Error and not
    // as End.
    ASSERT_TRUE(folderAsFile.open(folder.folder("sub")));
    std::string line;
    EXPECT_EQ(folderAsFile.next(line), ControlFile::Read::Error);
    ControlFile missing;
    EXPECT_FALSE(missing.open(folder.file("none.lst")));
}

TEST_F(ExportControlSections, TheTagFileIsNamedAfterTheControlFileInItsFolder) {
    // Only the last dot of the last path part counts: names.a.b loses .b, while the dots in
    // ./names and d.x/names belong to folders, so .tag is simply added.
    const struct {
        const char* control;
        const char* tag;
    } cases[] = {
        {"names.lst", "names.tag"},   {"names", "names.tag"},         {"names.a.b", "names.a.tag"},
        {"./names", "./names.tag"},   {"d.x/names", "d.x/names.tag"}, {"names.", "names.tag"},
        {"d.x/.lst", "d.x/.tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(tagFileName(c.control), c.tag);
        const ExportRequest request{.controlFile = controlFile({"<IR>"}, c.control),
                                    .database = "CTLDB",
                                    .feedbackFile = "",
                                    .options = {},
                                    .prefixes = {}};
        ASSERT_EQ(export_tagfile(request), 0);
        EXPECT_EQ(ctrlInfoFlags(tagLines(c.tag)), "NYYYN");
        // Several cases give names.tag; a file left behind would let a later case pass without
        // writing its own.
        std::filesystem::remove(folder.file(c.tag));
    }
    // Cutting d.x/names at the folder's dot would give d.tag; cutting ./names there would give
    // .tag.
    EXPECT_FALSE(folder.exists("d.tag")) << "nothing outside the control file's folder";
    EXPECT_FALSE(folder.exists(".tag"));
}

}  // namespace
