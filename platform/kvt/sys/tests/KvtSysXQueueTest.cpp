// Queues between processes behind the queue calls: the command line's link
// to its back end played by two processes (option record, twenty 117,772-byte
// elements echoed whole and in order), a reader of a dead writer timing out
// on the clock, a socket left by a killed owner replaced by the next create,
// the private run folder, a datagram of another user dropped, and the
// engine queue of an instance with its fixed-length requests. Then the
// queues under hostile peers: datagrams whose length word lies, a flood of
// another user's datagrams summarised in the log, and a run folder that
// another user took first.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "kvtchildrun.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqloproc.h"
#include "sqloque.h"

namespace {

constexpr uint32_t kElement = 117772;
constexpr uint32_t kOptionRecord = 1092;

bool busy(int rc) { return rc == SQLO_QUEUE_FULL || rc == SQLO_QUEUE_NO_BUFFER || rc == SQLO_QUEUE_BUSY; }

int writeRetrying(SQLO_QUE_DESC* queue, const std::vector<char>& element) {
    int rc = 0;
    for (int attempt = 0; attempt < 1024 && busy(rc = sqlowque(queue, element.data(), SQLO_QUE_PRIORITY_CONTROL));
         ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return rc;
}

int readInto(SQLO_QUE_DESC* queue, std::vector<char>& area, int32_t timeout) {
    uint32_t size = static_cast<uint32_t>(area.size());
    std::memcpy(area.data(), &size, sizeof size);
    return sqlorque2(queue, area.data(), SQLO_QUE_READ_CLIENT, timeout);
}

// An element whose first word is its whole length, then bytes that tell
// the element's number and each byte's place.
std::vector<char> element(uint32_t size, int number) {
    std::vector<char> e(size);
    std::memcpy(e.data(), &size, sizeof size);
    for (uint32_t k = 4; k < size; ++k) e[k] = static_cast<char>((number * 31 + k) % 251);
    return e;
}

// A datagram socket connected to a queue's socket path, as any process of
// the user can make one; -1 when it cannot connect.
int connectedTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

bool waitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class KvtXQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.file("xq/log"));  // the diagnostic log of dropped elements
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", "xq", 1);
    }
    void TearDown() override {
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
        kvtClockReset();
    }
    std::string run(const std::string& name = "") const {
        return root_.file("xq/run") + (name.empty() ? "" : "/" + name);
    }

    zqtest::ScratchFolder root_{"kvtxq"};
};

TEST_F(KvtXQueueTest, TwoProcessesPlayTheBackEndLink) {
    const std::string id = std::to_string(getpid() % 100000 + 1);
    kvttest::ChildRun backEnd;
    pid_t peer = backEnd.start({"backend", id, "20"});
    ASSERT_GT(peer, 0);
    SQLO_QUE_DESC request{}, input{}, reply{};
    ASSERT_TRUE(waitFor([&] { return sqloDoesQueExist(0, ("I22" + id).c_str()) == 0; }));
    ASSERT_EQ(sqloOpenQue(0, &request, ("R11" + id).c_str(), SQLO_QUE_OPEN_WRITE), 0);
    ASSERT_EQ(sqloOpenQue(0, &input, ("I22" + id).c_str(), SQLO_QUE_OPEN_WRITE), 0);
    char replyName[SQLO_QUEUE_NAME_SIZE] = {};
    std::snprintf(replyName, sizeof replyName, "O33%d", getpid());
    ASSERT_EQ(sqloique(&reply, replyName, SQLO_QUE_CREATE_DEFAULT), 0);
    EXPECT_EQ(reply.kind, 2u);

    std::vector<char> option = element(kOptionRecord, 0);
    uint32_t self = static_cast<uint32_t>(getpid());
    std::memcpy(option.data() + 4, &self, sizeof self);
    ASSERT_EQ(writeRetrying(&request, option), 0);
    std::vector<char> echo(kOptionRecord);
    ASSERT_EQ(readInto(&reply, echo, 30), 0);
    EXPECT_TRUE(echo == option);

    std::thread sender([&] {
        for (int i = 1; i <= 20; ++i) ASSERT_EQ(writeRetrying(&input, element(kElement, i)), 0) << i;
    });
    std::vector<char> area(kElement);
    int whole = 0;
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(readInto(&reply, area, 30), 0) << i;
        whole += area == element(kElement, i);
    }
    sender.join();
    EXPECT_EQ(whole, 20);  // each whole, in order
    EXPECT_EQ(kvttest::ChildRun::wait(peer), 0);

    // The writer is gone: a read times out on the clock.
    kvtClockSetScale(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readInto(&reply, area, 20), SQLO_TIMED_OUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(readInto(&reply, area, 0), SQLO_QUEUE_EMPTY);
    EXPECT_EQ(sqloDoesQueExist(0, ("R11" + id).c_str()), SQLO_QUEUE_NOT_FOUND);
    EXPECT_EQ(sqlowque(&request, option.data(), SQLO_QUE_PRIORITY_CONTROL), SQLO_QUEUE_NOT_FOUND);
    EXPECT_EQ(sqlocque(&request), 0);
    EXPECT_EQ(sqlocque(&input), 0);
    EXPECT_EQ(sqlodque(&reply), 0);
    EXPECT_FALSE(std::filesystem::exists(run(std::string(replyName) + ".que")));
}

TEST_F(KvtXQueueTest, AKilledOwnersSocketIsReplacedByTheNextCreate) {
    kvttest::ChildRun owner;
    pid_t pid = owner.start({"holdqueue", "R11777"});
    ASSERT_TRUE(waitFor([&] { return owner.folder().exists("ready"); }));
    char name[SQLO_QUEUE_NAME_SIZE] = "R11777";
    SQLO_QUE_DESC queue{};
    EXPECT_EQ(sqloDoesQueExist(0, name), 0);
    EXPECT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), SQLO_ALREADY_EXISTS);  // its owner lives
    kill(pid, SIGKILL);
    kvttest::ChildRun::wait(pid);
    EXPECT_TRUE(std::filesystem::exists(run("R11777.que")));  // left behind
    EXPECT_EQ(sqloDoesQueExist(0, name), SQLO_QUEUE_NOT_FOUND);
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    EXPECT_EQ(sqloDoesQueExist(0, name), 0);
    std::vector<char> e = element(64, 1), area(64);
    ASSERT_EQ(sqlowque(&queue, e.data(), 0), 0);
    ASSERT_EQ(readInto(&queue, area, 0), 0);
    EXPECT_TRUE(area == e);
    EXPECT_EQ(sqlodque(&queue), 0);
}

TEST_F(KvtXQueueTest, TheRunFolderAndSocketsAreTheOwnersOnlyAndLongElementsAreTaken) {
    char name[SQLO_QUEUE_NAME_SIZE] = "O33mine";
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    struct stat st {};
    ASSERT_EQ(lstat(run().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat(run("O33mine.que").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An element longer than the area: what fits, its own length, the code;
    // the next read gets the next element.
    std::vector<char> longer = element(200, 1), next = element(16, 2), area(100);
    ASSERT_EQ(sqlowque(&queue, longer.data(), 0), 0);
    ASSERT_EQ(sqlowque(&queue, next.data(), 0), 0);
    EXPECT_EQ(readInto(&queue, area, 0), SQLO_QUEUE_GONE);
    EXPECT_TRUE(std::equal(area.begin(), area.end(), longer.begin()));
    ASSERT_EQ(readInto(&queue, area, 0), 0);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), area.begin()));
    std::vector<char> tooBig = element(kElement + 4, 3), tooShort(4, 0);
    EXPECT_EQ(sqlowque(&queue, tooBig.data(), 0), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlowque(&queue, tooShort.data(), 0), SQLO_CALL_FAILED);
    char bad[SQLO_QUEUE_NAME_SIZE] = "../escape";
    SQLO_QUE_DESC other{};
    EXPECT_EQ(sqloique(&other, bad, SQLO_QUE_CREATE_DEFAULT), SQLO_PATH_NOT_VALID);
    EXPECT_EQ(sqlodque(&queue), 0);
}

TEST_F(KvtXQueueTest, ADatagramOfAnotherUserIsDropped) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    char name[SQLO_QUEUE_NAME_SIZE] = "R11foreign";
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    // A socket connected here and handed to a process of another user: the
    // folder keeps such a process out, the credentials check keeps its data out.
    const int fd = connectedTo(run("R11foreign.que"));
    ASSERT_GE(fd, 0);
    std::vector<char> foreign = element(16, 9), own = element(16, 1), area(64);
    pid_t child = fork();
    if (child == 0) {
        int passcred = 1;
        setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &passcred, sizeof passcred);
        _exit(setuid(65534) == 0 && send(fd, foreign.data(), foreign.size(), 0) == 16 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    close(fd);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(sqlowque(&queue, own.data(), 0), 0);
    ASSERT_EQ(readInto(&queue, area, 5), 0);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), area.begin()));  // the foreign one never came
    EXPECT_EQ(readInto(&queue, area, 0), SQLO_QUEUE_EMPTY);
    EXPECT_EQ(sqlodque(&queue), 0);
}

TEST_F(KvtXQueueTest, TheEngineQueueOfAnInstanceTakesFixedLengthRequests) {
    struct Case {
        uint32_t nodeFlag;
        uint32_t node;
        const char* created;
    };
    for (const Case& c : {Case{0, 0, "_QUE_SQLEDBMQUE"}, Case{SQLO_QUE_NODE_PARTITIONED, 3, "_QUE_SQLEDBMQUE.3"}}) {
        kvttest::ChildRun engine;
        pid_t pid = engine.start({"engine", c.created});
        ASSERT_TRUE(waitFor([&] { return engine.folder().exists("ready"); })) << c.created;
        SQLO_QUE_DESC queue{};
        ASSERT_EQ(sqloOpenMLNQue("xq", &queue, "_QUE_SQLEDBMQUE", 1, c.nodeFlag, c.node), 0) << c.created;
        EXPECT_EQ(queue.kind, 3u);
        // The cluster library's termination request: its first word is a
        // request number, not a length; exactly 16 bytes go.
        uint32_t terminate[4] = {596, 101, 0, 0};
        EXPECT_EQ(sqlowque(&queue, terminate, 16), 0);
        EXPECT_EQ(kvttest::ChildRun::wait(pid), 0);
        EXPECT_EQ(engine.folder().read("request"), "596 101 0 0");
        EXPECT_EQ(sqloCloseInstanceQueues("xq", c.nodeFlag, c.node), 0);
        EXPECT_EQ(sqlowque(&queue, terminate, 16), SQLO_QUEUE_NO_HANDLE);  // closed
    }
    SQLO_QUE_DESC queue{};
    EXPECT_EQ(sqloOpenMLNQue("xq", &queue, "_QUE_SQLEDBMQUE", 1, 0, 0), SQLO_QUEUE_NOT_FOUND);  // no engine runs
    EXPECT_EQ(sqloOpenMLNQue("../x", &queue, "_QUE_SQLEDBMQUE", 1, 0, 0), SQLO_INSTANCE_NOT_VALID);
}

// A datagram straight to a queue's socket; false when it did not go.
bool sendRaw(const std::string& path, const void* bytes, size_t size) {
    const int fd = connectedTo(path);
    const bool sent = fd >= 0 && send(fd, bytes, size, 0) == static_cast<ssize_t>(size);
    if (fd >= 0) close(fd);
    return sent;
}

// Long elements that end in zero bytes (a fixed record with a short text)
// travel without them and are read back whole; other shapes as they are.
TEST_F(KvtXQueueTest, AnElementsZeroTailTravelsAsItsLengthAndIsPutBack) {
    char name[SQLO_QUEUE_NAME_SIZE] = "O33tail";
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    const auto shaped = [](uint32_t size, uint32_t textEnd, bool lastByte) {
        std::vector<char> e(size, 0);
        std::memcpy(e.data(), &size, sizeof size);
        for (uint32_t k = 4; k < textEnd; ++k) e[k] = static_cast<char>('a' + k % 26);
        if (lastByte) e[size - 1] = 'z';
        return e;
    };
    struct Case {
        uint32_t size, textEnd;
        bool lastByte;
    } cases[] = {{65552, 40, false}, {65552, 4, false}, {65552, 40, true}, {4097, 4000, false},
                 {kElement, 70000, false}, {100, 10, false}, {65552, 65552, false}};
    for (const Case& c : cases) {
        const std::vector<char> sent = shaped(c.size, c.textEnd, c.lastByte);
        ASSERT_EQ(sqlowque(&queue, sent.data(), 0), 0) << c.size << " " << c.textEnd;
        std::vector<char> area(kElement, 'x');
        ASSERT_EQ(readInto(&queue, area, 5), 0) << c.size << " " << c.textEnd;
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), area.begin())) << c.size << " " << c.textEnd;
    }
    // Read into an area shorter than the element: what fits, zeros put back.
    const std::vector<char> sent = shaped(65552, 40, false);
    ASSERT_EQ(sqlowque(&queue, sent.data(), 0), 0);
    std::vector<char> small(1000, 'x');
    EXPECT_EQ(readInto(&queue, small, 5), SQLO_QUEUE_GONE);
    EXPECT_TRUE(std::equal(small.begin() + 4, small.end(), sent.begin() + 4));
    EXPECT_EQ(sqlodque(&queue), 0);
}

// The wire form: a writer's datagram of a zero-tailed element is as long as
// its bytes up to the last non-zero one, its length word flagged.
TEST_F(KvtXQueueTest, AZeroTailedElementsDatagramIsShort) {
    char made[SQLO_QUEUE_NAME_SIZE] = "O33runs";  // the run folder, as the layer makes it
    SQLO_QUE_DESC own{};
    ASSERT_EQ(sqloique(&own, made, SQLO_QUE_CREATE_DEFAULT), 0);
    const std::string path = run("O33wire.que");
    const int reader = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloOpenQue(0, &queue, "O33wire", SQLO_QUE_OPEN_WRITE), 0);
    std::vector<char> e(65552, 0);
    const uint32_t size = 65552;
    std::memcpy(e.data(), &size, sizeof size);
    std::memcpy(e.data() + 16, "a row", 5);
    ASSERT_EQ(sqlowque(&queue, e.data(), 0), 0);
    std::vector<char> got(70000);
    const ssize_t n = recv(reader, got.data(), got.size(), 0);
    EXPECT_EQ(n, 21);
    uint32_t word = 0;
    std::memcpy(&word, got.data(), sizeof word);
    EXPECT_EQ(word, size | 0x80000000u);
    EXPECT_EQ(sqlocque(&queue), 0);
    close(reader);
    unlink(path.c_str());
    EXPECT_EQ(sqlodque(&own), 0);
}

class ReliabilityMendsQueues : public KvtXQueueTest {
protected:
    void SetUp() override {
        KvtXQueueTest::SetUp();
        sqltSetDiagPath(root_.file("xq/log").c_str());
    }
    void TearDown() override {
        sqltSetDiagPath(nullptr);
        KvtXQueueTest::TearDown();
    }

    // The diagnostic log's entries about dropped datagrams.
    size_t dropEntries() const {
        std::vector<kvttest::DiagEntry> entries;
        const std::string log = root_.exists("xq/log/kvtdiag.log") ? root_.read("xq/log/kvtdiag.log") : "";
        EXPECT_TRUE(kvttest::readEntries(log, entries)) << log;
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const kvttest::DiagEntry& e) {
            return e.body.find("dropped") != std::string::npos;
        }));
    }
};

TEST_F(ReliabilityMendsQueues, ADatagramWhoseLengthWordLiesIsDropped) {
    char name[SQLO_QUEUE_NAME_SIZE] = "R11liar";
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    const std::string path = run("R11liar.que");
    const uint32_t claimsAll[2] = {0xFFFFFFFFu, 0};  // 8 bytes that claim 4,294,967,295
    const uint32_t claimsLess[4] = {8, 1, 2, 3};     // 16 bytes that claim 8
    const char tooShort[2] = {2, 0};                 // no room for a length word
    const uint32_t tailLies[4] = {8 | 0x80000000u, 1, 2, 3};  // a zero tail shorter than what came
    ASSERT_TRUE(sendRaw(path, claimsAll, sizeof claimsAll));
    ASSERT_TRUE(sendRaw(path, claimsLess, sizeof claimsLess));
    ASSERT_TRUE(sendRaw(path, tooShort, sizeof tooShort));
    ASSERT_TRUE(sendRaw(path, tailLies, sizeof tailLies));
    const std::vector<char> own = element(16, 1);
    ASSERT_EQ(sqlowque(&queue, own.data(), 0), 0);
    std::vector<char> area(64);
    ASSERT_EQ(readInto(&queue, area, 5), 0);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), area.begin())) << "a lying element was read";
    EXPECT_EQ(readInto(&queue, area, 0), SQLO_QUEUE_EMPTY);
    EXPECT_EQ(dropEntries(), 1u) << "four drops at once make one entry";
    EXPECT_EQ(sqlodque(&queue), 0);
}

TEST_F(ReliabilityMendsQueues, AFloodOfAnotherUsersDatagramsIsSummarised) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    char name[SQLO_QUEUE_NAME_SIZE] = "R11flood";
    SQLO_QUE_DESC queue{};
    ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0);
    const int fd = connectedTo(run("R11flood.que"));
    ASSERT_GE(fd, 0);
    // The reader drains the flood while another user's process sends it.
    constexpr int kFlood = 2000;
    std::vector<char> foreign = element(16, 9), own = element(16, 1), area(64);
    pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0) _exit(1);
        for (int i = 0; i < kFlood;)
            if (send(fd, foreign.data(), foreign.size(), 0) == 16) ++i;
            else if (errno != EAGAIN && errno != ENOBUFS && errno != EINTR) _exit(2);
        _exit(0);
    }
    EXPECT_EQ(readInto(&queue, area, 0), SQLO_QUEUE_EMPTY);
    int status = -1;
    while (waitpid(child, &status, WNOHANG) == 0) EXPECT_EQ(readInto(&queue, area, 0), SQLO_QUEUE_EMPTY);
    close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    while (readInto(&queue, area, 0) != SQLO_QUEUE_EMPTY) {
    }
    ASSERT_EQ(sqlowque(&queue, own.data(), 0), 0);
    ASSERT_EQ(readInto(&queue, area, 5), 0);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), area.begin()));
    EXPECT_LE(dropEntries(), 2u) << kFlood << " foreign datagrams";
    EXPECT_GE(dropEntries(), 1u);
    EXPECT_EQ(sqlodque(&queue), 0);
}

// Queues without an instance, in a temporary and a home folder of the test's own.
class ReliabilityMendsRunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "TMPDIR"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        std::filesystem::create_directories(root_.file("tmp"));
        std::filesystem::create_directories(root_.file("home"));
        setenv("TMPDIR", root_.file("tmp").c_str(), 1);
        setenv("HOME", root_.file("home").c_str(), 1);
        unsetenv("KVTINSTANCE");
    }
    void TearDown() override {
        unsetenv("HOME");
        unsetenv("TMPDIR");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    std::string taken() const { return root_.file("tmp/kvtrun-" + std::to_string(geteuid())); }

    zqtest::ScratchFolder root_{"kvtrunfolder"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ReliabilityMendsRunFolder, ANameTakenInTheTemporaryFolderLeavesTheQueuesWorking) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> take;
    };
    std::vector<Case> cases = {
        {"a link to another folder",
         [&](const std::string& at) { std::filesystem::create_directory_symlink(root_.path(), at); }},
        {"a folder open to others",
         [](const std::string& at) {
             mkdir(at.c_str(), 0700);
             chmod(at.c_str(), 0777);
         }},
    };
    if (geteuid() == 0)
        cases.push_back({"another user's private folder", [](const std::string& at) {
                             mkdir(at.c_str(), 0700);
                             EXPECT_EQ(chown(at.c_str(), 65534, 65534), 0);
                         }});
    for (const Case& c : cases) {
        std::filesystem::remove_all(taken());
        c.take(taken());
        char name[SQLO_QUEUE_NAME_SIZE] = "R11taken";
        SQLO_QUE_DESC queue{};
        ASSERT_EQ(sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT), 0) << c.what;
        const std::vector<char> own = element(16, 1);
        std::vector<char> area(64);
        ASSERT_EQ(sqlowque(&queue, own.data(), 0), 0) << c.what;  // through the socket's path
        ASSERT_EQ(readInto(&queue, area, 5), 0) << c.what;
        EXPECT_TRUE(std::equal(own.begin(), own.end(), area.begin())) << c.what;
        struct stat st {};
        ASSERT_EQ(lstat(root_.file("home/.kvtrun").c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
        EXPECT_TRUE(root_.exists("home/.kvtrun/R11taken.que")) << c.what;
        EXPECT_EQ(sqlodque(&queue), 0) << c.what;
    }
}

}  // namespace
