// LauncherComm (`ctest -R LauncherIpc`): the launchpad's queue with a second
// process on its other end (the C++ peer toolsjni_launcher_peer, and a java
// launcher's program with the test as the launcher), the life cycle's
// edges, the message's bounds, the files' names and their refusals, and
// checkLibraryLoadable.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "JavaText.h"
#include "KvtTestInstall.h"
#include "ToolsJvm.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "programrun.h"
#include "targetpaths.h"

namespace toolsjnitest {
namespace {

// Drives the launchpad's message channel from both ends and checks return codes, message bytes and
// the files on disk. The fixture's tests call the static Java methods inside this process, so an
// open channel outlives a test unless it is terminated; the other end is a separate peer process.
// The file names are built from USERNAME and SESSIONNAME, which each test sets or unsets before
// the init. The two LauncherIpcRun tests leave the channel to a Java program of its own and see it
// only through the queue, the files and the program's output.
constexpr const char* kCommClass = "com/jqz/kvt/tools/launchpad/LauncherComm";

// A file that is missing or cannot be opened gives an empty string, so a polling loop can call
// this before the file exists.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LauncherIpc : public ToolsJvmTest {
protected:
    void SetUp() override {
        ToolsJvmTest::SetUp();
        // resourceFile and lockFile repeat these two values in their names, so both places must
        // change together.
        setenv("USERNAME", "tjniuser", 1);
        setenv("SESSIONNAME", "console", 1);
        // Some tests put a link or a lock file here before any init, so the folder has to stand
        // already.
        std::filesystem::create_directories(tmpFolder());
    }
    void TearDown() override {
        // The result is ignored because it is -1 when the test has closed its channel itself. A
        // channel left open would break a later test in the same process that expects -1 without
        // an init.
        call("terminateLauncherIPC");  // whatever a test left
        unsetenv("USERNAME");
        unsetenv("SESSIONNAME");
        ToolsJvmTest::TearDown();
    }
    std::string tmpFolder() const { return install_.install() + "/inst1/TMP"; }
    std::string resourceFile() const { return tmpFolder() + "/tjniuser-console-kvtlnchr.res"; }
    std::string lockFile() const { return tmpFolder() + "/tjniuser-console-kvtlnchr.lck"; }

    jint call(const char* method) { return callInt(nullptr, kCommClass, method, "()I"); }
    jint send(const std::string& text) {
        return callInt(nullptr, kCommClass, "sendLauncherMessage", "(Ljava/lang/String;)I",
                       jni::createJavaString(jenv, text));
    }
    // A null answer reads as "(null)" here, which is how a test tells that there was no message.
    std::string receive() {
        return textOf(callObject(nullptr, kCommClass, "receiveLauncherMessage", "()Ljava/lang/String;"));
    }
    // The peer takes one message and answers `reply`; its output.
    std::string peerRound(const std::string& message, const std::string& reply) {
        // Needs an init first, since the peer finds the queue through the resource file. Waiting
        // for the peer's end before returning matters: one queue carries both directions, so a
        // receive made earlier could take back the message just sent.
        const zqtest::ProgramRun peer(folder_, "peer");
        const pid_t pid = peer.start({TOOLSJNI_LAUNCHER_PEER, resourceFile(), reply}, {});
        // EXPECT and not ASSERT, which needs a function returning void.
        EXPECT_EQ(send(message), 0);
        const zqtest::ProgramEnd end = peer.wait(pid);
        EXPECT_EQ(end.status, 0) << end.err;
        return end.out;
    }

    zqtest::KvtTestInstall install_{1, {}, {}, "inst1"};
    zqtest::ScratchFolder folder_{"launcheripc"};
};

TEST_F(LauncherIpc, ASecondProcessReceivesAndItsReplyComesBack) {
    ASSERT_EQ(call("initLauncherIPC"), 0);
    // The files under the install's instance TMP folder, the owner's only.
    struct stat st {};
    ASSERT_EQ(stat(resourceFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(lockFile().c_str(), &st), 0);
    // The count is in UTF-8 bytes, not characters: "hello " is 6 and the euro sign 3, which makes
    // 9.
    EXPECT_EQ(peerRound("hello \xE2\x82\xAC", "reply from the launcher"), "got=9:hello \xE2\x82\xAC\n");
    EXPECT_EQ(receive(), "reply from the launcher");
    EXPECT_EQ(call("terminateLauncherIPC"), 0);
    EXPECT_FALSE(std::filesystem::exists(resourceFile()));
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(LauncherIpc, InitTwiceTerminateWithoutInitAndNoChannel) {
    EXPECT_EQ(call("terminateLauncherIPC"), -1);
    EXPECT_EQ(send("x"), -1);
    EXPECT_EQ(receive(), "(null)");
    ASSERT_EQ(call("initLauncherIPC"), 0);
    // A repeated init answers 0 but is not counted: one terminate ends the channel and the next
    // answers -1.
    EXPECT_EQ(call("initLauncherIPC"), 0);
    EXPECT_EQ(call("terminateLauncherIPC"), 0);
    EXPECT_EQ(call("terminateLauncherIPC"), -1);
}

TEST_F(LauncherIpc, ALongTextIsSentAsItsFirst1023Bytes) {
    ASSERT_EQ(call("initLauncherIPC"), 0);
    EXPECT_EQ(peerRound(std::string(2000, 'x'), "-"), "got=1023:" + std::string(1023, 'x') + "\n");
    // Cut on a character boundary: 341 three-byte characters are 1023 bytes, 342 would not fit.
    std::string wide;
    // 400 characters of three bytes are 1200 bytes, well over the limit.
    for (int i = 0; i < 400; ++i) wide += "\xE4\xB8\xAD";
    std::string expected;
    for (int i = 0; i < 341; ++i) expected += "\xE4\xB8\xAD";
    // The leading "a" shifts the boundary: 1 + 340 * 3 = 1021 bytes fit, while one more character
    // would need 1024. The 1020 bytes of expected are those 340 characters.
    EXPECT_EQ(peerRound("a" + wide, "-"), "got=1021:a" + expected.substr(0, 1020) + "\n");
}

TEST_F(LauncherIpc, TerminateWakesABlockedReceive) {
    ASSERT_EQ(call("initLauncherIPC"), 0);
    std::string got = "not yet";
    std::thread receiver([&] {
        JNIEnv* env = nullptr;
        // A JNIEnv is valid only on its own thread, so the fixture's helpers, which use jenv,
        // cannot serve here. A failed ASSERT leaves only the lambda; got then stays "not yet" and
        // the last check fails.
        ASSERT_EQ(jni::testhost::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        jclass cls = env->FindClass(kCommClass);
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(
            cls, env->GetStaticMethodID(cls, "receiveLauncherMessage", "()Ljava/lang/String;")));
        got = text ? "a message" : "null";
        jni::testhost::vm()->DetachCurrentThread();
    });
    // The receive blocks; the terminate removes the queue under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(call("terminateLauncherIPC"), 0);
    // The join also orders the write of got before the read below.
    receiver.join();
    EXPECT_EQ(got, "null");
}

TEST_F(LauncherIpc, FilesOfAnotherOwnerOrALinkAreRefused) {
    // A link planted at the lock file's name is never followed.
    const std::string target = folder_.write("target", "keep");
    std::filesystem::create_symlink(target, lockFile());
    EXPECT_EQ(call("initLauncherIPC"), -1);
    EXPECT_EQ(fileText(target), "keep");
    std::filesystem::remove(lockFile());
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    std::ofstream(lockFile()) << "";
    ASSERT_EQ(chown(lockFile().c_str(), 65534, 65534), 0);
    EXPECT_EQ(call("initLauncherIPC"), -1);
    std::filesystem::remove(lockFile());
    // With the foreign file gone the same init succeeds, so the refusals left nothing behind that
    // blocks it.
    EXPECT_EQ(call("initLauncherIPC"), 0);
}

TEST_F(LauncherIpc, TheLockFileKeepsASecondOwnerOut) {
    // Another process of the user and session holds the lock file.
    OSSHFile holder;
    // Kept in a local because the open parameters hold only a pointer to its characters.
    const std::string path = lockFile();
    const OSSFileOpenParam param{static_cast<uint32_t>(OSS_VERSION_STAMP), path.c_str(), OSS_FILE_MODE_READWRITE,
                                 OSS_FILE_OPEN_ALWAYS, 0, 0x180};
    ASSERT_EQ(holder.open(&param), 0);
    // The holder lives in the test's own process, so the check relies on a lock that conflicts
    // between two opens of the file within one process.
    ASSERT_EQ(holder.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE), 0);
    EXPECT_EQ(call("initLauncherIPC"), -1);
    holder.close();
    EXPECT_EQ(call("initLauncherIPC"), 0);
}

TEST_F(LauncherIpc, TheLoginNameStandsInForAnUnsetUserName) {
    unsetenv("USERNAME");
    unsetenv("SESSIONNAME");
    ASSERT_EQ(call("initLauncherIPC"), 0);
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // The user part falls back to the login name, but the session part falls back to the literal
    // word SESSIONNAME.
    EXPECT_TRUE(std::filesystem::exists(tmpFolder() + "/" + me->pw_name + "-SESSIONNAME-kvtlnchr.res"));
    EXPECT_EQ(call("terminateLauncherIPC"), 0);
}

TEST_F(LauncherIpc, CheckLibraryLoadableGivesTheLoadsCode) {
    auto check = [&](const char* name) {
        return callInt(nullptr, kCommClass, "checkLibraryLoadable", "(Ljava/lang/String;)I",
                       name ? jni::createJavaString(jenv, name) : nullptr);
    };
    EXPECT_EQ(check(TOOLSJNI_SYS_LIBRARY), 0);
    // The value itself is left open; the test asks only that it is not 0 and that a second missing
    // library gives the same one.
    const jint missing = check("libnosuchlibrary_tjni.so");
    EXPECT_NE(missing, 0);
    EXPECT_EQ(check("nosuchlibrary_tjni.dll"), missing) << "the same load's code";
    EXPECT_NE(check(nullptr), 0);
}

// The java launcher's program is the launchpad, the test the launcher.
TEST(LauncherIpcRun, FromTheJavaLauncher) {
    const zqtest::KvtTestInstall install(1, {}, {}, "inst1");
    const zqtest::ScratchFolder folder("launcheripc");
    std::filesystem::create_directories(install.install() + "/inst1/TMP");
    const std::string resource = install.install() + "/inst1/TMP/tjnirun-console-kvtlnchr.res";
    // The program gets this path as its argument. The file is made only after the reply has been
    // read, because a terminate removes the queue together with whatever is still in it.
    const std::string done = folder.file("done");
    std::stringstream launcher(ZQ_JAVA_LAUNCHER_ENVIRONMENT);
    std::vector<std::pair<std::string, std::string>> variables = {{"USERNAME", "tjnirun"}, {"SESSIONNAME", "console"}};
    // Entries are separated by '|' and split at their first '=', so "A=b=c" gives A the value
    // "b=c". An entry without '=' is dropped.
    for (std::string entry; std::getline(launcher, entry, '|');)
        if (const auto eq = entry.find('='); eq != std::string::npos)
            variables.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    const zqtest::ProgramRun java(folder, "LauncherRun");
    // -Xcheck:jni makes the virtual machine report misuse of JNI; the exact output and the search
    // for WARNING below would show it.
    const pid_t pid = java.start({ZQ_JAVA_LAUNCHER, "-Xcheck:jni", "-XX:-UsePerfData", "-Xmx128m",
                                  std::string("-Djava.library.path=") + TOOLSJNI_FOLDER, "-cp", TOOLSJNI_CLASSPATH,
                                  "LauncherRun", done},
                                 variables);
    // Its queue, once it stands.
    const uint32_t stamp = static_cast<uint32_t>(OSS_VERSION_STAMP);
    OSSIPCQueResID id{stamp, 0};
    OSSHIPCQueue queue;
    // The open is tried only once the lookup has given an id, and both are repeated until the
    // program has made its queue.
    ASSERT_TRUE(zqtest::waitUntil([&] { return ossIPCGetQueResID(resource.c_str(), 106, &id) == 0 && queue.open(&id) == 0; },
                                  "the launchpad's queue"));
    // The whole array is sent, and the zeros after the text end it for the receiver.
    char message[1024] = "hello launchpad";
    ASSERT_EQ(queue.put(message, sizeof message), 0);
    // Its answer is taken only once it took the message (the one queue carries both ways).
    ASSERT_TRUE(zqtest::waitUntil([&] { return fileText(folder.file("LauncherRun.out")).find("sent=") != std::string::npos; },
                                  "the launchpad's answer"));
    char reply[1024] = {};
    uint32_t received = 0;
    ASSERT_EQ(queue.get(reply, sizeof reply, &received, 20000), 0);
    EXPECT_STREQ(reply, "ack:hello launchpad");
    std::ofstream(done) << "";
    const zqtest::ProgramEnd end = java.wait(pid);
    EXPECT_EQ(end.status, 0) << end.err;
    // The output is compared whole, so an extra line or a changed order of steps fails too.
    EXPECT_EQ(end.out, "init=0\nready\nreceived=hello launchpad\nsent=0\nterminate=0\n") << end.err;
    EXPECT_EQ(end.err.find("WARNING"), std::string::npos) << end.err;
}

// Without an install path the files go to TEMP; without either there is no channel.
TEST(LauncherIpcRun, TempFolderWithoutAnInstallAndNothingWithoutEither) {
    const zqtest::ScratchFolder folder("launcheripc");
    const std::string temp = folder.folder("temp");
    const std::string resource = temp + "/tjnitmp-SESSIONNAME-kvtlnchr.res";
    const JavaRunEnd inTemp = runJava(folder, "LauncherRun", {"--init-only", resource},
                                      {{"KVT_INSTALL_PATH", ""}, {"TEMP", temp}, {"USERNAME", "tjnitmp"}});
    EXPECT_EQ(inTemp.out, "init=0 exists=true terminate=0\n") << inTemp.err;
    // The path asked for is the first run's, so exists=false also shows that its terminate removed
    // the file.
    const JavaRunEnd nowhere =
        runJava(folder, "LauncherRun", {"--init-only", resource}, {{"KVT_INSTALL_PATH", ""}, {"TEMP", ""}});
    EXPECT_EQ(nowhere.out, "init=-1 exists=false terminate=-1\n") << nowhere.err;
}

}  // namespace
}  // namespace toolsjnitest
