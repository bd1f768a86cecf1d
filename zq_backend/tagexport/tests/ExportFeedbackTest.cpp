// The export's feedback file: the lines of a success and of a failure, the
// control file named when the failure came before the tag file's name, the
// tag file named when it cannot be created, and a feedback file that cannot
// be written changing nothing of the run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DIRBase.h"
#include "exportcodes.h"
#include "exportruntesting.h"
#include "tagcodes.h"

namespace {

using namespace exportruntest;

class ExportFeedback : public ExportRunTest {
protected:
    ZQRC exportTo(const std::string& control, const std::string& feedbackFile) {
        const ExportRequest request{.controlFile = control,
                                    .database = "CTLDB",
                                    .feedbackFile = feedbackFile,
                                    .options = {},
                                    .prefixes = {}};
        return export_tagfile(request, recordingExporters());
    }
};

TEST_F(ExportFeedback, ASuccessNamesTheTagFileWithCode0) {
    ASSERT_EQ(exportLines({"<IR>"}, recordingExporters()), 0);
    const std::string tag = folder.file("names.tag");
    EXPECT_EQ(feedback(), ":FILE." + tag + "\n:LOG." + tag + "\n:RC.0/0\n");
    struct stat st {};
    ASSERT_EQ(stat(folder.file("fb.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ExportFeedback, AMissingControlFileLeavesNoTagFileAndIsNamed) {
    const std::string control = folder.file("missing.lst");
    const ZQRC rc = exportTo(control, folder.file("fb.txt"));
    EXPECT_EQ(rc.GetCode(), tagx::kControlFileOpen);
    EXPECT_FALSE(folder.exists("missing.tag"));
    EXPECT_EQ(feedback(), ":FILE." + control + "\n:LOG." + control + "\n:RC.13101/0\n:MESSAGE." + messageOf(rc) + "\n");
}

TEST_F(ExportFeedback, ATagFileThatCannotBeCreatedIsNamed) {
    folder.folder("names.tag");  // a folder in the tag file's place
    const ZQRC rc = exportLines({"<IR>"}, recordingExporters());
    EXPECT_EQ(rc.GetCode(), tagcode::kTagFileOpen);
    const std::string tag = folder.file("names.tag");
    EXPECT_EQ(feedback(), ":FILE." + tag + "\n:LOG." + tag + "\n:RC.13001/0\n:MESSAGE." + messageOf(rc) + "\n");
}

TEST_F(ExportFeedback, AFeedbackFileInAMissingFolderChangesNothingOfTheRun) {
    const std::string feedbackFile = folder.file("no-such-folder/fb.txt");
    EXPECT_EQ(exportTo(controlFile({"<IR>"}), feedbackFile), 0);
    EXPECT_EQ(ctrlInfoFlags(tagLines()), "NYYYN");
    const ZQRC failed = exportTo(controlFile({"<IR>", "NOSUCH"}), feedbackFile);
    EXPECT_TRUE(DIRBase::isNotFound(failed));
    EXPECT_FALSE(folder.exists("no-such-folder"));
}

}  // namespace
