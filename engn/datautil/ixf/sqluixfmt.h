// The IXF record layouts as offsets and widths, the numeric text fields of
// the header, table and column records, and the widening of the version-1
// table and column records to the version-2 layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ixf {

// Every record: a 6-character length (the bytes after it, type included)
// and a type byte. A record occupies length + 6 bytes.
inline constexpr size_t kLength = 0, kLengthWidth = 6, kType = 6, kPrefix = 7;

// Header record ("H").
namespace header {
inline constexpr size_t kIdentifier = 7, kIdentifierWidth = 3;
inline constexpr size_t kVersion = 10, kVersionWidth = 4;
inline constexpr size_t kProduct = 14, kProductWidth = 12;
inline constexpr size_t kDate = 26, kDateWidth = 8;
inline constexpr size_t kTime = 34, kTimeWidth = 6;
inline constexpr size_t kHeadingCount = 40, kHeadingCountWidth = 5;
inline constexpr size_t kSingleByteCp = 45, kDoubleByteCp = 50, kCpWidth = 5;
inline constexpr size_t kSize = 57;
inline constexpr int32_t kMinLength = 51;
// Only the first six characters of the product name the writer's family.
inline constexpr size_t kFamilyWidth = 6;
}  // namespace header

// Table record ("T"), version 2 (also every widened version-1 record).
namespace table {
inline constexpr size_t kNameLength = 7, kLengthFieldWidth = 3;
inline constexpr size_t kName = 10, kNameWidth = 256;
inline constexpr size_t kQualifierLength = 266;
inline constexpr size_t kQualifier = 269;
inline constexpr size_t kSource = 525, kSourceWidth = 12;
inline constexpr size_t kMarkerC = 537, kMarkerM = 538, kMarkerPC = 539, kMarkerPCWidth = 5, kMarkerI = 544;
inline constexpr size_t kColumnCount = 545, kColumnCountWidth = 5;
inline constexpr size_t kReserved = 550;
inline constexpr size_t kText30 = 552, kText30Width = 30;
inline constexpr size_t kText257 = 582, kText257Width = 257, kText257Count = 4;
inline constexpr size_t kSize = 1610;
inline constexpr int32_t kMinLength = 1604;
// Version 1.
inline constexpr size_t kV1NameLength = 7, kV1NameLengthWidth = 2, kV1Name = 9, kV1NameWidth = 18;
inline constexpr size_t kV1Qualifier = 27, kV1QualifierWidth = 8, kV1Source = 35;
inline constexpr size_t kV1Markers = 47, kV1MarkersWidth = 15;  // C, M, "PC   ", I, count, reserved
inline constexpr size_t kV1Text = 62;
inline constexpr size_t kV1Size = 92;
inline constexpr int32_t kV1MinLength = 86;
}  // namespace table

// Column record ("C"), version 2 (also every widened version-1 record).
namespace column {
inline constexpr size_t kNameLength = 7, kNameLengthWidth = 3;
inline constexpr size_t kName = 10, kNameWidth = 256;
inline constexpr size_t kNullable = 266, kDefault = 267, kReserved268 = 268;
inline constexpr size_t kKeyPosition = 269, kReserved271 = 271;
inline constexpr size_t kType = 272, kTypeWidth = 3;
inline constexpr size_t kSingleByteCp = 275, kDoubleByteCp = 280, kCpWidth = 5;
inline constexpr size_t kColumnLength = 285, kColumnLengthWidth = 5;
inline constexpr size_t kDataRecord = 290, kDataRecordWidth = 3;
inline constexpr size_t kPosition = 293, kPositionWidth = 6;
inline constexpr size_t kDescription = 299, kDescriptionWidth = 30;
inline constexpr size_t kFillStart = 329, kFillEnd = 875;  // filled with '0' when widened
inline constexpr size_t kMarker = 875, kV1Marker = 328;    // version 1: the description's last character
inline constexpr size_t kReserved876 = 876;
inline constexpr size_t kSize = 878;
inline constexpr int32_t kMinLength = 872;
// Version 1.
inline constexpr size_t kV1NameLength = 7, kV1Name = 9, kV1NameWidth = 18;
inline constexpr size_t kV1Nullable = 27, kV1Reserved28 = 28, kV1KeyPosition = 29, kV1Reserved30 = 30;
inline constexpr size_t kV1Type = 31, kV1Numbers = 34, kV1NumbersWidth = 24;  // code pages to position
inline constexpr size_t kV1Description = 58, kV1Reserved88 = 88;
inline constexpr size_t kV1Size = 90;
inline constexpr int32_t kV1MinLength = 84;
}  // namespace column

// Application record ("A").
namespace app {
inline constexpr size_t kIdentifier = 7, kIdentifierWidth = 12, kFamilyWidth = 6;
inline constexpr size_t kKind = 19, kDate = 20, kTime = 28;
inline constexpr size_t kFileEnded = 34, kFileNext = 36, kFileZero = 38;
inline constexpr size_t kContinuationHead = 40;  // bytes of the next file's first record examined
inline constexpr int32_t kMinLength = 13;
inline constexpr int32_t kBodyKept = 1715;       // bytes after the type that are examined
}  // namespace app

// Data record ("D"): the fixed part the fetch asks for.
inline constexpr int32_t kDataFixedPart = 8;

// A numeric text field of `width` bytes: a leading '+', then leading blanks
// passed over, the rest digits; blanks only read as 0. True when valid.
bool readNumber(const uint8_t* field, size_t width, int32_t* value);
// The column position: leading white space and a sign allowed, digits up
// to the first other character. No digit reads as 0.
int32_t readPosition(const uint8_t* field, size_t width);
// The value of the digits that open the field (0 when it opens otherwise).
int32_t leadingDigits(const uint8_t* field, size_t width);
// The record length of a prefix; false when the six characters are no number.
bool readRecordLength(const uint8_t* record, int32_t* length);

// Widens a version-1 table record (92 bytes at `v1`) into `out` (1610 bytes).
void widenTable(const uint8_t* v1, uint8_t* out);
// Widens a version-1 column record (90 bytes) into `out` (878 bytes).
void widenColumn(const uint8_t* v1, uint8_t* out);

}  // namespace ixf
