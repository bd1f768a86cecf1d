// The binding's handle table: the "peer" of every Java wrapper is a handle
// of it (HandleTable.h), never an address. The table's first put installs
// the metadata library's lifetime observer (objectlifetime.h), so that every
// metadata object and relation element that the library frees, wherever it
// frees it, retires its handle: the library has no load hook to do it in.
//
// A metadata object is stored at its DIRBase address under the tag of its
// class, whose base is kDIRBaseTag: a native of QMDDIRBase gets any of them.
// A class bound later adds its tag and TagOf below, beside its natives, and
// the name of its Java class (JavaClassOf), through which the natives read
// and make its wrappers.
#pragma once

#include "HandleTable.h"

class DIRBase;
class RelationElement;
class TimeStamp;
class ZQRC;
class ZQResolveMessage;

namespace qmdjni {

// The process's table, made at its first use and never destroyed: objects
// that end as the process ends still retire their handles into it.
jni::HandleTable& peers();

inline constexpr jni::Tag kDIRBaseTag{"DIRBase"};
inline constexpr jni::Tag kRelationElementTag{"RelationElement"};
inline constexpr jni::Tag kZQRCTag{"ZQRC"};
inline constexpr jni::Tag kTimeStampTag{"TimeStamp"};
inline constexpr jni::Tag kZQResolveMessageTag{"ZQResolveMessage"};

// The classes whose natives are all class-level: they stand for no native
// object, and name only their Java class (the operation of a failure record).
struct QMDApp;
struct ZQService;
struct ZQEnv;

// The Java wrapper class of native class T, by its JNI name:
//   template <> struct qmdjni::JavaClassOf<BusinessView> {
//       static constexpr const char* name = "kvt_zq_qmd/QMDBusinessView";
//   };
template <class T>
struct JavaClassOf;

template <>
struct JavaClassOf<DIRBase> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRBase";
};
template <>
struct JavaClassOf<RelationElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDRelationElement";
};
template <>
struct JavaClassOf<ZQRC> {
    static constexpr const char* name = "kvt_zq_com/ZQRC";
};
template <>
struct JavaClassOf<TimeStamp> {
    static constexpr const char* name = "kvt_zq_qmd/QMDTimeStamp";
};
template <>
struct JavaClassOf<ZQResolveMessage> {
    static constexpr const char* name = "kvt_zq_com/ZQResolveMessage";
};
template <>
struct JavaClassOf<QMDApp> {
    static constexpr const char* name = "kvt_zq_qmd/QMDApp";
};
template <>
struct JavaClassOf<ZQService> {
    static constexpr const char* name = "kvt_zq_com/ZQService";
};
template <>
struct JavaClassOf<ZQEnv> {
    static constexpr const char* name = "kvt_zq_com/ZQEnv";
};

}  // namespace qmdjni

template <>
struct jni::TagOf<DIRBase> {
    static constexpr const Tag& tag = qmdjni::kDIRBaseTag;
};
template <>
struct jni::TagOf<RelationElement> {
    static constexpr const Tag& tag = qmdjni::kRelationElementTag;
};
template <>
struct jni::TagOf<ZQRC> {
    static constexpr const Tag& tag = qmdjni::kZQRCTag;
};
template <>
struct jni::TagOf<TimeStamp> {
    static constexpr const Tag& tag = qmdjni::kTimeStampTag;
};
template <>
struct jni::TagOf<ZQResolveMessage> {
    static constexpr const Tag& tag = qmdjni::kZQResolveMessageTag;
};
