// Write failures of the tag file and its side files are reported with
// 13001 naming the file, never as a truncated file and success.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "tagcodes.h"
#include "tagframes.h"
#include "tagwritertesting.h"

namespace {

void expectFileFailure(const ZQRC& rc, const std::string& name, const char* method) {
    EXPECT_EQ(rc.GetCode(), tagcode::kTagFileOpen);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method));
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("TAGXOBJ"));
    EXPECT_EQ(rc.token(0), ZQSTRING(name));
}

template <class Write>
void expectWriteFailure(Write write, const std::string& name, const char* method) {
    try {
        write();
        ADD_FAILURE() << "no failure writing " << name;
    } catch (const ZQRC& rc) {
        expectFileFailure(rc, name, method);
    }
}

// Files of this process may grow to `bytes` only, for the scope: a write
// beyond fails with EFBIG, as a full disk fails one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int);
};

class ExportWriteFault : public zqtest::TagFileTest {};

// Lines are buffered: the first checkpoint writes them, and fails; what
// could not be written is not tried again at the end.
TEST_F(ExportWriteFault, ATagFileOnAFullDeviceFailsAtTheFirstCheckpoint) {
    Tag_File file;
    ASSERT_EQ(file.init("/dev/full"), 0);
    export_header(file, "CTLDB");
    expectWriteFailure([&] { file.write_chkpid(); }, "/dev/full", "Tag_File::write_line");
    expectWriteFailure([&] { file.write_chkpid(); }, "/dev/full", "Tag_File::write_line");
    EXPECT_EQ(file.clean_up(), 0);
}

TEST_F(ExportWriteFault, LinesThatCannotBeWrittenAtTheEndFailTheCleanUp) {
    Tag_File file;
    ASSERT_EQ(file.init("/dev/full"), 0);
    export_header(file, "CTLDB");
    const ZQRC rc = file.clean_up();
    expectFileFailure(rc, "/dev/full", "Tag_File::clean_up");
}

TEST_F(ExportWriteFault, WritingWithoutATagFileFails) {
    Tag_File file;
    expectWriteFailure([&] { file.write_line("line"); }, "", "Tag_File::write_line");
    expectWriteFailure([&] { file.write_side_file({}); }, ".1", "Tag_File::write_side_file");
}

TEST_F(ExportWriteFault, ASideFileThatCannotBeWrittenWholeFails) {
    const std::vector<std::byte> bytes(64 * 1024, std::byte{'x'});
    {
        const FileSizeLimit limit(4096);
        expectWriteFailure([&] { file_.write_side_file(bytes); }, folder_.file("exp.1"), "Tag_File::write_side_file");
    }
    EXPECT_EQ(file_.write_side_file(bytes), 2u);
}

TEST_F(ExportWriteFault, ASideFileThatCannotBeCreatedFails) {
    std::filesystem::create_directories(folder_.file("exp.1/inside"));
    expectWriteFailure([&] { file_.write_side_file({}); }, folder_.file("exp.1"), "Tag_File::write_side_file");
}

TEST_F(ExportWriteFault, ATagFileThatCannotGrowFails) {
    const FileSizeLimit limit(100);
    file_.write_line(std::string(60, 'a'));
    file_.write_line(std::string(60, 'b'));
    expectWriteFailure([&] { file_.write_chkpid(); }, path_, "Tag_File::write_line");
}

// The buffer goes to the file when it fills, without waiting for a
// checkpoint, and a checkpoint leaves nothing behind in it.
TEST_F(ExportWriteFault, TheBufferIsWrittenWhenFullAndAtEachCheckpoint) {
    const std::string line(1000, 'x');
    for (int i = 0; i < 70; ++i) file_.write_line(line);
    EXPECT_GE(std::filesystem::file_size(path_), 64u * 1024);
    EXPECT_LT(std::filesystem::file_size(path_), 70u * 1002);
    file_.write_chkpid();
    EXPECT_EQ(std::filesystem::file_size(path_), 70u * 1002 + std::string(":COMMIT.CHKPID(10)\r\n").size());
}

}  // namespace
