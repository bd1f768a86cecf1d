// KVTMessageFactory.get: a message of the product's catalogues by kind,
// number and help selector, with the Java tokens as its inserts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "JavaText.h"
#include "com_jqz_kvt_common_msgs_KVTMessageFactory.h"
#include "kvtnumbers.h"
#include "sqleapp.h"
#include "sqlocp.h"
#include "sqlomem.h"
#include "sqlomsg.h"
#include "sqlt.h"
#include "toolsapi.h"

namespace {

using namespace toolsjni;

constexpr std::size_t kMessageArea = 131072;
constexpr std::size_t kConversionArea = 3 * kMessageArea;
constexpr int kMaxTokens = 11;
// The help selector that asks for the help catalogue.
constexpr jint kHelp = -1;
// A message's token is passed with a 16-bit length.
constexpr std::size_t kMaxTokenBytes = 0xFFFF;
constexpr const char* kUnknown = "?";

struct CataloguePair {
    const char* message;
    const char* help;
};

// Kinds 2 to 10 (kind 1 picks its message catalogue by number; kind 4 keeps
// its pair the other way round; kinds 7 and 10 are the add-on products').
constexpr CataloguePair kCatalogues[] = {
    {"kvtcca.mo", "kvtccah.mo"},   {"kvtsql.mo", "kvtsqlh.mo"}, {"kvtclih.mo", "kvtcli.mo"},
    {"kvtsat.mo", "kvtsath.mo"},   {"kvtjvb.mo", "kvtjvbh.mo"}, {"kvtwhs.mo", "kvtwhsh.mo"},
    {"kvtinst.mo", "kvtinst.mo"},  {"kvtclp.mo", "kvtclph.mo"}, {"kvtolap.mo", "kvtolaph.mo"},
};
constexpr jint kFirstTableKind = 2;
constexpr jint kCommandLineKind = 9;

// Kind 1's message catalogue by the signed message number.
const char* toolsCatalogue(jint number) {
    if (number >= 2000 && number <= 2150) return "kvtsr.mo";
    if (number >= 3000 && number <= 3100) return "kvtexp.mo";
    if ((number >= 4000 && number <= 4219) || (number >= 4224 && number <= 4999)) return "kvtmon.mo";
    if (number >= 5000 && number <= 5999) return "kvteva.mo";
    return "kvtdbat.mo";
}

// The catalogue of a request; kind 9 reads message 0 of its message catalogue as 1000.
const char* catalogueOf(jint kind, jint helpSelector, jint& number) {
    const bool help = helpSelector == kHelp;
    if (kind == 1) return help ? "kvtdbah.mo" : toolsCatalogue(number);
    if (kind < kFirstTableKind || kind > kCommandLineKind + 1) return "kvtsql.mo";
    if (kind == kCommandLineKind && !help && number == 0) number = 1000;
    const CataloguePair& pair = kCatalogues[kind - kFirstTableKind];
    return help ? pair.help : pair.message;
}

// The UTF-8 forms of the first 11 tokens (a null element is an empty token).
std::vector<std::string> tokensOf(JNIEnv* env, jobjectArray tokens) {
    std::vector<std::string> texts;
    if (!tokens) return texts;
    const jsize count = std::min<jsize>(std::max<jsize>(env->GetArrayLength(tokens), 0), kMaxTokens);
    for (jsize i = 0; i < count; ++i) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(tokens, i));
        const jni::Utf8Chars text(env, element);
        texts.push_back(text.text().substr(0, jni::utf8CutLength(text.text(), kMaxTokenBytes)));
        env->DeleteLocalRef(element);
    }
    return texts;
}

// An area of the layer's allocator, zero-filled, released when it goes.
class Area {
public:
    explicit Area(std::size_t size) : size_(size) {
        if (sqlogmblk(nullptr, size, 0, &block_) != 0) block_ = nullptr;
        if (block_) std::memset(block_, 0, size);
    }
    ~Area() {
        if (block_) sqlofmblkEx(block_);
    }
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;
    char* data() const { return static_cast<char*>(block_); }
    std::size_t size() const { return size_; }

private:
    void* block_ = nullptr;
    std::size_t size_;
};

// The message's UTF-8 text, or nothing ("?") when it cannot be had.
bool readMessage(const char* catalogue, jint number, const std::vector<std::string>& tokens, std::string& text,
                 int& status) {
    Area message(kMessageArea), converted(kConversionArea);
    if (!message.data() || !converted.data()) return false;
    uint16_t lengths[kMaxTokens] = {};
    const char* texts[kMaxTokens] = {};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        lengths[i] = static_cast<uint16_t>(tokens[i].size());
        texts[i] = tokens[i].data();
    }
    uint16_t written = 0;
    status = sqlogmsg_noconv(catalogue, std::abs(number), lengths, texts, message.data(),
                             static_cast<int>(message.size()), &written, 0, 0, nullptr);
    if (status < 0) return false;
    // 0: the whole area, whose text ends at its first zero byte.
    const std::size_t length = status > 0 ? static_cast<std::size_t>(status) : message.size();
    // The catalogues are UTF-8 whatever the process's code page: the text is
    // checked as UTF-8 (an invalid sequence substituted), never converted
    // from another code page, which would garble it.
    SQLO_CPCV_OUTPUT out{};
    out.target = converted.data();
    out.room = converted.size();
    out.option24 = out.option25 = out.option26 = 1;
    const char* source = message.data();
    status = sqlocpcv(&source, length, 1208, 1208, 0, &out, nullptr);
    if (status == SQLO_CP_NO_CONVERSION) return false;
    const std::size_t produced = converted.size() - out.room;
    text.assign(converted.data(), strnlen(converted.data(), produced));
    return true;
}

}  // namespace

JNIEXPORT jstring JNICALL Java_com_jqz_kvt_common_msgs_KVTMessageFactory_get(JNIEnv* env, jclass, jint kind,
                                                                           jint number, jint helpSelector,
                                                                           jobjectArray tokens) {
    sqleInitApplicationEnvironment(0, 0, 0, nullptr);
    if (SQLT_TRACE_WORD(kTraceWord) & (SQLT_TRACE_ENTRY | SQLT_TRACE_ALL)) sqltEntry(kMessageFactoryId);
    const char* catalogue = catalogueOf(kind, helpSelector, number);
    const std::vector<std::string> texts = tokensOf(env, tokens);
    std::string text;
    int status = 0;
    const bool found = !env->ExceptionCheck() && readMessage(catalogue, number, texts, text, status);
    if (SQLT_TRACE_WORD(kTraceWord) & (SQLT_TRACE_EXIT | SQLT_TRACE_ALL)) sqltExit(kMessageFactoryId, status);
    if (env->ExceptionCheck()) return nullptr;
    return jni::createJavaString(env, found ? text.c_str() : kUnknown);
}
