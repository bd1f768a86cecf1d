// The operating-system services objects: the file and its lock between two
// processes, the message queue between processes as the Java launcher's
// channel uses it (resource file, lock file, queue), the loaded library,
// the processor counts and the one-time set-up.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ScratchFolder.h"
#include "kvtchildrun.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "sqloenv.h"

namespace {

// Drives the file, queue, library and processor services and checks the code that each call
// answers. The parameter structures carry this version stamp, and a different one is refused with
// OSS_VERSION_NOT_VALID. The Channel class joins the parts: the resource file gives the queue's
// key, the lock file is locked, and only then is the queue created; its end destroys the queue
// before it releases the lock. Child processes act as the peer that meets the held lock or puts a
// message into the queue.
constexpr uint32_t kStamp = static_cast<uint32_t>(OSS_VERSION_STAMP);
// Goes with the resource file's path into ossIPCGetQueResID, which fills in the queue's key.
constexpr uint32_t kKeyId = 106;
// The size of every message that this process puts; four of them fill a queue of 4096 bytes.
constexpr uint32_t kMessage = 1024;

// The structure borrows the string's characters, so the path must outlive it and stay unchanged.
// 0x180 is 0600 in octal, read and write for the owner alone.
OSSFileOpenParam openParam(const std::string& path) {
    return OSSFileOpenParam{kStamp, path.c_str(), OSS_FILE_MODE_READWRITE, OSS_FILE_OPEN_ALWAYS, 0, 0x180};
}

TEST(OssFileTest, ANewFileIsTheOwnersOnlyAndALinkAtThePathIsNotFollowed) {
    zqtest::ScratchFolder folder("ossfile");
    OSSHFile file;
    std::string path = folder.file("kvtlnchr.res");
    OSSFileOpenParam param = openParam(path);
    ASSERT_EQ(file.open(&param), 0);
    EXPECT_EQ(file.open(&param), SQLO_CALL_FAILED);  // holds a file already
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    uint32_t owner = 0;
    EXPECT_EQ(file.ownerId(&owner), 0);
    EXPECT_EQ(owner, geteuid());
    EXPECT_EQ(file.close(), 0);
    // Closing gives the handle up, so a second close and a question for the owner both answer
    // SQLO_BAD_HANDLE.
    EXPECT_EQ(file.close(), SQLO_BAD_HANDLE);
    EXPECT_EQ(file.ownerId(&owner), SQLO_BAD_HANDLE);
    std::string target = folder.write("elsewhere", "keep");
    std::string planted = folder.file("planted.lck");
    std::filesystem::create_symlink(target, planted);
    OSSFileOpenParam throughLink = openParam(planted);
    // The target exists and could be opened, so only the link itself can be the reason for the
    // failure. The unchanged text shows that the target was not truncated on the way.
    EXPECT_NE(file.open(&throughLink), 0);
    EXPECT_EQ(folder.read("elsewhere"), "keep");
    OSSFileOpenParam unstamped = param;
    // All other fields are those of the open that succeeded, and the object holds no file, so the
    // code can come only from the stamp.
    unstamped.version = 0x0131A628;
    EXPECT_EQ(file.open(&unstamped), OSS_VERSION_NOT_VALID);
    EXPECT_EQ(ossFileDelete(path.c_str()), 0);
    EXPECT_EQ(ossFileDelete(path.c_str()), SQLO_NOT_FOUND);
}

TEST(OssFileTest, TheLockKeepsAnotherProcessAndAnotherOpenOut) {
    zqtest::ScratchFolder folder("osslock");
    std::string path = folder.file("kvtlnchr.lck");
    OSSHFile holder, second;
    OSSFileOpenParam param = openParam(path);
    ASSERT_EQ(holder.open(&param), 0);
    ASSERT_EQ(holder.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE), 0);
    kvttest::ChildRun peer;
    // The child answers 5 while the lock is held here and 0 once it has been released.
    EXPECT_EQ(peer.run({"osslock", path}), 5);
    ASSERT_EQ(second.open(&param), 0);
    // The lock belongs to the open file, not to the process. Record locks owned by the process, as
    // fcntl sets them, would let this second lock through.
    EXPECT_EQ(second.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE), SQLO_SHARING_VIOLATION);
    EXPECT_EQ(second.lock(3, OSS_LOCK_IMMEDIATE), SQLO_CALL_FAILED);
    ASSERT_EQ(holder.unlock(), 0);
    EXPECT_EQ(peer.run({"osslock", path}), 0);
}

// The launcher's channel as its Java natives build it: a resource file whose
// key names the queue, and a lock file held for the queue's lifetime.
class Channel {
public:
    explicit Channel(const zqtest::ScratchFolder& folder)
        : resource_(folder.file("user-session-kvtlnchr.res")), lock_(folder.file("user-session-kvtlnchr.lck")) {}

    // Either everything is set up or nothing stays held: each later failure releases the lock and
    // closes its file. A call on a channel already set up answers 0 and does nothing.
    int init() {
        if (initialised_) return 0;
        OSSHFile resource;
        OSSFileOpenParam resourceParam = openParam(resource_);
        // The file is opened only to make sure that it exists, since a key cannot be had for an
        // absent one. It need not stay open afterwards.
        if (resource.open(&resourceParam) != 0 || resource.close() != 0) return -1;
        create_ = OSSIPCQueueCreateParam{kStamp, {kStamp, 0}, 4096, 51};
        if (ossIPCGetQueResID(resource_.c_str(), kKeyId, &create_.resID) != 0) return -1;
        OSSFileOpenParam lockParam = openParam(lock_);
        if (lockFile_.open(&lockParam) != 0) return -1;
        // The lock has to come before the queue, because creating a queue replaces one that
        // already exists under the key. Without it a second launcher would destroy the queue of a
        // running one.
        if (lockFile_.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE) != 0) {
            lockFile_.close();
            return -1;
        }
        if (queue_.create(&create_) != 0) {
            lockFile_.unlock();
            lockFile_.close();
            return -1;
        }
        initialised_ = true;
        return 0;
    }

    int terminate() {
        if (!initialised_) return -1;
        // Cleared before anything is torn down, so later sends and receives answer a failure
        // without using the queue.
        initialised_ = false;
        // The queue goes while the lock is still held; otherwise a new owner could create its
        // queue under the same key and lose it to this call.
        if (queue_.destroy() != 0) return -1;
        lockFile_.unlock();
        lockFile_.close();
        ossFileDelete(lock_.c_str());
        ossFileDelete(resource_.c_str());
        return 0;
    }

    int send(const std::string& text) {
        // The area starts as zeros and at most 1023 bytes are copied, so a terminator always
        // remains. The whole 1024 bytes are sent however short the text is.
        char message[kMessage] = {};
        std::memcpy(message, text.data(), std::min<size_t>(text.size(), kMessage - 1));
        return initialised_ && queue_.put(message, kMessage) == 0 ? 0 : -1;
    }

    std::string receive() {
        char area[kMessage];
        uint32_t received = 0;
        // A failure is answered as a text of its own, which keeps it apart from an empty message.
        if (!initialised_ || queue_.get(area, kMessage, &received, OSS_WAIT_FOREVER) != 0) return "<null>";
        // The area is not initialised, so the search for the terminator must stop at the number of
        // bytes received.
        return std::string(area, strnlen(area, std::min<uint32_t>(received, kMessage - 1)));
    }

    key_t key() const { return create_.resID.key; }
    const std::string& resource() const { return resource_; }
    const std::string& lock() const { return lock_; }
    OSSHIPCQueue& queue() { return queue_; }

private:
    std::string resource_, lock_;
    OSSIPCQueueCreateParam create_{};
    OSSHFile lockFile_;
    OSSHIPCQueue queue_;
    bool initialised_ = false;
};

TEST(OssIpcQueueTest, TheLaunchersChannelFromInitToTerminate) {
    zqtest::ScratchFolder folder("osschannel");
    Channel channel(folder);
    EXPECT_EQ(channel.terminate(), -1);  // not initialised
    ASSERT_EQ(channel.init(), 0);
    // With no flags msgget only looks a queue up, so an id proves that the queue exists under this
    // key.
    int id = msgget(channel.key(), 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(channel.init(), 0);  // the second changes nothing
    EXPECT_EQ(msgget(channel.key(), 0), id);
    msqid_ds state{};
    ASSERT_EQ(msgctl(id, IPC_STAT, &state), 0);
    EXPECT_EQ(state.msg_qbytes, 4096u);
    EXPECT_EQ(state.msg_perm.mode & 0777, 0600u);

    std::string text;
    for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(channel.send(text), 0);
    // Of the 2000 characters sent, the first 1023 arrive, as the last byte of the message is kept
    // for the terminator.
    EXPECT_EQ(channel.receive(), text.substr(0, 1023));

    kvttest::ChildRun other;
    EXPECT_EQ(other.run({"osslock", channel.lock()}), 5);  // the channel is taken
    // The peer is given nothing but the resource file's path and the text, and has to reach the
    // queue from that.
    EXPECT_EQ(other.run({"ossput", channel.resource(), "from the peer"}), 0);
    EXPECT_EQ(channel.receive(), "from the peer");

    ASSERT_EQ(channel.terminate(), 0);
    EXPECT_LT(msgget(channel.key(), 0), 0);
    EXPECT_FALSE(folder.exists("user-session-kvtlnchr.res"));
    EXPECT_FALSE(folder.exists("user-session-kvtlnchr.lck"));
    EXPECT_EQ(channel.send("late"), -1);
}

TEST(OssIpcQueueTest, AGetBlockedInOneThreadReturnsWhenAnotherDestroysTheQueue) {
    zqtest::ScratchFolder folder("ossdestroy");
    Channel channel(folder);
    ASSERT_EQ(channel.init(), 0);
    std::atomic<int> rc{1};
    std::thread reader([&] {
        char area[kMessage];
        // Calls the queue directly, because receive() would hide the code behind its text and
        // would read the flag that terminate() changes in the other thread.
        rc = channel.queue().get(area, kMessage, nullptr, OSS_WAIT_FOREVER);
    });
    // Gives the reader time to be waiting inside the call before the queue is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(channel.terminate(), 0);
    reader.join();
    EXPECT_EQ(rc, SQLO_QUEUE_NO_HANDLE);
}

TEST(OssIpcQueueTest, AFullQueueASmallAreaAndTheWaitsAnswerTheirCodes) {
    zqtest::ScratchFolder folder("osswaits");
    Channel channel(folder);
    ASSERT_EQ(channel.init(), 0);
    OSSHIPCQueue& queue = channel.queue();
    char message[kMessage] = "m";
    // The loop counts the puts that succeed; its bound of ten ends it even if the queue never
    // reports that it is full.
    int rc = 0, put = 0;
    while (put < 10 && (rc = queue.put(message, kMessage)) == 0) ++put;
    EXPECT_EQ(put, 4);  // 4096 bytes hold four messages
    EXPECT_EQ(rc, SQLO_QUEUE_FULL);
    char small[16];
    // Starts at 7, so that the 0 expected below must have been written by the call.
    uint32_t received = 7;
    EXPECT_EQ(queue.get(small, sizeof small, &received, OSS_NO_WAIT), SQLO_AREA_TOO_SMALL);
    EXPECT_EQ(received, 0u);
    char area[kMessage];
    for (int i = 0; i < put; ++i) ASSERT_EQ(queue.get(area, kMessage, &received, OSS_NO_WAIT), 0);  // none was lost
    EXPECT_EQ(received, kMessage);
    EXPECT_EQ(queue.get(area, kMessage, &received, OSS_NO_WAIT), SQLO_QUEUE_EMPTY);
    // At scale 1000 the wait of 20000 ms lasts about 20 ms of real time, far below the five
    // seconds allowed.
    kvtClockSetScale(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.get(area, kMessage, &received, 20000), SQLO_TIMED_OUT);  // 20 s of engine time
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    kvtClockReset();
    EXPECT_EQ(queue.get(area, kMessage, &received, -2), SQLO_CALL_FAILED);
    ASSERT_EQ(channel.terminate(), 0);
}

TEST(OssIpcQueueTest, AQueueLeftUnderTheKeyIsReplacedNotShared) {
    zqtest::ScratchFolder folder("ossstale");
    std::string resource = folder.write("kvtlnchr.res", "");
    OSSIPCQueueCreateParam create{kStamp, {kStamp, 0}, 4096, 51};
    ASSERT_EQ(ossIPCGetQueResID(resource.c_str(), kKeyId, &create.resID), 0);
    int stale = msgget(create.resID.key, IPC_CREAT | 0600);  // as a crashed owner left it
    ASSERT_GE(stale, 0);
    // msgsnd wants a structure that begins with a long type greater than zero; the size passed
    // with it counts the text alone.
    struct {
        long type;
        char text[4];
    } old{1, "old"};
    ASSERT_EQ(msgsnd(stale, &old, sizeof old.text, 0), 0);
    OSSHIPCQueue queue;
    ASSERT_EQ(queue.create(&create), 0);
    char area[kMessage];
    EXPECT_EQ(queue.get(area, kMessage, nullptr, OSS_NO_WAIT), SQLO_QUEUE_EMPTY);  // nothing of the old one
    EXPECT_NE(msgget(create.resID.key, 0), stale);
    EXPECT_EQ(queue.destroy(), 0);
    EXPECT_EQ(queue.destroy(), SQLO_BAD_HANDLE);
    OSSIPCQueResID unstamped{0, 0};
    EXPECT_EQ(ossIPCGetQueResID(resource.c_str(), kKeyId, &unstamped), OSS_VERSION_NOT_VALID);
    OSSIPCQueResID missing{kStamp, 0};
    EXPECT_EQ(ossIPCGetQueResID(folder.file("absent").c_str(), kKeyId, &missing), SQLO_NOT_FOUND);
    // The queue was destroyed above, and opening by key does not create a new one.
    EXPECT_EQ(queue.open(&create.resID), SQLO_QUEUE_NO_HANDLE);
}

TEST(OssLibraryTest, LoadsByTheLayersNamesAndAMissingLibraryGivesTheLoadersCode) {
    // A library of the system copied into an install folder as "libTest.so":
    // "Test.DLL" names it there.
    Dl_info info{};
    // Finds the file that the function cos was loaded from, which gives a real library to copy
    // without naming its path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&cos), &info), 0);
    zqtest::ScratchFolder install("osslib");
    std::filesystem::copy_file(info.dli_fname, install.folder("lib") + "/libTest.so");
    setenv("KVT_INSTALL_PATH", install.path().c_str(), 1);
    // Has the layer read its environment afresh, so that the install path just set is used for the
    // load.
    sqlo_force_refresh_env();
    OSSHLibrary library;
    EXPECT_EQ(library.load("Test.DLL", 0), 0);
    EXPECT_EQ(library.load("Test.DLL", 0), SQLO_CALL_FAILED);  // holds one already
    EXPECT_EQ(library.unload(), 0);
    EXPECT_EQ(library.unload(), SQLO_CALL_FAILED);
    EXPECT_EQ(library.load("absent.dll", 0), SQLO_NOT_FOUND);
    EXPECT_EQ(library.load("", 0), SQLO_CALL_FAILED);
    // A name of 600 characters is refused for its length, with a code that differs from the one
    // for a library that is merely absent.
    EXPECT_EQ(library.load(std::string(600, 'x').c_str(), 0), SQLO_PATH_NOT_VALID);
    unsetenv("KVT_INSTALL_PATH");
    sqlo_force_refresh_env();
}

TEST(OssSystemTest, TheProcessorCountsAndTheOneTimeSetUp) {
    OSSCPUInfo info{};
    int rc = ossGetCPUInfo(&info);
    // A partial answer is accepted, as not every count may be available on a machine; those
    // checked below must be usable even then.
    ASSERT_TRUE(rc == 0 || rc == OSS_INFO_PARTIAL) << rc;
    EXPECT_EQ(info.online.status, 0u);
    EXPECT_GE(info.online.value, 1);
    EXPECT_LE(info.online.value, info.configured.value);
    EXPECT_EQ(info.online.value, sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(info.available.value, 1);
    EXPECT_GE(info.threadsPerCore.value, 1);
    EXPECT_GE(info.online.value / info.threadsPerCore.value, 1);
    EXPECT_EQ(ossGetCPUInfo(nullptr), SQLO_CALL_FAILED);
    // The set-up may be asked for again: the repeated call answers 0 as well.
    EXPECT_EQ(ossOneTimeOnly(), 0);
    EXPECT_EQ(ossOneTimeOnly(), 0);
}

}  // namespace
