// The tags and Java classes of the value and support classes that the
// metadata library's built-in tables, find cache and enumerations hand out
// (peers.h for the rest): the type-conversion and find singletons, their
// rows and listing positions, and the enumeration table.
#pragma once

#include <cstdint>

#include "DataTypeConversion.h"
#include "FindAttributeKVT.h"
#include "FindObject.h"
#include "ODBCCompatible.h"
#include "enumTable.h"
#include "peers.h"

namespace qmdjni {

// The native object of QMDFindIterator: the cache's listings keep their
// place in one number, the list index; the range limit is the GUI's own.
struct FindPosition {
    findIterator listIndex = 0;
    std::int32_t rangeLimit = 0;
};

inline constexpr jni::Tag kDataTypeConversionTag{"DataTypeConversion", &kDIRBaseTag};
inline constexpr jni::Tag kFindAttributeKVTTag{"FindAttributeKVT", &kDIRBaseTag};
inline constexpr jni::Tag kFindObjectTag{"FindObject"};
inline constexpr jni::Tag kFindPositionTag{"FindPosition"};
inline constexpr jni::Tag kConversionElementTag{"conversionElement"};
inline constexpr jni::Tag kCompatibleElementTag{"compatibleElement"};
inline constexpr jni::Tag kFindElementTag{"findElement"};
inline constexpr jni::Tag kEnumElementTag{"enumElement"};
inline constexpr jni::Tag kConvrIteratorTag{"convrIterator"};
inline constexpr jni::Tag kEnumIteratorTag{"enumIterator"};
inline constexpr jni::Tag kEnumTableTag{"enumTable"};

template <>
struct JavaClassOf<DataTypeConversion> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDataTypeConversion";
};
template <>
struct JavaClassOf<FindAttributeKVT> {
    static constexpr const char* name = "kvt_zq_qmd/QMDFindAttributeKVT";
};
template <>
struct JavaClassOf<FindObject> {
    static constexpr const char* name = "kvt_zq_qmd/QMDFindObject";
};
template <>
struct JavaClassOf<FindPosition> {
    static constexpr const char* name = "kvt_zq_qmd/QMDFindIterator";
};
template <>
struct JavaClassOf<conversionElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDconversionElement";
};
template <>
struct JavaClassOf<compatibleElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDcompatibleElement";
};
template <>
struct JavaClassOf<findElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDfindElement";
};
template <>
struct JavaClassOf<enumElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDenumElement";
};
template <>
struct JavaClassOf<convrIterator> {
    static constexpr const char* name = "kvt_zq_qmd/QMDconvrIterator";
};
template <>
struct JavaClassOf<enumIterator> {
    static constexpr const char* name = "kvt_zq_qmd/QMDenumIterator";
};
template <>
struct JavaClassOf<enumTable> {
    static constexpr const char* name = "kvt_zq_qmd/QMDenumTable";
};

}  // namespace qmdjni

template <>
struct jni::TagOf<DataTypeConversion> {
    static constexpr const Tag& tag = qmdjni::kDataTypeConversionTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<FindAttributeKVT> {
    static constexpr const Tag& tag = qmdjni::kFindAttributeKVTTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<FindObject> {
    static constexpr const Tag& tag = qmdjni::kFindObjectTag;
};
template <>
struct jni::TagOf<qmdjni::FindPosition> {
    static constexpr const Tag& tag = qmdjni::kFindPositionTag;
};
template <>
struct jni::TagOf<conversionElement> {
    static constexpr const Tag& tag = qmdjni::kConversionElementTag;
};
template <>
struct jni::TagOf<compatibleElement> {
    static constexpr const Tag& tag = qmdjni::kCompatibleElementTag;
};
template <>
struct jni::TagOf<findElement> {
    static constexpr const Tag& tag = qmdjni::kFindElementTag;
};
template <>
struct jni::TagOf<enumElement> {
    static constexpr const Tag& tag = qmdjni::kEnumElementTag;
};
template <>
struct jni::TagOf<convrIterator> {
    static constexpr const Tag& tag = qmdjni::kConvrIteratorTag;
};
template <>
struct jni::TagOf<enumIterator> {
    static constexpr const Tag& tag = qmdjni::kEnumIteratorTag;
};
template <>
struct jni::TagOf<enumTable> {
    static constexpr const Tag& tag = qmdjni::kEnumTableTag;
};
