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
inline constexpr int kNotStored = 3104;         // an update of an object never stored or read
inline constexpr int kDuplicateName = 3105;     // another row holds the name already
inline constexpr int kNoListing = 3116;         // a listing's next row with no listing open
inline constexpr int kOverLimit = 3120;         // a decimal precision or scale above 31

// Codes of the search conditions (find dialog).
inline constexpr int kInNoQuote = 3792;         // an IN list that does not begin with a quote
inline constexpr int kInNoComma = 3793;         // text between an IN item and the next comma
inline constexpr int kInItemNoQuote = 3794;     // an IN item after a comma without its quote
inline constexpr int kInUnclosed = 3795;        // an IN item without its closing quote
inline constexpr int kBetweenNoQuote = 3796;    // a range that does not begin with a quote
inline constexpr int kBetweenUnclosed = 3797;   // a bound without its closing quote
inline constexpr int kBetweenNoAnd = 3798;      // no "and" after the lower bound
inline constexpr int kBetweenUpperNoQuote = 3799;  // an upper bound without its quote
inline constexpr int kBetweenTrailing = 3800;   // text after the upper bound
inline constexpr int kOperatorRefused = 3803;   // an operator outside the search operators
inline constexpr int kValueRefused = 3808;      // a comparison value its column cannot take
inline constexpr int kUnknownAttribute = 3809;  // a search attribute the class does not have

// Executable-name members: the source modules.
inline constexpr const char* kObjectsModule = "QMDPDIRO";
inline constexpr const char* kRelationsModule = "QMDPREL";
inline constexpr const char* kConversionModule = "QMDPDTCV";
inline constexpr const char* kFindModule = "QMDPFIND";

// A failure record of the library; method may be null.
ZQRC failure(int code, const char* module, const char* method = nullptr);

}  // namespace qmd
