// The object path of the column class: `Class.Name="C1",TableName="T1"`,
// scanned once. A `.` outside quotes ends the class name, `,` starts the
// next key name, `=` ends a key name, and a key's value stands between its
// first two double quotes (no escapes; `.`, `,` and `=` inside them belong
// to the value). `Name` and `TableName` are matched without regard to
// case; other keys are passed over.
#pragma once

#include <cstddef>

#include "wbemcli.h"

// The scan's copy of the path: at most 261 characters.
inline constexpr size_t kColumnPathUnits = 261;
// A key value in the ANSI code page, its terminator included.
inline constexpr size_t kColumnKeyBytes = 129;

// className (kColumnPathUnits + 1 units) gets the text before the class's
// end; column and table (kColumnKeyBytes each) the two values, empty when
// the path lacks them or a value takes more than 128 bytes. A null path
// scans as an empty one.
void wmiScanColumnPath(const OLECHAR* path, OLECHAR* className, char* column, char* table);
