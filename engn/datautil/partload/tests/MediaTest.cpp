// The pipe and file members of the media family: real files in a temporary
// folder, real FIFOs of a test instance's run folder with a writer thread
// on the pipe layer; the index rules as one table; sections through a file
// medium; the pipe layer's whole read and write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sectiontrees.h"
#include "sqluFile.h"
#include "sqluMediaSection.h"
#include "sqluPipe.h"

namespace {

using partloadtest::TestPool;

// A media list of `letter` naming `names`.
struct Sources {
    // Entry i of the list takes names[i], so a test's indexes follow the order of the names it
    // gives. The checks are EXPECT because gtest's ASSERT macros return from the function and
    // cannot stand in a constructor. A name longer than SQLU_MEDIA_TEXT - 1 bytes is cut.
    Sources(SQLO_MEM_POOL pool, char letter, const std::vector<std::string>& names) {
        EXPECT_EQ(section.init(pool), 0);
        EXPECT_EQ(section.initList(letter, int32_t(names.size())), 0);
        for (size_t i = 0; i < names.size(); ++i)
            std::strncpy(reinterpret_cast<char*>(section.entry(int32_t(i)) + SQLU_MEDIA_NAME_OFFSET), names[i].c_str(),
                         SQLU_MEDIA_TEXT - 1);
    }
    // The media get this section by address in setUp. The tests therefore declare Sources before
    // the medium, which is then destroyed first.
    ~Sources() { (void)section.term(); }
    sqluMediaSection section;
};

// Reads in binary up to the end of the file. A file that cannot be opened gives an empty string,
// so a comparison with expected bytes fails rather than the helper.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileMedia : public testing::Test {
protected:
    // The ofstream is a temporary: it is flushed and closed at the end of its statement, so the
    // bytes are on file before the path is returned. An existing file of that name is truncated.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = scratch.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    zqtest::ScratchFolder scratch{"filemedia"};
    // Fixture members outlive the locals of a test body, so media and sections using this pool are
    // destroyed before it.
    TestPool pool;
};

// The index rules of open, switch, close and count on three files read.
TEST_F(FileMedia, IndexRulesAsOneTable) {
    Sources sources(pool.pool, 'C', {file("a", "A"), file("b", "B"), file("c", "C")});
    sqluCSerializableFile media;
    ASSERT_EQ(media.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
    EXPECT_EQ(media.current(), -1);
    // The rows run in order on one medium, and each starts from the state the row before left. -1
    // advances and wraps (2 to 0), -2 advances but stays at the last entry, -3 looks for the next
    // ready entry, -4 changes nothing. A refused index answers -3012 and leaves the current entry
    // as it was. Inserting or moving a row changes what the later ones must expect. The lambdas
    // capture nothing, which lets them convert to the plain function pointer.
    struct Step {
        const char* what;
        int (*call)(sqluCSerializableFile&);
        int result;
        int32_t current;
    } steps[] = {
        {"open one", [](sqluCSerializableFile& m) { return m.iOpenMedia(1, SQLU_OPEN_READ, -1); }, 0, 1},
        {"open all", [](sqluCSerializableFile& m) { return m.iOpenMedia(-1, SQLU_OPEN_READ, -1); }, 0, 2},
        {"-1 wraps", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-1, -1); }, 0, 0},
        {"-1 on", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-1, -1); }, 0, 1},
        {"-2 on", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-2, -1); }, 0, 2},
        {"-2 at the last", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-2, -1); }, -2, 2},
        {"-4 nothing", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-4, -1); }, 0, 2},
        {"an index", [](sqluCSerializableFile& m) { return m.iSwitchMedia(0, -1); }, 0, 0},
        {"an index past the list", [](sqluCSerializableFile& m) { return m.iSwitchMedia(3, -1); }, -3012, 0},
        {"another negative index", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-7, -1); }, -3012, 0},
        {"open past the list", [](sqluCSerializableFile& m) { return m.iOpenMedia(5, SQLU_OPEN_READ, -1); }, -3012, 0},
        {"close past the list", [](sqluCSerializableFile& m) { return m.iCloseMedia(9); }, -3012, 0},
        {"count open", [](sqluCSerializableFile& m) { return m.iCountMedia(SQLU_MEDIUM_OPEN, 0x44); }, 3, 0},
        {"close the current", [](sqluCSerializableFile& m) { return m.iCloseMedia(-3); }, 0, 0},
        {"count after", [](sqluCSerializableFile& m) { return m.iCountMedia(SQLU_MEDIUM_OPEN, 0x44); }, 2, 0},
        {"-3 the next ready", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-3, -1); }, 0, 1},
        {"a closed one opens again", [](sqluCSerializableFile& m) { return m.iSwitchMedia(0, -1); }, 0, 0},
        {"close all", [](sqluCSerializableFile& m) { return m.iCloseMedia(-1); }, 0, 0},
        {"-3 with none left", [](sqluCSerializableFile& m) { return m.iSwitchMedia(-3, -1); }, SQLU_MEDIA_ALL_DONE, 0},
    };
    for (const Step& s : steps) {
        // EXPECT lets the table run on after a mismatch. Since state carries over, one wrong row
        // can make later rows fail too, so the first failing label is the one to look at.
        EXPECT_EQ(s.call(media), s.result) << s.what;
        EXPECT_EQ(media.current(), s.current) << s.what;
    }
    EXPECT_EQ(media.iTerm(), 0);
}

// A symbolic link is refused even though its target is a readable file. The flags tell the cases
// apart: the link leaves SQLU_MEDIUM_OPEN_FAILED, while the folder and the missing file leave no
// flag at all.
TEST_F(FileMedia, FolderLinkAndMissingFileAreRefused) {
    const std::string target = file("target", "secret");
    const std::string link = scratch.file("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    struct Case {
        std::string name;
        uint32_t flags;  // what the refused medium keeps
    } cases[] = {{scratch.folder("folder"), 0}, {link, SQLU_MEDIUM_OPEN_FAILED}, {scratch.file("missing"), 0}};
    for (const Case& c : cases) {
        Sources sources(pool.pool, 'C', {c.name});
        sqluCSerializableFile media;
        // setUp accepts the unusable names; the refusal comes with iOpenMedia.
        ASSERT_EQ(media.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
        EXPECT_EQ(media.iOpenMedia(0, SQLU_OPEN_READ, -1), SQLU_MEDIA_RC_NONE_OPEN) << c.name;
        EXPECT_EQ(media.flagsOf(0), c.flags) << c.name;
        EXPECT_EQ(media.current(), -1);
        // Starts at 7 so that the 0 checked below proves that the refused read sets the count
        // itself.
        uint32_t got = 7;
        char b[8];
        EXPECT_EQ(media.iReceiveBuffer(b, sizeof b, &got, -1), SQLU_MEDIA_RC_NOT_READY);
        EXPECT_EQ(got, 0u);
    }
}

// A FIFO named as an input file: its open waits for the writer as long as
// the time-out says (an open failure then, the FIFO closed), and reads what
// a writer that comes later writes, to its end.
TEST_F(FileMedia, AFifoWaitsForItsWriterWithinTheTimeOut) {
    const std::string fifo = scratch.file("input.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Sources sources(pool.pool, 'C', {fifo});
    {
        // The idle medium has a block of its own, so it is destroyed before the writer thread
        // starts and cannot be the reader which that thread finds.
        sqluCSerializableFile idle;
        ASSERT_EQ(idle.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
        EXPECT_EQ(idle.iOpenMedia(0, SQLU_OPEN_READ, 300), SQLU_MEDIA_RC_OPEN_FAILED) << "no writer came";
        EXPECT_EQ(idle.flagsOf(0), SQLU_MEDIUM_OPEN_FAILED);
        EXPECT_EQ(idle.current(), -1);
    }
    // Declared before the thread, which holds it by reference.
    std::atomic<bool> stop{false};
    zqtest::BoundedThread writer([&] {
        int fd = -1;
        // On a FIFO, a non-blocking open for writing fails as long as no process has it open for
        // reading. The loop thus retries every 5 ms until the medium's open is under way, or until
        // stop ends it.
        while (!stop && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        // Nine bytes are below the size POSIX guarantees to write whole, and they stay in the FIFO
        // after the writer closes because the reader still has it open.
        EXPECT_EQ(::write(fd, "late rows", 9), 9);
        ::close(fd);
    });
    sqluCSerializableFile in;
    ASSERT_EQ(in.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
    ASSERT_EQ(in.iOpenMedia(0, SQLU_OPEN_READ, -1), 0);
    EXPECT_EQ(in.flagsOf(0), 0x11u);
    // The medium's open returns only when a writer is there, so by now the thread has its
    // descriptor and the flag cannot cut its write short.
    stop = true;
    // Joining before the first read means that the bytes and the writer's close are both in place,
    // so the results below do not depend on timing.
    writer.join("the FIFO writer's end");
    char b[32];
    uint32_t got = 0;
    // Nine bytes for a 32-byte request is a success; the end is told by the next call.
    EXPECT_EQ(in.iReceiveBuffer(b, sizeof b, &got, -1), 0);
    EXPECT_EQ(std::string(b, got), "late rows");
    EXPECT_EQ(in.iReceiveBuffer(b, sizeof b, &got, -1), SQLU_MEDIA_END_OF_DATA);
    EXPECT_EQ(in.iTerm(), 0);
}

TEST_F(FileMedia, SectionWrittenThroughOneFileReadsBackThroughAnotherWithNoHeaders) {
    const std::string path = scratch.file("sections");
    sectiontest::Root sent;
    partloadtest::buildTree(sent, pool.pool);
    // The same tree sent to memory gives the reference bytes that the file is compared with.
    sectiontest::MemoryChannel memory;
    ASSERT_EQ(sent.transfer(&memory, SQLU_TRANSFER_SEND_DATA), 0);
    {
        // The writing medium and its list live in this block, so the file is ended before it is
        // read back.
        Sources sources(pool.pool, 'C', {path});
        sqluCSerializableFile out;
        ASSERT_EQ(out.setUp(&sources.section, SQLU_OPEN_WRITE, pool.pool), 0);
        ASSERT_EQ(out.iOpenMedia(0, SQLU_OPEN_WRITE, -1), 0);
        EXPECT_EQ(out.flagsOf(0), 0x21u);
        ASSERT_EQ(sent.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
        // The second transfer must append right behind the first, with no reopening in between.
        ASSERT_EQ(sent.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
        EXPECT_EQ(out.iTerm(), 0);
    }
    const std::vector<unsigned char> flat = memory.flat();
    const std::string once(flat.begin(), flat.end());
    EXPECT_EQ(readFile(path), once + once) << "the entries end to end, nothing between";
    Sources sources(pool.pool, 'C', {path});
    sqluCSerializableFile in;
    ASSERT_EQ(in.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
    ASSERT_EQ(in.iOpenMedia(0, SQLU_OPEN_READ, -1), 0);
    EXPECT_EQ(in.flagsOf(0), 0x11u);
    // Each pass receives into a fresh tree. With nothing between the two copies, the second pass
    // works only if the first consumed exactly its own bytes.
    for (int k = 0; k < 2; ++k) {
        sectiontest::Root got;
        ASSERT_EQ(got.init(pool.pool), 0);
        ASSERT_EQ(got.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
        EXPECT_EQ(partloadtest::describeTree(got), partloadtest::kTreeLine);
        (void)got.term();
    }
    sectiontest::Root past;
    ASSERT_EQ(past.init(pool.pool), 0);
    // Only a nonzero answer is required here, not a particular code.
    EXPECT_NE(past.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0) << "the file has no third section";
    (void)past.term();
    (void)sent.term();
    EXPECT_EQ(in.iTerm(), 0);
}

// With 100 bytes in the file and requests of 60, the calls give 60, then 40, then the end with 0.
// The short second read still answers 0, and reaching the end does not set SQLU_MEDIUM_FAILED.
TEST_F(FileMedia, OneReadPerCallAndTheEndWithoutMessage) {
    const std::string path = file("data", std::string(100, 'x'));
    Sources sources(pool.pool, 'C', {path});
    sqluCSerializableFile in;
    ASSERT_EQ(in.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
    // No entry is current yet, so -1 moves from -1 to entry 0.
    ASSERT_EQ(in.iSwitchMedia(-1, -1), 0) << "a switch opens the medium";
    char b[300];
    uint32_t got = 0;
    EXPECT_EQ(in.iReceiveBuffer(b, 60, &got, -1), 0);
    EXPECT_EQ(got, 60u);
    EXPECT_EQ(in.iReceiveBuffer(b, 60, &got, -1), 0);
    EXPECT_EQ(got, 40u);
    EXPECT_EQ(in.iReceiveBuffer(b, 60, &got, -1), SQLU_MEDIA_END_OF_DATA);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(in.flagsOf(0) & SQLU_MEDIUM_FAILED, 0u);
}

// ------------------------------------------------------------ pipes

class PipeMedia : public testing::Test {
protected:
    // With the escapes resolved, pm.a becomes \\.\pipe\pm.a, the form the pipe layer is given
    // everywhere in these tests.
    static std::string pipeName(const std::string& base) { return "\\\\.\\pipe\\" + base; }
    // A writer on the pipe layer: opens the pipe by name (the reader may
    // come later) and writes the pieces with a pause between them.
    static std::thread writer(const std::string& name, std::vector<std::string> pieces, int pauseMs = 0) {
        // Name and pieces are captured by value, since the thread runs on after this function has
        // returned.
        return std::thread([name, pieces, pauseMs] {
            SQLO_NPHANDLE h = nullptr;
            // The open fails until the pipe is there, so it is retried for up to a minute.
            const bool opened = zqtest::waitUntil(
                [&] { return sqloOpenNamedPipe(name.c_str(), 1, &h) == 0; }, "the writer's open of " + name,
                std::chrono::milliseconds(60000));
            if (!opened) return;
            for (const std::string& p : pieces) {
                size_t n = 0;
                EXPECT_EQ(sqloWriteNamedPipe(h, p.data(), p.size(), &n), 0);
                if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
            // Closing the writing end is what lets the reader see the end of the data.
            EXPECT_EQ(sqloCloseNamedPipe(h), 0);
        });
    }
    // Provides the run folder in which the pipes are made, so it must exist for the whole test.
    zqtest::KvtTestInstall install{1, {}, {}};
    TestPool pool;
};

// Reading takes two opens: the first creates the pipes, so that writers can find them, and the
// second connects for reading and adds SQLU_MEDIUM_READING to the flags.
TEST_F(PipeMedia, CreatedPipesReadToTheFullLengthAndEnd) {
    Sources sources(pool.pool, 'P', {pipeName("pm.a"), pipeName("pm.b")});
    // The sessions structure only points at this array. The create fills it and iTerm sets it back
    // to null, so it has to outlive the medium.
    SQLO_NPHANDLE handles[2] = {};
    sqluPipeSessions sessions{handles, 2};
    sqluCSerializablePipe media;
    ASSERT_EQ(media.setUp(&sources.section, &sessions, SQLU_OPEN_READ, 0, pool.pool), 0);
    ASSERT_EQ(media.iOpenMedia(-1, SQLU_OPEN_CREATE_PIPE, -1), 0);
    EXPECT_NE(handles[0], nullptr);
    EXPECT_NE(handles[1], nullptr);
    EXPECT_EQ(media.flagsOf(0), SQLU_PIPE_CREATED);
    std::thread a = writer(pipeName("pm.a"), {"12345", "67", "890"}, 20);
    // 70000 bytes exceed the usual 64 KB capacity of a Linux FIFO, so this writer can block until
    // the reader drains it.
    std::thread b = writer(pipeName("pm.b"), {std::string(70000, 'b')});
    ASSERT_EQ(media.iOpenMedia(-1, SQLU_OPEN_READ, -1), 0);
    EXPECT_EQ(media.flagsOf(0), SQLU_PIPE_CREATED | SQLU_MEDIUM_READING);
    char buffer[70001];
    uint32_t got = 0;
    ASSERT_EQ(media.iSwitchMedia(0, -1), 0);
    // One call gathers several writes: 5 + 2 bytes and 1 of the last piece make the 8 asked for.
    EXPECT_EQ(media.iReceiveBuffer(buffer, 8, &got, 3), 0);
    EXPECT_EQ(std::string(buffer, got), "12345678");
    // Unlike the file medium, a pipe can answer the end together with data: the remaining 2 bytes
    // arrive with this code, so a caller must use the count before stopping.
    EXPECT_EQ(media.iReceiveBuffer(buffer, 8, &got, 3), SQLU_MEDIA_END_OF_DATA);
    EXPECT_EQ(std::string(buffer, got), "90");
    ASSERT_EQ(media.iSwitchMedia(-1, -1), 0);
    // The request matches the data exactly, so it answers 0 and the end is not reported yet.
    EXPECT_EQ(media.iReceiveBuffer(buffer, 70000, &got, 3), 0);
    EXPECT_EQ(got, 70000u);
    // The joins follow the reads, because a blocked writer would never finish if it were waited
    // for first.
    a.join();
    b.join();
    EXPECT_EQ(media.iTerm(), 0);
    EXPECT_EQ(handles[0], nullptr) << "closed with the list";
}

TEST_F(PipeMedia, OpenByNameWaitsForThePipeUntilItsTimeOut) {
    // A pipe made after three attempts (of 300 ms each) is opened.
    Sources late(pool.pool, 'P', {pipeName("pm.late")});
    sqluCSerializablePipe media;
    // Without sessions the medium gets no created handles and opens the pipe by its name.
    ASSERT_EQ(media.setUp(&late.section, nullptr, SQLU_OPEN_READ, 0, pool.pool), 0);
    std::atomic<bool> done{false};
    std::thread maker([&] {
        // 750 ms falls between the second and third multiple of 300 ms, so the open has to retry
        // before it can succeed.
        std::this_thread::sleep_for(std::chrono::milliseconds(750));
        SQLO_NPHANDLE h = nullptr;
        EXPECT_EQ(sqloCreateNamedPipe(pipeName("pm.late").c_str(), 0, &h), 0);
        // The maker keeps its handle until the medium's open has been checked, so the pipe does
        // not go away under it.
        zqtest::waitUntil([&] { return done.load(); }, "the test's end", std::chrono::milliseconds(60000));
        EXPECT_EQ(sqloCloseNamedPipe(h), 0);
    });
    EXPECT_EQ(media.iOpenMedia(0, SQLU_OPEN_READ, -1), 0);
    // SQLU_PIPE_CREATED is absent, as this medium did not make the pipe.
    EXPECT_EQ(media.flagsOf(0), SQLU_MEDIUM_OPEN | SQLU_MEDIUM_READING);
    // Must be set before the join, or the maker would sit out its 60-second wait.
    done = true;
    maker.join();
    EXPECT_EQ(media.iTerm(), 0);

    // One that never comes ends at the time-out (6 units: two attempts).
    Sources never(pool.pool, 'P', {pipeName("pm.never")});
    sqluCSerializablePipe waiting;
    ASSERT_EQ(waiting.setUp(&never.section, nullptr, SQLU_OPEN_READ, 0, pool.pool), 0);
    EXPECT_EQ(waiting.iOpenMedia(0, SQLU_OPEN_READ, 6), SQLU_MEDIA_RC_OPEN_FAILED);
    EXPECT_EQ(waiting.current(), -1);

    // A bad name stays a bad name: nothing outside the run folder.
    Sources bad(pool.pool, 'P', {"../escape/..pipe"});
    sqluCSerializablePipe refused;
    ASSERT_EQ(refused.setUp(&bad.section, nullptr, SQLU_OPEN_READ, 0, pool.pool), 0);
    // A name refused at creation gives "none open", whereas the time-out above gives "open
    // failed".
    EXPECT_EQ(refused.iOpenMedia(0, SQLU_OPEN_CREATE_PIPE, -1), SQLU_MEDIA_RC_NONE_OPEN);
    EXPECT_EQ(refused.flagsOf(0), SQLU_PIPE_CREATE_FAILED);
    EXPECT_EQ(refused.iOpenMedia(0, SQLU_OPEN_WRITE, -1), SQLU_MEDIA_RC_NONE_OPEN) << "pipes are never opened to write";
}

// ------------------------------------------------------------ pipe I/O

class PipeIO : public PipeMedia {};

TEST_F(PipeIO, WholeReadsEndsTransientAnswersAndInterrupt) {
    SQLO_NPHANDLE h = nullptr;
    ASSERT_EQ(sqloCreateNamedPipe(pipeName("pio").c_str(), 0, &h), 0);
    char buffer[400];
    // The fill pattern and the preset count of 9 make visible whether the 0-byte read changes the
    // buffer and sets the count.
    std::memset(buffer, 0x5A, sizeof buffer);
    uint32_t got = 9;
    int32_t answer = 0;
    // A 0-byte read touches nothing.
    EXPECT_EQ(sqluPipeReadAll(h, buffer, 0, &got, 10, nullptr, &answer), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(buffer[0], 0x5A);
    // Pieces apart in time: the waits of 10 ms answer "no data" many times
    // and the read still completes.
    std::thread w = writer(pipeName("pio"), {std::string(40, 'a'), std::string(60, 'b')}, 150);
    // The call keeps its progress over the 150 ms gap: 40 bytes, repeated empty waits, then 60
    // more.
    EXPECT_EQ(sqluPipeReadAll(h, buffer, 100, &got, 10, nullptr, &answer), 0);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(std::string(buffer, 100), std::string(40, 'a') + std::string(60, 'b'));
    w.join();
    EXPECT_EQ(sqloCloseNamedPipe(h), 0);

    // 100 bytes, then the end, for a 300-byte read.
    ASSERT_EQ(sqloCreateNamedPipe(pipeName("pio2").c_str(), 0, &h), 0);
    std::thread w2 = writer(pipeName("pio2"), {std::string(100, 'c')});
    // Joining before reading works because h keeps the pipe open and 100 bytes fit in its buffer,
    // so they outlast the writer's close.
    w2.join();
    EXPECT_EQ(sqluPipeReadAll(h, buffer, 300, &got, 1000, nullptr, &answer), SQLU_MEDIA_END_OF_DATA);
    EXPECT_EQ(got, 100u);
    // An interrupt before a read.
    const volatile int32_t interrupted = 1;
    // The pipe is already at its end, yet the answer is the interrupt, so the flag is looked at
    // before any read.
    EXPECT_EQ(sqluPipeReadAll(h, buffer, 10, &got, 10, &interrupted, &answer), SQLU_MEDIA_RC_INTERRUPTED);
    EXPECT_EQ(sqloCloseNamedPipe(h), 0);
}

}  // namespace
