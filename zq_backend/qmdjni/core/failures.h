// The failure records that a native makes itself, when it cannot run the
// library at all. The binding adds no code of its own: an invalid handle,
// and an exception that no other record describes, are the metadata
// library's 3106 ("no object where an operation needs one"); a lack of
// memory is the runtime's 5001. Each names the operation, as the Java class
// and method whose native ran ("QMDBusinessView.setName").
#pragma once

#include <exception>
#include <source_location>
#include <string_view>

#include "ZQRC.h"

namespace qmdjni {

// The comments that tell the two kinds of 3106 apart.
inline constexpr const char* kInvalidHandleComment = "invalid native handle";
inline constexpr const char* kUnexpectedComment = "unexpected exception: ";

// The method whose native is the function (its name or signature, as
// std::source_location gives it: "jobject Java_kvt_1zq_1qmd_QMDBusinessView_setName(JNIEnv*, ...)")
// of the Java class javaClass ("kvt_zq_qmd/QMDBusinessView"): "setName".
// Empty when the function is no native of a method of that class.
ZQSTRING methodOfNative(std::string_view function, const char* javaClass);

// A receiver, an argument or an rc whose handle finds no object.
ZQRC invalidHandle(const std::source_location& where, const char* javaClass);
// A std::bad_alloc.
ZQRC outOfMemory(const std::source_location& where, const char* javaClass);
// Any other exception, and a thrown record that reports no failure.
ZQRC unexpected(const std::source_location& where, const char* javaClass, const char* what);

// The record of the exception being handled (call in a catch block): a
// thrown ZQRC as it is, else one of the above.
ZQRC recordOfCurrentException(const std::source_location& where, const char* javaClass);

}  // namespace qmdjni
