// The binding's handle table: the "peer" of every Java wrapper is a handle
// of it (HandleTable.h), never an address. The table's first put installs
// the metadata library's lifetime observer (objectlifetime.h), so that every
// metadata object and relation element that the library frees, wherever it
// frees it, retires its handle: the library has no load hook to do it in.
//
// A metadata object is stored at its DIRBase address under the tag of its
// class, whose base is kDIRBaseTag: a native of QMDDIRBase gets any of them.
// A class bound later adds its tag and TagOf below, beside its natives.
#pragma once

#include "HandleTable.h"

class DIRBase;
class RelationElement;

namespace qmdjni {

// The process's table, made at its first use and never destroyed: objects
// that end as the process ends still retire their handles into it.
jni::HandleTable& peers();

inline constexpr jni::Tag kDIRBaseTag{"DIRBase"};
inline constexpr jni::Tag kRelationElementTag{"RelationElement"};

}  // namespace qmdjni

template <>
struct jni::TagOf<DIRBase> {
    static constexpr const Tag& tag = qmdjni::kDIRBaseTag;
};
template <>
struct jni::TagOf<RelationElement> {
    static constexpr const Tag& tag = qmdjni::kRelationElementTag;
};
