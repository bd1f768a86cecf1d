// The marker scanner of the SQL text services, shared with their tests.
#pragma once

namespace kvt::qg {

// A marker's number has at most this many digits (it indexes a value list).
inline constexpr int kMaxMarkerDigits = 9;

// The length of the marker ":H<digits> " that starts at `position`, or 0.
int markerLength(const char* text, int length, int position);
// Its number, or -1 when no marker starts there.
int markerNumber(const char* text, int length, int position);
// The first marker outside single quotes at or after `from`, or -1.
int nextMarker(const char* text, int length, int from);
// Whether `position` lies outside single-quoted strings.
bool outsideQuotes(const char* text, int position);

}  // namespace kvt::qg
