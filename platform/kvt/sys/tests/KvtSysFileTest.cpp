// Files by numbered open options: every value a caller passes, with what
// that caller expects of it; the codes of the system's errors; whole
// transfers under the write fault hooks; the safe writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kvtchildrun.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofile.h"

namespace {

// The fault hooks are reset both before and after a test, so a fault that was armed but never
// reached cannot hit a write or sync of the next one.
class KvtSysFileTest : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override { kvtFaultReset(); }

    std::string path(const std::string& name) const { return folder_.file(name); }
    // Option 78 (0x4E) creates the file or empties it, so a second put of a name replaces its
    // text. The open is checked with >= 0 because an existing file answers SQLO_FILE_EXISTED, not
    // 0. A failed ASSERT here leaves only this helper; the calling test goes on.
    void put(const std::string& name, const std::string& text) const {
        SQLO_FHANDLE h = -1;
        ASSERT_GE(sqloopenp(path(name).c_str(), 78, 0, &h), 0);
        size_t n = 0;
        ASSERT_EQ(sqlowrite(h, text.data(), text.size(), &n), 0);
        ASSERT_EQ(sqloclose(h), 0);
    }
    std::string content(const std::string& name) const { return folder_.read(name); }

    // gtest builds a new fixture object for each test, and with it this member. Several tests rely
    // on that: they open "f" with a creating option and demand 0, the answer for a file that was
    // not there.
    zqtest::ScratchFolder folder_{"kvtfile"};
};

// What an open does with a file that exists (holding "old") and one that
// does not.
enum class Existing { ReadOnly, Kept, Emptied, Refused };
// This also decides the code for a file that does exist: an option value that can create answers
// SQLO_FILE_EXISTED there, one that cannot answers plain 0.
enum class Missing { NotFound, Created };

// One row gives an option value and what must follow from it. The test derives the return codes
// from missing, and the final bytes from existing and writes together. The caller text is only the
// trace shown when a check fails.
struct OpenCase {
    uint32_t options;
    const char* caller;
    Existing existing;
    Missing missing;
    bool writes;
};

// Every open-option value the callers pass, with the behaviour they rely on.
const OpenCase kOpenCases[] = {
    {0x04, "bind message file, profile import, script output: open an existing file to read", Existing::ReadOnly, Missing::NotFound, false},
    {0x08, "media device: write an existing device", Existing::Kept, Missing::NotFound, true},
    {0x09, "unload on the device name itself", Existing::Kept, Missing::NotFound, true},
    {0x0A, "pipe and file media, map and distribution files: open or create for writing", Existing::Kept, Missing::Created, true},
    {0x0C, "editor file opened again to read its size", Existing::Kept, Missing::NotFound, true},
    {0x0E, "temporary and output files: open or create, 'exists' counts as success", Existing::Kept, Missing::Created, true},
    {0x0F, "restore marker file: create", Existing::Kept, Missing::Created, true},
    {0x10, "restore-in-progress file: read", Existing::ReadOnly, Missing::NotFound, false},
    {0x14, "LOB file, load input, restore reader, database files: read an existing file", Existing::ReadOnly, Missing::NotFound, false},
    {0x1E, "profile export: an export starts from an empty file", Existing::Emptied, Missing::Created, true},
    {0x1F, "report file: appended to when it exists", Existing::Kept, Missing::Created, true},
    {0x34, "load message file read-only: 0x860F000A or 0x870F0011 when missing", Existing::ReadOnly, Missing::NotFound, false},
    {0x3C, "control files of the message file calls", Existing::Kept, Missing::NotFound, true},
    {0x3E, "dump file with the caller's permission mode", Existing::Emptied, Missing::Created, true},
    {0x41, "named pipe open by name: read", Existing::ReadOnly, Missing::NotFound, false},
    {0x4A, "report and work files, created and closed", Existing::Emptied, Missing::Created, true},
    {0x4E, "location file: create or replace for writing", Existing::Emptied, Missing::Created, true},
    {0x4F, "restore files: open or create", Existing::Kept, Missing::Created, true},
    {0x5E, "message file type 1: created when missing", Existing::Emptied, Missing::Created, true},
    {0x5F, "report file: moved to its end when it exists", Existing::Kept, Missing::Created, true},
    {0x7F, "message file types 0, 2 and 5: open or create, the caller seeks to the end", Existing::Kept, Missing::Created, true},
    {0x20C, "history stream: appended to", Existing::Kept, Missing::Created, true},
    {0x24B, "script file: the caller empties it itself", Existing::Kept, Missing::Created, true},
    {0x34A, "cluster node file rewrite: create or truncate", Existing::Emptied, Missing::Created, true},
    {0x64F, "stop marker: write \"SIN\"", Existing::Kept, Missing::Created, true},
    {0xA00014, "load input read direct where the file system allows, else cached", Existing::ReadOnly, Missing::NotFound, false},
};

// Each row is opened twice, once on a file holding "old" and once on a name that is not there. The
// one-byte write "X" shows from the resulting text whether the open kept, emptied or appended to
// the file, or refused writing.
TEST_F(KvtSysFileTest, EveryOpenOptionValueDoesWhatItsCallerExpects) {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.caller);
        std::string existing = path("existing"), missing = path("missing");
        // The write below changes the file, so each row has to start again from "old".
        put("existing", "old");
        SQLO_FHANDLE h = -1;
        int rc = sqloopenp(existing.c_str(), c.options, 0, &h);
        bool creates = c.missing == Missing::Created;
        EXPECT_EQ(rc, creates ? SQLO_FILE_EXISTED : 0);
        ASSERT_GE(h, 0);
        size_t n = 0;
        // The write must succeed exactly when the row says so; on a read-only row its failure is
        // the expected result.
        EXPECT_EQ(sqlowrite(h, "X", 1, &n) == 0, c.writes);
        EXPECT_EQ(sqloclose(h), 0);
        // A new handle stands at offset 0, so "X" replaces the first byte of a kept file: "old"
        // becomes "Xld". An emptied file holds "X" alone, and one opened for reading stays "old".
        std::string expected = c.existing == Existing::Emptied ? "X" : c.writes ? "Xld" : "old";
        // With the append bit the byte goes behind the old text, "oldX". This line does not look
        // at writes, so it suits only rows that can write; an emptied file has no old text and
        // keeps the result "X".
        if ((c.options & SQLO_OPEN_APPEND) && c.existing != Existing::Emptied) expected = "oldX";
        EXPECT_EQ(content("existing"), expected);

        rc = sqloopenp(missing.c_str(), c.options, 0, &h);
        EXPECT_EQ(rc, creates ? 0 : SQLO_NOT_FOUND);
        // Rows that answer SQLO_NOT_FOUND opened nothing, so there is no handle to close.
        if (rc == 0) {
            EXPECT_EQ(sqloclose(h), 0);
        }
        // A creating row leaves the file behind, and the next row would then find it. When there
        // is no file, remove just returns false.
        std::filesystem::remove(missing);
    }
}

// Option 51 (0x33) creates the file and holds a lock on it for as long as the handle is open. Both
// opens come from this one process, so the lock must belong to the open and not to the process.
TEST_F(KvtSysFileTest, ALockFileAnswersLockedWhileAnotherOpenHoldsIt) {
    std::string lock = path("kvtnodes.lck");
    SQLO_FHANDLE first = -1, second = -1;
    ASSERT_EQ(sqloopenp(lock.c_str(), 51, 0, &first), 0);
    EXPECT_EQ(sqloopenp(lock.c_str(), 51, 0, &second), SQLO_FILE_LOCKED);
    // A refused open leaves no handle in the caller's variable.
    EXPECT_EQ(second, -1);
    ASSERT_EQ(sqloclose(first), 0);
    // Closing the first handle gave up the lock but left the file in place, so this open succeeds
    // with SQLO_FILE_EXISTED instead of 0.
    EXPECT_EQ(sqloopenp(lock.c_str(), 51, 0, &second), SQLO_FILE_EXISTED);
    EXPECT_EQ(sqloclose(second), 0);
}

// Operation 1 takes a lock that a second handle cannot share, and 3 gives it up. Classic POSIX
// record locks would fail this test: they belong to the process, so two handles of one process
// never conflict.
TEST_F(KvtSysFileTest, FileLocksExcludeTwoOpensOfOneProcess) {
    put("f", "data");
    SQLO_FHANDLE a = -1, b = -1;
    ASSERT_EQ(sqloopenp(path("f").c_str(), 4, 0, &a), 0);
    ASSERT_EQ(sqloopenp(path("f").c_str(), 4, 0, &b), 0);
    EXPECT_EQ(sqloflock(a, 1, 0), 0);
    EXPECT_EQ(sqloflock(b, 1, 0), SQLO_SHARING_VIOLATION);
    EXPECT_EQ(sqloflock(a, 3, 0), 0);
    EXPECT_EQ(sqloflock(b, 1, 0), 0);
    EXPECT_EQ(sqloclose(a), 0);
    EXPECT_EQ(sqloclose(b), 0);
}

TEST_F(KvtSysFileTest, TheSystemsErrorsBecomeTheCodesTheCallersTest) {
    SQLO_FHANDLE h = -1;
    EXPECT_EQ(sqloopenp(path("none").c_str(), 4, 0, &h), SQLO_NOT_FOUND);
    // The system reports ENOENT for a missing file and for a missing folder alike, yet the callers
    // get two different codes. Option 14 in the next check creates files but not folders, so it
    // gets the folder code too.
    EXPECT_EQ(sqloopenp(path("nofolder/none").c_str(), 4, 0, &h), SQLO_PATH_NOT_FOUND);
    EXPECT_EQ(sqloopenp(path("nofolder/new").c_str(), 14, 0, &h), SQLO_PATH_NOT_FOUND);
    EXPECT_EQ(sqlodelete(path("none").c_str(), 0), SQLO_NOT_FOUND);
    put("ro", "x");
    chmod(path("ro").c_str(), 0400);
    // Permission bits do not stop root, so under root the open of the 0400 file would succeed and
    // the check is left out.
    if (geteuid() != 0) {
        EXPECT_EQ(sqloopenp(path("ro").c_str(), 14, 0, &h), SQLO_ACCESS_DENIED);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe has no file position, so even a move by 0 from the end (origin 2) must fail with its
    // own code.
    EXPECT_EQ(sqlochgfileptr(fds[1], 0, 0, 2, nullptr), SQLO_NOT_SEEKABLE);
    close(fds[0]);
    close(fds[1]);
    // The descriptor was closed just above and nothing was opened since, so its number is certain
    // to be unused here.
    EXPECT_EQ(sqloclose(fds[0]), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqloopenp(nullptr, 4, 0, &h), SQLO_PATH_NOT_VALID);
}

// On Linux a backslash is an ordinary character in a file name. Unless it is turned into a
// separator, the open would still succeed but create one oddly named file beside the scratch
// folder, which is why the last check looks for tmp/file. The folder tmp is made first because an
// open creates no folders.
TEST_F(KvtSysFileTest, BackslashesSeparateFolders) {
    folder_.folder("tmp");
    std::string name = folder_.path().string() + "\\tmp\\file";
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(name.c_str(), 14, 0, &h), 0);
    EXPECT_EQ(sqloclose(h), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_.file("tmp/file")));
}

TEST_F(KvtSysFileTest, NewFilesGetTheModeAskedOr0640AndNeverWritableByOthers) {
    // The process mask would clear bits from the mode of a new file, so it is set to 0 to see just
    // what the open asks for. It is shared by the whole process and is put back at the end.
    mode_t old = umask(0);
    struct Case {
        uint32_t mode;
        mode_t expected;
    };
    // Mode 0 means the default 0640, and 0x180 is octal 0600, which passes unchanged. From 0666
    // and 0777 only the write bit for others (0002) is taken away, giving 0664 and 0775.
    for (Case c : {Case{0, 0640}, Case{0x180, 0600}, Case{0666, 0664}, Case{0777, 0775}}) {
        // A mode counts only when a file is created, so each case needs its own name; 0x180, for
        // example, gives "mode384".
        std::string name = path("mode" + std::to_string(c.mode));
        SQLO_FHANDLE h = -1;
        ASSERT_EQ(sqloopenp(name.c_str(), 62, c.mode, &h), 0);
        EXPECT_EQ(sqloclose(h), 0);
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.mode;
    }
    umask(old);
}

TEST_F(KvtSysFileTest, ALinkPlantedWhereAFileWillBeCreatedIsNotFollowed) {
    put("victim", "precious");
    // Each of these values may create the file, and 62 and 78 would also empty an existing one, so
    // following the link would destroy the text of "victim". The open has to fail before it
    // touches the target.
    for (uint32_t options : {14u, 62u, 78u, 51u, 0x7Fu}) {
        // This removes the link left by the previous round, not the file it points to;
        // create_symlink would throw if the name were still taken.
        std::filesystem::remove(path("dump"));
        std::filesystem::create_symlink(path("victim"), path("dump"));
        SQLO_FHANDLE h = -1;
        EXPECT_EQ(sqloopenp(path("dump").c_str(), options, 0, &h), SQLO_ACCESS_DENIED) << options;
    }
    EXPECT_EQ(content("victim"), "precious");
}

TEST_F(KvtSysFileTest, ReadsAndWritesAreWholeAndEndOfFileIsACode) {
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(path("f").c_str(), 14, 0, &h), 0);
    std::string data(100000, 'a');
    size_t n = 0;
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_SHORT);  // the loop completes a short transfer
    ASSERT_EQ(sqlowrite(h, data.data(), data.size(), &n), 0);
    EXPECT_EQ(n, data.size());
    int64_t at = -1;
    ASSERT_EQ(sqlochgfileptr(h, 0, 0, 0, &at), 0);
    EXPECT_EQ(at, 0);
    // The buffer is larger than the 100000 bytes in the file. The first read therefore answers 0
    // with a short count, and only the next one, which finds nothing at all, answers
    // SQLO_END_OF_FILE with a count of 0.
    std::string back(150000, '\0');
    EXPECT_EQ(sqloread(h, back.data(), back.size(), &n), 0);
    EXPECT_EQ(n, data.size());  // a short count: the end of the file
    EXPECT_EQ(sqloread(h, back.data(), back.size(), &n), SQLO_END_OF_FILE);
    EXPECT_EQ(n, 0u);
    // Origin 2 counts from the end, so 100000 + 10 gives 100010. A position past the end is
    // allowed and does not make the file longer.
    ASSERT_EQ(sqlochgfileptr(h, 10, 0, 2, &at), 0);
    EXPECT_EQ(at, 100010);
    // high starts at 1 so that the 0 expected below proves it was really filled in. The size comes
    // back as two 32-bit halves with the high one first, while sqlonewsize takes the low one
    // first.
    uint32_t high = 1, low = 0, modified = 0, permissions = 0;
    ASSERT_EQ(sqlonewsize(h, 5, 0), 0);
    ASSERT_EQ(sqloFileStats(h, &high, &low, &modified, &permissions), 0);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 5u);
    EXPECT_EQ(sqloclose(h), 0);
}

TEST_F(KvtSysFileTest, AReadWithinAWaitTakesWhatHasArrivedAndTellsNothingFromTheEnd) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened first and without blocking: it needs no writer, and the blocking
    // open for writing that follows would otherwise wait for a reader. The writer stays open
    // during the first checks, so an empty pipe means "no data" and not the end.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    char got[64] = {};
    size_t n = 99;
    EXPECT_EQ(sqloReadWithin(reader, got, sizeof got, &n, 0), SQLO_PIPE_NO_DATA);  // nothing yet
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sqloReadWithin(reader, got, sizeof got, &n, 20), SQLO_PIPE_NO_DATA);
    ASSERT_EQ(::write(writer, "abcdef", 6), 6);
    // Six bytes are waiting but only four fit, so "abcd" is taken and "ef" stays in the pipe for
    // the next call. The wait of -1 returns at once because data is already there.
    EXPECT_EQ(sqloReadWithin(reader, got, 4, &n, -1), 0);
    EXPECT_EQ(std::string(got, n), "abcd");
    EXPECT_EQ(sqloReadWithin(reader, got, sizeof got, &n, 1000), 0);  // what has arrived, not the length
    EXPECT_EQ(std::string(got, n), "ef");
    ::close(writer);
    // With the only writer closed and the pipe drained, the answer turns from "no data" into the
    // end of the file, without using up the wait.
    EXPECT_EQ(sqloReadWithin(reader, got, sizeof got, &n, 1000), SQLO_END_OF_FILE);
    EXPECT_EQ(n, 0u);
    ::close(reader);
    // A handle that cannot be read answers its code; a null buffer is refused.
    const int folder = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // A folder can be opened but not read. The failure must not look like "no data", which would
    // make a caller try again, nor like a normal end.
    const int rc = sqloReadWithin(folder, got, sizeof got, &n, 1000);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, SQLO_PIPE_NO_DATA);
    EXPECT_NE(rc, SQLO_END_OF_FILE);
    EXPECT_EQ(sqloReadWithin(folder, nullptr, 1, &n, 0), SQLO_CALL_FAILED);
    ::close(folder);
}

// A FIFO opened without waiting opens at once; the wait for its writer
// answers "no data" while none comes, and once one came the handle reads
// what it wrote and the end as a file does (its reads wait again).
TEST_F(KvtSysFileTest, AFifoOpenedWithoutWaitingAwaitsItsWriterInBoundedSteps) {
    const std::string fifo = path("userpipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(fifo.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_LINK | SQLO_OPEN_NO_WAIT, 0, &h), 0);
    EXPECT_EQ(sqloAwaitWriter(h, 0), SQLO_PIPE_NO_DATA);
    EXPECT_EQ(sqloAwaitWriter(h, 50), SQLO_PIPE_NO_DATA) << "no writer ever came";
    std::thread writer([&] {
        // The reader already holds its end open, so this open does not block.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reader waits meanwhile
        ASSERT_EQ(::write(w, "abc", 3), 3);
        ::close(w);
    });
    ASSERT_EQ(sqloAwaitWriter(h, 10000), 0);
    char got[8] = {};
    size_t n = 0;
    // Eight bytes are asked for and three are written. The read goes on until the writer closes,
    // and then answers 0 with the three it has; the end is reported only by the next read.
    EXPECT_EQ(sqloread(h, got, sizeof got, &n), 0) << "a blocking read takes all the writer wrote";
    EXPECT_EQ(std::string(got, n), "abc");
    EXPECT_EQ(sqloread(h, got, sizeof got, &n), SQLO_END_OF_FILE);
    // The thread uses fifo by reference and has to be finished before the test goes on with the
    // same pipe.
    writer.join();
    EXPECT_EQ(sqloclose(h), 0);
    // A writer that came and went without a word: the wait answers, the read is the end.
    ASSERT_EQ(sqloopenp(fifo.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_WAIT, 0, &h), 0);
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    // The writer had opened and closed before this wait began. Its non-blocking open works only
    // because the reader is already open; without a reader the system refuses it with ENXIO.
    EXPECT_EQ(sqloAwaitWriter(h, 10000), 0);
    EXPECT_EQ(sqloread(h, got, sizeof got, &n), SQLO_END_OF_FILE);
    EXPECT_EQ(sqloclose(h), 0);
    EXPECT_EQ(sqloAwaitWriter(-1, 0), SQLO_BAD_HANDLE);
}

TEST_F(KvtSysFileTest, AFailedWriteAnswersItsCodeAndTheBytesThatWentOut) {
    struct Case {
        int how;
        int32_t code;
    };
    // A full device has its own code, while an I/O error is reported as SQLO_NOT_OPENABLE.
    for (Case c : {Case{KVT_FAULT_WRITE_ENOSPC, SQLO_DEVICE_FULL}, Case{KVT_FAULT_WRITE_EIO, SQLO_NOT_OPENABLE}}) {
        SQLO_FHANDLE h = -1;
        // In the second round the file is already there and the open answers SQLO_FILE_EXISTED,
        // hence >= 0.
        ASSERT_GE(sqloopenp(path("f").c_str(), 78, 0, &h), 0);
        kvtFaultFailWrite(1, c.how);
        // The count starts at 99 so that the 0 expected after the failure must have been stored by
        // the call.
        size_t n = 99;
        EXPECT_EQ(sqlowrite(h, "abc", 3, &n), c.code);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(sqloclose(h), 0);
    }
}

TEST_F(KvtSysFileTest, PositionalTransfersLeaveTheFilePositionAndShareOneHandle) {
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(path("f").c_str(), 14, 0, &h), 0);
    // The file has 64 * 512 = 32768 bytes. Thread t writes blocks t, t + 4, t + 8 and so on, 16
    // each, so no two threads touch the same block although they share one handle.
    constexpr int kThreads = 4, kBlocks = 64, kBlock = 512;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([h, t] {
            std::string block(kBlock, static_cast<char>('a' + t));
            for (int b = t; b < kBlocks; b += kThreads) {
                size_t n = 0;
                // Ten of the blocks (0, 7, 14 up to 63) arm the hook. The checks do not depend on
                // which thread's write is cut, since each write has to come out whole.
                if (b % 7 == 0) kvtFaultFailWrite(1, KVT_FAULT_WRITE_SHORT);  // the loop completes it at its offset
                EXPECT_EQ(kvtWriteAt(h, block.data(), block.size(), uint64_t(b) * kBlock, &n), 0);
                EXPECT_EQ(n, block.size());
            }
        });
    for (std::thread& w : writers) w.join();
    int64_t at = -1;
    // A move by 0 from the current position (origin 1) asks for the position without changing it.
    ASSERT_EQ(sqlochgfileptr(h, 0, 0, 1, &at), 0);
    EXPECT_EQ(at, 0);  // nothing moved the position
    std::string back(kBlock, '\0');
    for (int b = 0; b < kBlocks; ++b) {
        size_t n = 0;
        ASSERT_EQ(kvtReadAt(h, back.data(), back.size(), uint64_t(b) * kBlock, &n), 0);
        // Block b was written by thread b % 4, so block 6, for example, must hold only 'c'. A
        // transfer completed at a wrong offset would show up as a foreign letter.
        ASSERT_EQ(back, std::string(kBlock, static_cast<char>('a' + b % kThreads))) << "block " << b;
    }
    size_t n = 99;
    // Offset 32768 is the first one past the last block, so there is nothing to read.
    EXPECT_EQ(kvtReadAt(h, back.data(), back.size(), uint64_t(kBlocks) * kBlock, &n), SQLO_END_OF_FILE);
    EXPECT_EQ(n, 0u);
    // The system's file offsets are signed, so UINT64_MAX cannot be one and the call must be
    // refused.
    EXPECT_EQ(kvtWriteAt(h, "x", 1, UINT64_MAX, &n), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloclose(h), 0);
}

// A gathered write of more pieces than one system write takes (empty ones
// among them) lands whole in order, through short writes cut inside a
// piece; a failing write answers its code with the bytes that went out.
TEST_F(KvtSysFileTest, AGatheredWriteLandsWholeInOrderThroughShortWrites) {
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(path("f").c_str(), 14, 0, &h), 0);
    constexpr int kPieces = 2500;  // past IOV_MAX (1024)
    // Both vectors get their full size up front because pieces keeps pointers into the strings of
    // parts. If parts grew later, short strings would move together with their characters.
    std::vector<std::string> parts(kPieces);
    std::vector<struct iovec> pieces(kPieces);
    std::string expected;
    for (int i = 0; i < kPieces; ++i) {
        // The lengths run from 0 to 29: piece 1 has 14 bytes, piece 2 has 27 and piece 3 none.
        // Without the 357 empty ones 2143 pieces remain, still more than two system writes can
        // take.
        const size_t length = i % 7 == 3 ? 0 : 1 + (i * 13) % 29;
        for (size_t k = 0; k < length; ++k) parts[i] += static_cast<char>('A' + (i + k) % 26);  // no two neighbours alike
        // The pointer is taken only after the piece is complete, since appending to a string may
        // move its characters.
        pieces[i] = {parts[i].data(), parts[i].size()};
        expected += parts[i];
    }
    struct Case {
        const char* name;
        unsigned n;  // the write the hook cuts short (0: none)
    };
    for (const Case& c : {Case{"whole", 0}, Case{"first cut short", 1}, Case{"second cut short", 2}}) {
        SCOPED_TRACE(c.name);
        // The file is emptied before each case; otherwise the right bytes left by the previous
        // case could hide a gap in this one.
        ASSERT_EQ(sqlonewsize(h, 0, 0), 0);
        if (c.n) kvtFaultFailWrite(c.n, KVT_FAULT_WRITE_SHORT);
        size_t n = 0;
        // Writing at offset 100 of an empty file leaves the first 100 bytes unwritten. They read
        // back as zeros, which is why the buffer below is 100 bytes longer than the data.
        ASSERT_EQ(kvtWriteGatherAt(h, pieces.data(), kPieces, 100, &n), 0);
        EXPECT_EQ(n, expected.size());
        std::string back(expected.size() + 100, '\0');
        size_t got = 0;
        ASSERT_EQ(kvtReadAt(h, back.data(), back.size(), 0, &got), 0);
        ASSERT_EQ(got, back.size());
        EXPECT_EQ(back.substr(0, 100), std::string(100, '\0'));
        // Comparing inside EXPECT_TRUE keeps a failure to one line instead of printing both long
        // strings.
        EXPECT_TRUE(back.substr(100) == expected) << "the bytes differ";
    }
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_ENOSPC);
    size_t n = 99;
    EXPECT_EQ(kvtWriteGatherAt(h, pieces.data(), kPieces, 0, &n), SQLO_DEVICE_FULL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(kvtWriteGatherAt(h, pieces.data(), kPieces, UINT64_MAX, &n), SQLO_CALL_FAILED);
    // A null list with a count of 3 is refused before any piece is looked at.
    EXPECT_EQ(kvtWriteGatherAt(h, nullptr, 3, 0, &n), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloclose(h), 0);
}

TEST_F(KvtSysFileTest, FileAndFolderSyncsCountForTheSyncHook) {
    SQLO_FHANDLE h = -1;
    ASSERT_EQ(sqloopenp(path("f").c_str(), 14, 0, &h), 0);
    size_t n = 0;
    ASSERT_EQ(sqlowrite(h, "abc", 3, &n), 0);
    EXPECT_EQ(sqlofsync(h), 0);
    EXPECT_EQ(sqlofsyncFolder(folder_.path().c_str()), 0);
    // File and folder syncs share one count: the file's sync is the first and passes, the folder's
    // is the second and fails. Arming the hook again with 1 below makes the very next sync fail.
    kvtFaultFailSync(2);  // the folder's sync is the second
    EXPECT_EQ(sqlofsync(h), 0);
    EXPECT_EQ(sqlofsyncFolder(folder_.path().c_str()), SQLO_NOT_OPENABLE);
    kvtFaultFailSync(1);
    EXPECT_EQ(sqlofsync(h), SQLO_NOT_OPENABLE);
    EXPECT_EQ(sqloclose(h), 0);
    EXPECT_EQ(sqlofsync(h), SQLO_BAD_HANDLE);
    EXPECT_EQ(sqlofsyncFolder(path("missing").c_str()), SQLO_NOT_FOUND);
    EXPECT_EQ(sqlofsyncFolder(nullptr), SQLO_PATH_NOT_VALID);
}

TEST_F(KvtSysFileTest, CopyMoveAttributesAndAccessMode) {
    put("a", "alpha");
    ASSERT_EQ(sqlocopy(path("a").c_str(), path("b").c_str(), 0), 0);
    EXPECT_EQ(content("b"), "alpha");
    ASSERT_EQ(sqlomove(path("b").c_str(), path("c").c_str(), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(path("b")));
    EXPECT_EQ(content("c"), "alpha");
    uint32_t bits = 0;
    ASSERT_EQ(sqloFileAttrib(path("c").c_str(), &bits), 0);
    // The comparison is for equality, so a plain file must carry no other bit. The null device
    // further down carries two, its own and the general device bit.
    EXPECT_EQ(bits, static_cast<uint32_t>(SQLO_ATTR_FILE | SQLO_ATTR_WRITABLE));
    ASSERT_EQ(sqloFileAttrib(folder_.path().c_str(), &bits), 0);
    EXPECT_TRUE(bits & SQLO_ATTR_FOLDER);
    ASSERT_EQ(sqloFileAttrib("/dev/null", &bits), 0);
    EXPECT_TRUE(bits & SQLO_ATTR_NULL_DEVICE);
    EXPECT_TRUE(bits & SQLO_ATTR_DEVICE);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(sqloFileAttrib(path("fifo").c_str(), &bits), 0);
    EXPECT_TRUE(bits & SQLO_ATTR_FIFO);
    EXPECT_EQ(sqloFileAttrib(path("none").c_str(), &bits), SQLO_NOT_FOUND);
    OSSFileInfo info{};
    ASSERT_EQ(ossFileGetInfo(path("c").c_str(), &info), 0);
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.attributes, static_cast<uint32_t>(SQLO_ATTR_FILE | SQLO_ATTR_WRITABLE));
    EXPECT_EQ(ossFileGetInfo(path("none").c_str(), &info), SQLO_NOT_FOUND);
    // Value 1 takes the write permission from owner, group and others alike, which the mask 0222
    // checks together; value 0 makes the file writable again.
    ASSERT_EQ(sqloSetFileAccessMode(path("c").c_str(), 1), 0);
    struct stat st {};
    ASSERT_EQ(stat(path("c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(sqloSetFileAccessMode(path("c").c_str(), 0), 0);
    ASSERT_EQ(sqlodelete(path("c").c_str(), 0), 0);
}

TEST_F(KvtSysFileTest, StreamFilesAppend) {
    SQLO_STREAM s = nullptr;
    ASSERT_EQ(sqloOpenStreamFile(path("history").c_str(), 524, 0, &s), 0);
    EXPECT_EQ(sqlofwrt(s, "one\n", 4), 0);
    EXPECT_EQ(sqlofclo(s), 0);
    // 524 is 0x20C, the history stream value of the table above. SQLO_FILE_EXISTED is a success
    // here: the stream is open, and what is written goes behind the first line.
    ASSERT_EQ(sqloOpenStreamFile(path("history").c_str(), 524, 0, &s), SQLO_FILE_EXISTED);
    EXPECT_EQ(sqlofwrt(s, "two\n", 4), 0);
    EXPECT_EQ(sqlofclo(s), 0);
    EXPECT_EQ(content("history"), "one\ntwo\n");
}

TEST_F(KvtSysFileTest, TheSafeWriterReplacesWholeOrNotAtAll) {
    std::string target = path("dbm.cfg");
    ASSERT_EQ(kvtSafeWrite(target.c_str(), "old", 3, 0640), 0);
    // The second write replaces the permission mode along with the content, so 0640 becomes 0600.
    ASSERT_EQ(kvtSafeWrite(target.c_str(), "new content", 11, 0600), 0);
    EXPECT_EQ(content("dbm.cfg"), "new content");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One attempt fails at its sync and the next at its first write, the latter armed through the
    // text form of the hook. Both must leave the earlier content readable under the target name.
    kvtFaultFailSync(1);
    EXPECT_NE(kvtSafeWrite(target.c_str(), "lost", 4, 0600), 0);
    ASSERT_EQ(kvtFaultSet("write:1:enospc"), 0);
    EXPECT_EQ(kvtSafeWrite(target.c_str(), "lost", 4, 0600), SQLO_DEVICE_FULL);
    EXPECT_EQ(content("dbm.cfg"), "new content");
    // Nothing is left beside it but the lock file.
    int entries = 0;
    // Each name other than the lock file adds 1, so a total of 1 means that only dbm.cfg is there
    // and the failed attempts left no temporary file.
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) entries += e.path().filename() != "dbm.cfg.lck";
    EXPECT_EQ(entries, 1);
}

TEST_F(KvtSysFileTest, ASafeWriteStoppedBeforeItsRenameLeavesTheOldFile) {
    kvttest::ChildRun child;
    ASSERT_EQ(child.run({"safewrite", "dbm.cfg", "old"}), 0);
    // The kill point ends the whole process just before the rename, so the write has to run in a
    // child. Its exit status shows that the point was really reached.
    EXPECT_EQ(child.run({"safewrite", "dbm.cfg", "new"}, {"KVT_KILLPOINT=safewrite.rename:1"}), KVT_KILLPOINT_STATUS);
    EXPECT_EQ(child.folder().read("dbm.cfg"), "old");
    // A new run must succeed in spite of whatever the stopped one left in the folder.
    EXPECT_EQ(child.run({"safewrite", "dbm.cfg", "new"}), 0);
    EXPECT_EQ(child.folder().read("dbm.cfg"), "new");
    EXPECT_EQ(child.run({"safewrite", "dbm.cfg", "full"}, {"KVT_FAULT=write:1:enospc"}), 4);
    EXPECT_EQ(child.folder().read("dbm.cfg"), "new");
}

}  // namespace
