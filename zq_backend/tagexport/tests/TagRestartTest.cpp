// An import that stops halfway and is started again, as a user meets it:
// the export of a control database with two tables joined by a foreign
// key, a process with modeler positions and a star schema, imported by
// tagimport processes into fresh control databases: cut after each of its
// checkpoints and restarted from the checkpoint its feedback names, and
// killed with SIGKILL mid-run and restarted. Each ends with the rows of the
// uninterrupted import.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Process.h"
#include "boundedwait.h"
#include "importlog.h"
#include "tagprogramtesting.h"

namespace {

using namespace tagprogramtest;

// The definitions of the import's fixture, as a control file names them.
const Lines kAllTypes = {"<IR>",  "SRC",         "WH",     "<PROC>",     "Load sales", "Report sales",
                         "<SCHEMA>", "Sales star", "<UDP>", "Rollups"};

class TagRestartAnyCheckpoint : public TagProgramTest {
protected:
    // The export of the fixture, its side files beside it as "full.N".
    void SetUp() override {
        TagProgramTest::SetUp();
        if (HasFatalFailure()) return;
        importAllTypes();
        if (HasFatalFailure()) return;
        const zqtest::ProgramEnd end = runExport(kAllTypes);
        ASSERT_EQ(end.status, 0) << end.out << end.err;
        exported_ = folder.read("names.tag");
        for (int n = 1; std::filesystem::exists(folder.path() / ("names." + std::to_string(n))); ++n)
            sides_.push_back(folder.read("names." + std::to_string(n)));
        ASSERT_GE(sides_.size(), 1u);
    }

    // The tag file "name.tag" with the export's side files beside it.
    std::string writeTagFile(const std::string& name, const std::string& text) {
        for (std::size_t n = 0; n < sides_.size(); ++n) folder.write(name + "." + std::to_string(n + 1), sides_[n]);
        return folder.write(name + ".tag", text);
    }

    // The rows of the export imported whole into a fresh database.
    std::string uninterrupted() {
        freshDatabase();
        const zqtest::ProgramEnd end = runImport(writeTagFile("whole", exported_));
        EXPECT_EQ(end.status, 0) << end.out << end.err << folder.read("whole.log");
        return rows();
    }

    // The export's checkpoint numbers, with the position after each line.
    std::vector<std::pair<long long, std::size_t>> checkpoints() const {
        std::vector<std::pair<long long, std::size_t>> found;
        static const std::regex line(R"(:COMMIT\.CHKPID\((\d+)\)\r?\n)");
        for (auto it = std::sregex_iterator(exported_.begin(), exported_.end(), line); it != std::sregex_iterator();
             ++it)
            found.emplace_back(std::stoll((*it)[1]), static_cast<std::size_t>(it->position() + it->length()));
        return found;
    }

    std::string exported_;
    std::vector<std::string> sides_;
};

// The file cut after each checkpoint is imported (committed to the
// checkpoint, then 13244 naming it); the whole file restarted from there
// completes it.
TEST_F(TagRestartAnyCheckpoint, AFileCutAfterEachCheckpointCompletesOnRestart) {
    const std::string expected = uninterrupted();
    ASSERT_FALSE(HasFailure());
    const auto marks = checkpoints();
    ASSERT_GE(marks.size(), 10u);
    for (const auto& [number, end] : marks) {
        SCOPED_TRACE("cut after checkpoint " + std::to_string(number));
        freshDatabase();
        const zqtest::ProgramEnd cut = runImport(writeTagFile("cut", exported_.substr(0, end)));
        EXPECT_EQ(cut.status, 2) << cut.out << cut.err;
        EXPECT_NE(cut.err.find("exit code 13244"), std::string::npos) << cut.err;
        ASSERT_EQ(feedbackCheckpoint(), number) << folder.read("import.fb");
        const zqtest::ProgramEnd restarted = runImport(writeTagFile("cut", exported_), number);
        ASSERT_EQ(restarted.status, 0) << restarted.out << restarted.err << folder.read("cut.log");
        EXPECT_EQ(rowDifferences(expected, rows()), "");
    }
}

// The file without its trailer: the import commits up to its last
// checkpoint and fails with 13244; the restart from there finds nothing
// left and ends 0, its end's work done.
TEST_F(TagRestartAnyCheckpoint, ARestartAtTheLastCheckpointOfAFileWithoutItsTrailerEnds0) {
    const std::string expected = uninterrupted();
    ASSERT_FALSE(HasFailure());
    const auto [last, end] = checkpoints().back();
    freshDatabase();
    const std::string tag = writeTagFile("notrailer", exported_.substr(0, end));
    const zqtest::ProgramEnd cut = runImport(tag);
    EXPECT_NE(cut.err.find("exit code 13244"), std::string::npos) << cut.err;
    ASSERT_EQ(feedbackCheckpoint(), last);
    const zqtest::ProgramEnd restarted = runImport(tag, last);
    EXPECT_EQ(restarted.status, 0) << restarted.out << restarted.err << folder.read("notrailer.log");
    EXPECT_EQ(folder.read("import.fb").find(":MESSAGE."), std::string::npos) << folder.read("import.fb");
    EXPECT_EQ(rowDifferences(expected, rows()), "");
}

// An import killed with SIGKILL halfway between two checkpoints (its tag
// file a pipe that the test has written up to there), restarted from the
// last checkpoint its log shows committed, completes the file.
TEST_F(TagRestartAnyCheckpoint, AnImportKilledMidRunCompletesOnRestart) {
    const std::string expected = uninterrupted();
    ASSERT_FALSE(HasFailure());
    // The checkpoint followed by the most tag sets; the pipe holds
    // everything up to the next checkpoint's line, so those tag sets are
    // read and imported, not yet committed, when the kill lands.
    const auto marks = checkpoints();
    std::size_t widest = 0;
    for (std::size_t i = 1; i + 1 < marks.size(); ++i)
        if (marks[i + 1].second - marks[i].second > marks[widest + 1].second - marks[widest].second) widest = i;
    const auto [committed, after] = marks[widest];
    const std::size_t midway = exported_.find(":COMMIT.CHKPID(" + std::to_string(marks[widest + 1].first) + ")", after);
    freshDatabase();
    writeTagFile("killed", "");
    const std::string pipe = folder.file("killed.tag");
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t pid = startImport(pipe);
    int writer = -1;
    ASSERT_TRUE(zqtest::waitUntil([&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                  "the program's open of its tag file"));
    const int flags = fcntl(writer, F_GETFL);
    ASSERT_EQ(fcntl(writer, F_SETFL, flags & ~O_NONBLOCK), 0);
    const std::string part = exported_.substr(0, midway);
    ASSERT_EQ(write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    const bool reached =
        zqtest::waitUntil([&] { return zqtest::lastCommittedCheckpoint(folder.read("killed.log")) == committed; },
                          "checkpoint " + std::to_string(committed) + " committed");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(waitImport(pid).status, -1) << "ended by the signal";
    close(writer);
    ASSERT_TRUE(reached);
    std::filesystem::remove(pipe);
    const std::string tag = writeTagFile("killed", exported_);
    const zqtest::ProgramEnd restarted = runImport(tag, committed);
    ASSERT_EQ(restarted.status, 0) << restarted.out << restarted.err << folder.read("killed.log");
    EXPECT_EQ(rowDifferences(expected, rows()), "");
}

// --- modeler positions ----------------------------------------------------------------------

class TagModelerPositions : public TagRestartAnyCheckpoint {
protected:
    // The export's GUIPOSNS line of the process.
    static std::string positionsLine(const std::string& tag) {
        const std::size_t at = tag.find("GUIPOSNS(");
        return at == std::string::npos ? "" : tag.substr(at, tag.find('\n', at) - at);
    }
    // The file cut after the first checkpoint that follows the process's
    // positions: the process is committed, its steps and tables partly.
    std::string cutAfterProcess(long long& checkpoint) {
        const std::size_t positions = exported_.find("GUIPOSNS(");
        for (const auto& [number, end] : checkpoints()) {
            if (end <= positions) continue;
            checkpoint = number;
            return writeTagFile("cut", exported_.substr(0, end));
        }
        ADD_FAILURE() << "no checkpoint after the positions";
        return "";
    }
    // The positions are ids again: none of the file's name form is stored,
    // and the next export writes them as the first export did.
    void expectTranslated(const std::string& original) {
        Process process;
        ASSERT_EQ(process.retrieve("Load sales"), 0);
        ZQRC rc;
        const std::string stored = process.getGUIPositions(rc).toAscii();
        EXPECT_EQ(stored.find("OHDR"), std::string::npos) << stored;
        const zqtest::ProgramEnd again = runExport(kAllTypes);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(positionsLine(folder.read("names.tag")), original);
    }
};

// An import that fails after committing the process, restarted from the
// checkpoint its feedback names.
TEST_F(TagModelerPositions, SurviveAFailedRunAndItsRestart) {
    const std::string original = positionsLine(exported_);
    ASSERT_NE(original.find("OHDR"), std::string::npos) << original;
    ASSERT_EQ(original.find("Error"), std::string::npos) << original;
    freshDatabase();
    long long checkpoint = 0;
    const zqtest::ProgramEnd cut = runImport(cutAfterProcess(checkpoint));
    ASSERT_NE(cut.err.find("exit code 13244"), std::string::npos) << cut.err;
    const zqtest::ProgramEnd restarted = runImport(writeTagFile("cut", exported_), checkpoint);
    ASSERT_EQ(restarted.status, 0) << restarted.out << restarted.err;
    expectTranslated(original);
}

// The same failed run followed by an import of the whole file from its
// start (the process is no longer new then).
TEST_F(TagModelerPositions, SurviveAFailedRunAndAReimportFromTheStart) {
    const std::string original = positionsLine(exported_);
    freshDatabase();
    long long checkpoint = 0;
    const zqtest::ProgramEnd cut = runImport(cutAfterProcess(checkpoint));
    ASSERT_NE(cut.err.find("exit code 13244"), std::string::npos) << cut.err;
    const zqtest::ProgramEnd whole = runImport(writeTagFile("whole", exported_));
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err << folder.read("whole.log");
    expectTranslated(original);
}

}  // namespace
