// ClientCmd.executeScript: the script text into the script file, the run
// through dasExecuteScript, its output back to Java.
#include <cstring>
#include <string>

#include "JavaText.h"
#include "com_jqz_kvt_common_exec_ClientCmd.h"
#include "kvtcmnexec.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "sqlectx.h"
#include "sqlnls.h"
#include "sqlo.h"
#include "sqlocp.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "toolsapi.h"

namespace {

using namespace toolsjni;

constexpr jint kCommandLineKind = 6;
// The open options of the script file (create, write, keep, replace, append)
// and of the output file (read).
constexpr uint32_t kScriptOptions = 587;
constexpr uint32_t kOutputOptions = 4;
// The most output handed to Java; beyond it the text is cut on a character boundary.
constexpr std::size_t kOutputCap = 16u << 20;
constexpr const char* kCutNote = "\n[the output is cut: it is longer than 16 MiB]\n";

// A zero-filled area of the layer's allocator of 3 bytes per byte to
// convert and one more, released when it goes.
class ConversionArea {
public:
    explicit ConversionArea(std::size_t bytes) : size_(bytes * 3 + 1) {
        if (_ossMemAlloc(&block_, nullptr, size_, 0, __FILE__, __LINE__) != 0) block_ = nullptr;
    }
    ~ConversionArea() {
        if (block_) _ossMemFree(&block_, __FILE__, __LINE__);
    }
    ConversionArea(const ConversionArea&) = delete;
    ConversionArea& operator=(const ConversionArea&) = delete;
    char* data() const { return static_cast<char*>(block_); }
    std::size_t size() const { return size_; }

private:
    void* block_ = nullptr;
    std::size_t size_;
};

// Converts `length` bytes into the area; the bytes produced (0 when the area is missing).
std::size_t convert(const char* text, std::size_t length, uint32_t from, uint32_t to, const ConversionArea& area) {
    if (!area.data()) return 0;
    SQLO_CPCV_OUTPUT out{};
    out.target = area.data();
    out.room = area.size();
    out.option24 = out.option25 = out.option26 = 1;
    const char* source = text;
    sqlocpcv(&source, length, from, to, 0, &out, nullptr);
    return area.size() - out.room;
}

// The script file holds the converted text and nothing else afterwards. A
// file that cannot be opened is left as it is: the run takes what it holds.
void writeScript(const char* path, const std::string& text, uint32_t codepage) {
    ConversionArea area(text.size() + 1);
    // With its terminator, which is not written.
    const std::size_t produced = convert(text.c_str(), text.size() + 1, 1208, codepage, area);
    SQLO_FHANDLE handle = -1;
    if (!path || sqloopenp(path, kScriptOptions, 0, &handle) < 0 || handle == -1) return;
    if (sqlochgfileptr(handle, 0, 0, 0, nullptr) >= 0 && sqlonewsize(handle, 0, 0) >= 0 && produced > 0) {
        std::size_t written = 0;
        sqlowrite(handle, area.data(), produced - 1, &written);
    }
    sqloflock(handle, 3, 1);
    sqloclose(handle);
}

// The output file's text in UTF-8, at most kOutputCap bytes of it read
// (a longer one is cut on a character boundary and says so); the open's
// code, else 0, through `rc`, and the handle to close.
std::string readOutput(const char* path, uint32_t codepage, SQLO_FHANDLE& handle, int& rc) {
    handle = -1;
    rc = path ? sqloopenp(path, kOutputOptions, 0, &handle) : SQLO_NOT_FOUND;
    if (rc < 0 || handle == -1) return {};
    int64_t size = -1;
    if (sqlochgfileptr(handle, 0, 0, 2, &size) < 0 || size < 0 || sqlochgfileptr(handle, 0, 0, 0, nullptr) < 0)
        return {};
    const bool cut = static_cast<uint64_t>(size) > kOutputCap;
    std::string bytes(cut ? kOutputCap : static_cast<std::size_t>(size), '\0');
    std::size_t count = 0;
    if (!bytes.empty() && sqloread(handle, bytes.data(), bytes.size(), &count) != 0) count = 0;
    bytes.resize(count);
    ConversionArea area(bytes.size());
    std::string text(area.data() ? area.data() : "", convert(bytes.data(), bytes.size(), codepage, 1208, area));
    // The converter writes whole characters only: a cut text ends on a character boundary.
    if (cut) text += kCutNote;
    return text;
}

void handOutput(JNIEnv* env, jobject command, const std::string& text) {
    jclass cls = env->GetObjectClass(command);
    jmethodID setter = env->GetMethodID(cls, "setOutputData", "(Ljava/lang/String;)V");
    env->DeleteLocalRef(cls);
    if (!setter) return;
    if (jstring data = jni::createJavaString(env, text)) {
        env->CallVoidMethod(command, setter, data);
        env->DeleteLocalRef(data);
    }
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_jqz_kvt_common_exec_ClientCmd_executeScript(
    JNIEnv* env, jobject command, jstring scriptFile, jstring scriptText, jint kind, jboolean flag1, jboolean flag2,
    jboolean flag3, jstring outputFile, jstring extraText, jobject exception, jint number) {
    const jni::Utf8Chars script(env, scriptFile), text(env, scriptText), output(env, outputFile), extra(env, extraText);
    const char letter = kind == kCommandLineKind ? DAS_SCRIPT_CLP : DAS_SCRIPT_OS;
    ossOneTimeOnly();
    int32_t word = 0;
    if (sqleuApplicationInit(0, &word, nullptr) != 0) return -1;
    char instance[SQLO_INSTANCE_NAME_SIZE] = {};
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    sqlogins(instance);
    uint32_t codepage = 1208;
    sqlnls_countrycode country{};
    sqlogetcpcc(&country, &codepage);

    writeScript(script.c_str(), text.text(), codepage);
    int32_t result = 0;
    dasExecuteScript(instance, script.c_str(), letter, 0, 0, flag1, 0, 0, &result, &ca, flag2, flag3, output.c_str(),
                     extra.c_str(), 0, number);
    sqlofica(&ca);
    sqlnlscpca(&ca, codepage, 1208, nullptr, 0xE000);
    toolsSetSqlca(env, exception, &ca);
    if (env->ExceptionCheck()) return 0;

    SQLO_FHANDLE handle = -1;
    int opened = 0;
    // An output file that cannot be opened gives the empty text and the open's failure.
    handOutput(env, command, readOutput(output.c_str(), codepage, handle, opened));
    if (opened < 0 || handle == -1) return opened < 0 ? opened : -1;
    return sqloclose(handle);
}
