// The graphics data of a metadata object that keeps it as a binary value
// (a process, a cube), as the GUI reads and replaces it: a byte array.
//
//   return qmdjni::byteArray<Process, qmdjni::graphicsBytes<Process>>(env, self, rc);
//   return qmdjni::zqrc<Process, qmdjni::setGraphicsBytes<Process>>(env, self, qmdjni::bytes(data, length));
#pragma once

#include "ZQRC.h"
#include "arguments.h"
#include "results.h"

namespace qmdjni {

// The length, then the bytes, both with the caller's rc: no array (null)
// when either read leaves a code other than 0 there, an empty one for no
// bytes. The bytes stay the object's.
template <class T>
inline constexpr auto graphicsBytes = [](T& object, ZQRC& rc) -> ByteView {
    static constexpr unsigned char kNoBytes = 0;
    const long length = object.getGraphicsDataLength(rc);
    if (rc != 0) return {};
    const auto* data = static_cast<const unsigned char*>(object.getGraphicsData(rc));
    if (rc != 0) return {};
    return {data && length > 0 ? data : &kNoBytes, data ? length : 0};
};

// The argument kind has checked the length against the array and copied
// exactly that many bytes; the object keeps its own copy of them.
template <class T>
inline constexpr auto setGraphicsBytes = [](T& object, ByteSpan bytes) {
    return object.setGraphicsData(static_cast<long>(bytes.size()), bytes.data());
};

}  // namespace qmdjni
