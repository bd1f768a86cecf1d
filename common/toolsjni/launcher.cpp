// LauncherComm: the launchpad's message queue to its launcher, found
// through a resource file, owned through a lock file held locked while the
// queue lives; and the loadability of a library.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "JavaText.h"
#include "com_jqz_kvt_tools_launchpad_LauncherComm.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "sqlectx.h"
#include "sqloinst.h"

namespace {

constexpr uint32_t kStamp = static_cast<uint32_t>(OSS_VERSION_STAMP);
constexpr uint32_t kKeyId = 106;
constexpr uint32_t kQueueSize = 4096;
constexpr uint32_t kQueueOptions = 51;
constexpr uint32_t kMessage = 1024;
constexpr std::size_t kMaxName = 255, kMaxPath = 383;
// The launchpad's application environment.
constexpr uint16_t kLaunchpadInit = 4;
constexpr uint32_t kOwnerOnly = 0x180;

// The channel of the process. Init and terminate run under the mutex; a
// receive waits on the queue outside it, and a terminate meanwhile wakes it.
struct Channel {
    std::mutex mutex;
    OSSHIPCQueue queue;
    OSSHFile lockFile;
    std::string resourcePath, lockPath;
    bool initialised = false;
    bool owner = false;
};

Channel& channel() {
    static Channel* const theChannel = new Channel;  // a receive may still wait while the process exits
    return *theChannel;
}

// A variable's value; null when it is unset or empty (an empty TEMP would
// name the file system's root).
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// "<user>-<session>-<file>": the user from USERNAME, else the login name
// (USERNAME is seldom set here, and every user would share one name), else
// the text USERNAME; the session from SESSIONNAME, else the text SESSIONNAME.
std::optional<std::string> fileName(const char* file) {
    std::string user;
    if (const char* set = variable("USERNAME")) user = set;
    else if (const passwd* me = getpwuid(geteuid())) user = me->pw_name;
    else user = "USERNAME";
    const char* session = variable("SESSIONNAME");
    std::string name = user + "-" + (session ? session : "SESSIONNAME") + "-" + file;
    if (name.size() > kMaxName) return std::nullopt;
    return name;
}

// The file's path under the install's "<instance>\TMP" folder, else under TEMP.
std::optional<std::string> filePath(const char* file) {
    const std::optional<std::string> name = fileName(file);
    if (!name) return std::nullopt;
    char install[SQLO_PATH_SIZE] = {};
    std::string path;
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) == 0) {
        char instance[SQLO_INSTANCE_NAME_SIZE] = {};
        if (sqlogins(instance) != 0) return std::nullopt;
        path = std::string(install) + "\\" + instance + "\\TMP\\" + *name;
    } else if (const char* temp = variable("TEMP")) {
        path = std::string(temp) + "\\" + *name;
    } else {
        return std::nullopt;
    }
    if (path.size() > kMaxPath) return std::nullopt;
    return path;
}

// Opens (creating) a file of the channel, 0600 without following a link;
// another user's file is refused (the folder may be shared).
bool openOwn(OSSHFile& file, const std::string& path) {
    const OSSFileOpenParam param{kStamp, path.c_str(), OSS_FILE_MODE_READWRITE, OSS_FILE_OPEN_ALWAYS, 0, kOwnerOnly};
    if (file.open(&param) != 0) return false;
    uint32_t uid = 0;
    if (file.ownerId(&uid) == 0 && uid == geteuid()) return true;
    file.close();
    return false;
}

int init() {
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.initialised) return 0;
    int32_t word = 0;
    sqleuApplicationInit(kLaunchpadInit, &word, nullptr);
    const std::optional<std::string> resource = filePath("kvtlnchr.res"), lockFile = filePath("kvtlnchr.lck");
    if (!resource || !lockFile) return -1;
    OSSHFile resourceFile;
    if (!openOwn(resourceFile, *resource)) return -1;
    resourceFile.close();
    OSSIPCQueueCreateParam create{kStamp, {kStamp, 0}, kQueueSize, kQueueOptions};
    if (ossIPCGetQueResID(resource->c_str(), kKeyId, &create.resID) != 0) return -1;
    if (!openOwn(c.lockFile, *lockFile)) return -1;
    if (c.lockFile.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE) != 0) {
        c.lockFile.close();
        return -1;
    }
    if (c.queue.create(&create) != 0) {
        c.lockFile.unlock();
        c.lockFile.close();
        return -1;
    }
    c.resourcePath = *resource;
    c.lockPath = *lockFile;
    c.owner = c.initialised = true;
    return 0;
}

int terminate() {
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.initialised) return -1;
    c.initialised = false;
    if (c.queue.destroy() != 0) return -1;
    c.lockFile.unlock();
    c.lockFile.close();
    ossFileDelete(c.lockPath.c_str());
    ossFileDelete(c.resourcePath.c_str());
    c.owner = false;
    return 0;
}

bool initialised() {
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.initialised;
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_jqz_kvt_tools_launchpad_LauncherComm_initLauncherIPC(JNIEnv*, jclass) { return init(); }

JNIEXPORT jint JNICALL Java_com_jqz_kvt_tools_launchpad_LauncherComm_terminateLauncherIPC(JNIEnv*, jclass) {
    return terminate();
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_tools_launchpad_LauncherComm_sendLauncherMessage(JNIEnv* env, jclass,
                                                                                        jstring text) {
    const jni::Utf8Chars utf8(env, text);
    // The text's first 1023 bytes, cut on a character boundary; the rest of the message is zero.
    char message[kMessage] = {};
    std::memcpy(message, utf8.text().data(), jni::utf8CutLength(utf8.text(), kMessage - 1));
    if (!initialised()) return -1;
    return channel().queue.put(message, kMessage) == 0 ? 0 : -1;
}

JNIEXPORT jstring JNICALL Java_com_jqz_kvt_tools_launchpad_LauncherComm_receiveLauncherMessage(JNIEnv* env, jclass) {
    if (!initialised()) return nullptr;
    char area[kMessage] = {};
    uint32_t received = 0;
    if (channel().queue.get(area, kMessage, &received, OSS_WAIT_FOREVER) != 0) return nullptr;
    // The text ends at its first zero byte, after at most 1023 bytes.
    const std::size_t length = strnlen(area, std::min<std::size_t>(received, kMessage - 1));
    return jni::createJavaString(env, std::string_view(area, length));
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_tools_launchpad_LauncherComm_checkLibraryLoadable(JNIEnv* env, jclass,
                                                                                         jstring libraryName) {
    const jni::Utf8Chars name(env, libraryName);
    // Loading runs the library's constructors: by design, as the launchpad asks whether it loads.
    OSSHLibrary library;
    const int rc = library.load(name.text().c_str(), 0);
    if (rc == 0) library.unload();
    return rc;
}
