#include "results.h"

#include <limits>

#include "TimeStamp.h"
#include "qmdjni.h"

namespace qmdjni {

jstring javaText(JNIEnv* env, const ZQSTRING& text, Cut cut) {
    const std::size_t length = cut == Cut::AtZero ? std::min(text.find(u'\0'), text.size()) : text.size();
    jstring string = MyNewString(env, reinterpret_cast<const jchar*>(text.data()), static_cast<long>(length));
    checkJava(env);
    return string;
}

jobject newVector(JNIEnv* env) {
    const VectorIds& ids = vectorIds(env);
    jobject vector = env->NewObject(ids.cls, ids.init);
    checkJava(env);
    return vector;
}

void addElement(JNIEnv* env, jobject vector, jobject element) {
    env->CallVoidMethod(vector, vectorIds(env).addElement, element);
    checkJava(env);
}

jobject textVector(JNIEnv* env, const ZQLIST<ZQSTRING>* texts) {
    LocalRef<> vector(env, newVector(env));
    const std::size_t count = texts ? texts->entries() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        LocalRef<jstring> text(env, javaText(env, texts->at(i)));
        addElement(env, vector.get(), text.get());
    }
    return vector.release();
}

jbyteArray javaBytes(JNIEnv* env, ByteView bytes) {
    if (!bytes.data || bytes.length < 0 || bytes.length > std::numeric_limits<jsize>::max()) return nullptr;
    const auto length = static_cast<jsize>(bytes.length);
    LocalRef<jbyteArray> array(env, env->NewByteArray(length));
    checkJava(env);
    env->SetByteArrayRegion(array.get(), 0, length, reinterpret_cast<const jbyte*>(bytes.data));
    checkJava(env);
    return array.release();
}

jobject javaCalendar(JNIEnv* env, const TimeStamp& stamp) {
    const CalendarIds& ids = calendarIds(env);
    LocalRef<> calendar(env, env->NewObject(ids.cls, ids.init));
    checkJava(env);
    env->CallVoidMethod(calendar.get(), ids.set, stamp.get_year() + 1900, stamp.get_month() - 1, stamp.get_day(),
                        stamp.get_hours(), stamp.get_minutes(), stamp.get_seconds());
    checkJava(env);
    return calendar.release();
}

}  // namespace qmdjni
