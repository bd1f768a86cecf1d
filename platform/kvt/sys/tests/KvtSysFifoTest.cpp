// Named pipes in the instance's run folder, between two processes, with
// their try-again and end-of-data codes; and the tape calls, which have no
// device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kvtchildrun.h"
#include "kvtnumbers.h"
#include "kvtfault.h"
#include "sqlopipe.h"

namespace {

class KvtSysFifoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(root_.file("fifo"));
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", "fifo", 1);
    }
    void TearDown() override {
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
    }
    std::string run(const std::string& name = "") const { return root_.file("fifo/run") + (name.empty() ? "" : "/" + name); }

    zqtest::ScratchFolder root_{"kvtfifo"};
};

TEST_F(KvtSysFifoTest, TwoProcessesExchangeTenMegabytesAndTheReaderSeesTheEnd) {
    SQLO_NPHANDLE reader = nullptr;
    ASSERT_EQ(sqloCreateNamedPipe("\\\\.\\pipe\\loadpipe", 0, &reader), 0);
    EXPECT_EQ(sqloConnectIfNotConnected(reader, 0), SQLO_PIPE_NO_DATA);  // no writer yet
    const size_t total = 10 * 1024 * 1024;
    kvttest::ChildRun writer;
    pid_t pid = writer.start({"pipewrite", "loadpipe", std::to_string(total)});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(sqloConnectIfNotConnected(reader, -1), 0);
    std::vector<unsigned char> buffer(100000);
    size_t received = 0, wrong = 0;
    int rc = 0;
    for (;;) {
        size_t n = 0;
        rc = sqloReadNamedPipe(reader, buffer.data(), buffer.size(), &n, 10000);
        if (rc != 0) break;
        for (size_t i = 0; i < n; ++i) wrong += buffer[i] != (received + i) % 251;
        received += n;
    }
    EXPECT_EQ(rc, SQLO_END_OF_FILE);
    EXPECT_EQ(received, total);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(kvttest::ChildRun::wait(pid), 0);
    EXPECT_EQ(sqloCloseNamedPipe(reader), 0);
    EXPECT_FALSE(std::filesystem::exists(run("loadpipe")));
}

TEST_F(KvtSysFifoTest, TheFifoAndItsFolderAreTheOwnersOnly) {
    SQLO_NPHANDLE reader = nullptr;
    ASSERT_EQ(sqloCreateNamedPipe("mine", 0, &reader), 0);
    struct stat st {};
    ASSERT_EQ(lstat(run().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat(run("mine").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    SQLO_NPHANDLE second = nullptr;
    EXPECT_EQ(sqloCreateNamedPipe("mine", 0, &second), SQLO_ALREADY_EXISTS);
    EXPECT_EQ(sqloCloseNamedPipe(reader), 0);
}

TEST_F(KvtSysFifoTest, TryAgainAndEndOfDataCodes) {
    ASSERT_EQ(mkdir(run().c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(run("lonely").c_str(), 0600), 0);
    SQLO_NPHANDLE writer = nullptr;
    EXPECT_EQ(sqloOpenNamedPipe("lonely", 0, &writer), SQLO_PIPE_BUSY);  // no reader yet
    EXPECT_EQ(sqloOpenNamedPipe("absent", 0, &writer), SQLO_NOT_FOUND);

    SQLO_NPHANDLE reader = nullptr;
    ASSERT_EQ(sqloCreateNamedPipe("pair", 0, &reader), 0);
    char byte = 0;
    size_t n = 0;
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, 0), SQLO_PIPE_NO_DATA);
    ASSERT_EQ(sqloOpenNamedPipe("pair", 0, &writer), 0);
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, 0), SQLO_PIPE_NO_DATA);  // a writer, nothing written
    ASSERT_EQ(sqloWriteNamedPipe(writer, "x", 1, &n), 0);
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, -1), 0);
    EXPECT_EQ(byte, 'x');
    // Connected now, so the read comes before the wait: an empty pipe still
    // answers try-again, and the next byte still comes through.
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, 0), SQLO_PIPE_NO_DATA);
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, 20), SQLO_PIPE_NO_DATA);
    ASSERT_EQ(sqloWriteNamedPipe(writer, "z", 1, &n), 0);
    EXPECT_EQ(sqloReadNamedPipe(reader, &byte, 1, &n, 0), 0);
    EXPECT_EQ(byte, 'z');
    EXPECT_EQ(sqloCloseNamedPipe(reader), 0);
    // The reader is gone: the writer hears of it and the process lives on.
    EXPECT_EQ(sqloWriteNamedPipe(writer, "y", 1, &n), SQLO_PIPE_ENDED);
    EXPECT_EQ(sqloCloseNamedPipe(writer), 0);
}

// A read that fills its buffer leaves a backlog and the next one reads at
// once; a read that takes less than asked has emptied the pipe and the next
// one waits first. Either way the bytes, try-again and the end come as
// they are.
TEST_F(KvtSysFifoTest, BacklogAndEmptiedPipeGiveTheSameAnswers) {
    SQLO_NPHANDLE reader = nullptr, writer = nullptr;
    ASSERT_EQ(sqloCreateNamedPipe("turns", 0, &reader), 0);
    ASSERT_EQ(sqloOpenNamedPipe("turns", 0, &writer), 0);
    size_t n = 0;
    ASSERT_EQ(sqloWriteNamedPipe(writer, "abcde", 5, &n), 0);
    char got[8] = {};
    std::string seen;
    for (int i = 0; i < 2; ++i) {  // two full reads: a backlog each time
        ASSERT_EQ(sqloReadNamedPipe(reader, got, 2, &n, 1000), 0);
        EXPECT_EQ(n, 2u);
        seen.append(got, n);
    }
    ASSERT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 1000), 0);  // the rest, less than asked
    seen.append(got, n);
    EXPECT_EQ(seen, "abcde");
    EXPECT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 0), SQLO_PIPE_NO_DATA);   // emptied: waits, none
    EXPECT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 20), SQLO_PIPE_NO_DATA);  // and in time, none
    // Bytes written while the reader waits come through the wait.
    std::thread late([&] {
        timespec t{0, 30 * 1000000L};
        nanosleep(&t, nullptr);
        size_t w = 0;
        (void)sqloWriteNamedPipe(writer, "fg", 2, &w);
    });
    ASSERT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 5000), 0);
    late.join();
    EXPECT_EQ(std::string(got, n), "fg");
    ASSERT_EQ(sqloWriteNamedPipe(writer, "h", 1, &n), 0);
    EXPECT_EQ(sqloCloseNamedPipe(writer), 0);
    ASSERT_EQ(sqloReadNamedPipe(reader, got, 1, &n, 1000), 0);  // full: the next reads first
    EXPECT_EQ(got[0], 'h');
    EXPECT_EQ(sqloReadNamedPipe(reader, got, 1, &n, 1000), SQLO_END_OF_FILE);
    EXPECT_EQ(sqloCloseNamedPipe(reader), 0);
    // The end after a read that emptied the pipe.
    ASSERT_EQ(sqloCreateNamedPipe("turns", 0, &reader), 0);
    ASSERT_EQ(sqloOpenNamedPipe("turns", 0, &writer), 0);
    ASSERT_EQ(sqloWriteNamedPipe(writer, "i", 1, &n), 0);
    ASSERT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 1000), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(sqloCloseNamedPipe(writer), 0);
    EXPECT_EQ(sqloReadNamedPipe(reader, got, sizeof got, &n, 1000), SQLO_END_OF_FILE);
    EXPECT_EQ(sqloCloseNamedPipe(reader), 0);
}

TEST_F(KvtSysFifoTest, ALinkPlantedWhereTheFifoGoesIsNotFollowed) {
    ASSERT_EQ(mkdir(run().c_str(), 0700), 0);
    std::string victim = root_.file("victim");
    std::FILE* f = std::fopen(victim.c_str(), "w");
    std::fclose(f);
    std::filesystem::create_symlink(victim, run("planted"));
    SQLO_NPHANDLE h = nullptr;
    EXPECT_EQ(sqloCreateNamedPipe("planted", 0, &h), SQLO_ALREADY_EXISTS);
    EXPECT_EQ(sqloOpenNamedPipe("planted", 0, &h), SQLO_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_regular_file(victim));
}

TEST_F(KvtSysFifoTest, ARunFolderThatOthersCouldEnterIsRefused) {
    ASSERT_EQ(mkdir(run().c_str(), 0777), 0);
    chmod(run().c_str(), 0777);
    SQLO_NPHANDLE h = nullptr;
    EXPECT_EQ(sqloCreateNamedPipe("p", 0, &h), SQLO_ACCESS_DENIED);
    std::filesystem::remove(run());
    std::filesystem::create_directory_symlink(root_.path(), run());
    EXPECT_EQ(sqloCreateNamedPipe("p", 0, &h), SQLO_ACCESS_DENIED);
}

TEST_F(KvtSysFifoTest, BadNamesAndAMissingInstanceAreRefused) {
    SQLO_NPHANDLE h = nullptr;
    for (const char* name : {"", "..", ".hidden", "a b", "x\\", "semi;colon"})
        EXPECT_EQ(sqloCreateNamedPipe(name, 0, &h), SQLO_PATH_NOT_VALID) << name;
    EXPECT_EQ(sqloCreateNamedPipe(std::string(101, 'p').c_str(), 0, &h), SQLO_PATH_NOT_VALID);
    unsetenv("KVTINSTANCE");
    EXPECT_EQ(sqloCreateNamedPipe("p", 0, &h), SQLO_NO_INSTANCE);
}

TEST_F(KvtSysFifoTest, TapesAreADeviceErrorNeverSuccess) {
    int handle = 0;
    EXPECT_EQ(sqloOpenTape("/dev/st0", 0, &handle), SQLO_DEVICE_ERROR);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(sqloInitTape("/dev/st0", 4096), SQLO_DEVICE_ERROR);
    EXPECT_EQ(sqloSetTapePosition("/dev/st0", 0), SQLO_DEVICE_ERROR);
    EXPECT_EQ(sqloCloseTape(-1), SQLO_DEVICE_ERROR);
}

TEST_F(KvtSysFifoTest, TapeHookAnswersItsResultOnce) {
    ASSERT_EQ(kvtFaultSet("tape:2:90"), 0);
    EXPECT_EQ(sqloInitTape("/dev/st0", 4096), SQLO_DEVICE_ERROR);
    EXPECT_EQ(sqloSetTapePosition("/dev/st0", 0), 90);
    EXPECT_EQ(sqloSetTapePosition("/dev/st0", 0), SQLO_DEVICE_ERROR);
    EXPECT_EQ(kvtFaultSet("tape:1"), -1);
    kvtFaultReset();
}

}  // namespace
