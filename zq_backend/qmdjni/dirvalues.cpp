// The natives of kvt_zq_qmd.QMDDIRString and QMDDIRBinary: a long text and
// a binary value kept beside a metadata object (valueholder.h). The name
// keeps what fits in the library's 20-byte field with its terminator (19
// bytes of UTF-8, cut on a character boundary).
#include "DIRBinary.h"
#include "DIRString.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDIRBinary.h"
#include "kvt_zq_qmd_QMDDIRString.h"
#include "narrowtext.h"
#include "valueholder.h"

namespace {

using qmdjni::BinaryValue;
using qmdjni::LongText;

// Written once for both holders: the limit comes from the type of the value member, so LongText
// and BinaryValue each use the kNameSize of their own library class.
template <class H>
constexpr auto setName = [](H& holder, const ZQSTRING& name) {
    using Value = decltype(holder.value);
    // One byte is left for the terminator. With a field of 20, a name of 25 ASCII letters keeps
    // 19; 18 ASCII letters followed by a two-byte character would need 20 bytes, so that character
    // is dropped whole and 18 remain. The narrowed text lives until the end of this statement, so
    // the pointer stays valid during setName.
    holder.value.setName(qmdjni::narrowWithin(name, Value::kNameSize - 1).c_str());
};
// The owner is given to the holder, not to its value as the name and the resolved flag are,
// because the holder's own steps such as withOwner come before the library calls. A null owner
// arrives here as a null pointer.
template <class H>
constexpr auto setOwner = [](H& holder, DIRBase* owner) { holder.setOwner(owner); };
template <class H>
constexpr auto setResolved = [](H& holder, bool resolved) { holder.value.setResolved(resolved); };

// Calls that store, remove or read go through a holder step first (toStore, withOwner, toRead),
// which is told the name of the library member about to run. Calling t.value.store() directly
// would skip that step.
constexpr auto storeText = [](LongText& t) { return t.toStore("DIRString::store").store(); };
constexpr auto removeText = [](LongText& t) { return t.withOwner("DIRString::removeDB").removeDB(); };
// rc is the caller's own return code object, so the outcome of the read is found there while the
// text is the return value.
constexpr auto textValue = [](LongText& t, ZQRC& rc) { return t.toRead("DIRString::getValue").getValue(rc); };
// Changes the held value directly, with no holder step and no return code; store is a separate
// call.
constexpr auto setTextValue = [](LongText& t, const ZQSTRING& text) { t.value.setValue(text); };

constexpr auto storeBinary = [](BinaryValue& b) { return b.toStore("DIRBinary::store").store(); };
constexpr auto removeBinary = [](BinaryValue& b) { return b.withOwner("DIRBinary::removeDB").removeDB(); };
// The library counts in long and Java in a 32-bit int. A Java array cannot be longer than an int
// can count, so the cast loses nothing for a value that getData can deliver.
constexpr auto binaryLength = [](BinaryValue& b, ZQRC& rc) {
    return static_cast<std::int32_t>(b.toRead("DIRBinary::getLength").getLength(rc));
};
// The length first, then the bytes, as the value is read once; none when
// either failed. A value of no bytes is an empty array, never null.
constexpr auto binaryData = [](BinaryValue& b, ZQRC& rc) -> qmdjni::ByteView {
    // Static because the view returned below carries its address, which must stay valid after the
    // lambda has ended.
    static constexpr unsigned char kNoBytes = 0;
    // The holder step is taken once, and both reads use the same reference, so length and bytes
    // come from one value.
    DIRBinary& value = b.toRead("DIRBinary::getData");
    const long length = value.getLength(rc);
    // An empty view has a null pointer, and that is what turns into a null array. Bytes are not
    // asked for once the length has failed.
    if (rc != 0) return {};
    const unsigned char* data = value.getData(rc);
    if (rc != 0) return {};
    // The pointer is never null here, which keeps an empty value apart from a failed one. Data
    // with length 5 gives those 5 bytes; data with length 0 gives kNoBytes and 0; null data gives
    // kNoBytes and 0 whatever the length was.
    return {data && length > 0 ? data : &kNoBytes, data ? length : 0};
};
// The library takes the length before the pointer, and as a long, hence the cast from the span's
// size.
constexpr auto setBinaryData = [](BinaryValue& b, qmdjni::ByteSpan bytes) {
    b.value.setData(static_cast<long>(bytes.size()), bytes.data());
};

}  // namespace

extern "C" {

// The peer is a LongText holder, not a bare DIRString, so each native of this class must name
// LongText as its first template argument, peerFinalize included.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<LongText>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<LongText>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_setName(JNIEnv* env, jobject self, jstring name) {
    qmdjni::call<LongText, setName<LongText>>(env, self, name);
}
// nullable lets the GUI pass null, which reaches the holder as a null pointer.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_setOwner(JNIEnv* env, jobject self, jobject owner) {
    qmdjni::call<LongText, setOwner<LongText>>(env, self, qmdjni::nullable(owner));
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_setResolvedFlag(JNIEnv* env, jobject self,
                                                                     jboolean resolved) {
    qmdjni::call<LongText, setResolved<LongText>>(env, self, resolved);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRString_store(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<LongText, storeText>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRString_removeDB(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<LongText, removeText>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRString_getValue(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<LongText, textValue>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRString_setValue(JNIEnv* env, jobject self, jstring value) {
    qmdjni::call<LongText, setTextValue>(env, self, value);
}

// From here on the natives mirror those of QMDDIRString, with BinaryValue as the peer type
// throughout.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<BinaryValue>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BinaryValue>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_setName(JNIEnv* env, jobject self, jstring name) {
    qmdjni::call<BinaryValue, setName<BinaryValue>>(env, self, name);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_setOwner(JNIEnv* env, jobject self, jobject owner) {
    qmdjni::call<BinaryValue, setOwner<BinaryValue>>(env, self, qmdjni::nullable(owner));
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_setResolvedFlag(JNIEnv* env, jobject self,
                                                                     jboolean resolved) {
    qmdjni::call<BinaryValue, setResolved<BinaryValue>>(env, self, resolved);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_store(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BinaryValue, storeBinary>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_removeDB(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BinaryValue, removeBinary>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_getLength(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<BinaryValue, binaryLength>(env, self, rc);
}
// A null result means that a read failed and rc holds the reason; a value without bytes gives an
// array of length 0.
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_getData(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::byteArray<BinaryValue, binaryData>(env, self, rc);
}
// Nothing is stored for a length outside 0 .. the array's length.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBinary_setData(JNIEnv* env, jobject self, jint length,
                                                             jbyteArray data) {
    // The Java order is length, data, but the argument kind takes the array first. The length may
    // be shorter than the array: for 8 bytes and a length of 5 the first 5 are set, and for a
    // length of 9 the held value stays as it was.
    qmdjni::call<BinaryValue, setBinaryData>(env, self, qmdjni::bytes(data, length));
}

}  // extern "C"
