// The failure records that the metadata library creates itself: domain
// metadata (2), the executable-name member naming the source module, and the
// method name "Class::method". Database failures travel up unchanged.
#pragma once

#include "ZQRC.h"

namespace qmd {

// Codes of the persistence base.
inline constexpr int kUnknownState = 99;        // isCreated on an object neither read nor inserted
inline constexpr int kDuplicateTarget = 3102;   // the relation holds the target already
inline constexpr int kUnsetTarget = 3103;       // the target has no stored id
inline constexpr int kTooLong = 3110;           // a text or value longer than its column allows
inline constexpr int kInvalidKind = 3112;       // an object kind without a class
inline constexpr int kChangedSinceRead = 3119;  // the optimistic update matched no row
inline constexpr int kDamagedValue = 3121;      // stored chunks of a binary value do not fit together
inline constexpr int kNotFound = 3142;          // no such row, or the end of a listing

// Executable-name members: the source modules.
inline constexpr const char* kObjectsModule = "QMDPDIRO";
inline constexpr const char* kRelationsModule = "QMDPREL";

// A failure record of the library; method may be null.
ZQRC failure(int code, const char* module, const char* method = nullptr);

}  // namespace qmd
