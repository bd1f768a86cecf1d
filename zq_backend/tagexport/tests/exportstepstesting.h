// Test support for the exporters of steps, processes and subject areas:
// the control database of the step-part tests with program type 6 (whose
// programs make notification steps) and the two processes of types 2 and 3
// that the set-up makes ("System load" and "System publish"); the side
// files of the golden inputs, made of known bytes; and the tag file's
// lines of one kind.
#pragma once

#include <string>

#include "exporttable.h"

#include "exportpartstesting.h"

namespace exportstepstest {

using exportdatatest::Lines;

inline constexpr const char* kTypeTwo = "System load";
inline constexpr const char* kTypeThree = "System publish";

// length bytes counting 0 to 255 over and over from first.
std::string countingBytes(std::size_t length, unsigned char first = 0);
// The side files of proctypes.in and of the files exported from it: the
// graphics data of "Load sales" (300 bytes from 7) and the statement of
// "Sum (orders)" (512 bytes from 0, every byte value twice).
std::string graphicsBytes();
std::string statementBytes();

// The options of the program's command line with the switch (none:
// nullptr), read with the environment variable (PROCREL, PROCONLY) set to
// value (none: unset); the environment is restored after.
ExportOptions commandLineOptions(const char* sw, const char* variable = nullptr, const char* value = nullptr);

class ExportStepsTest : public exportpartstest::ExportPartsTest {
protected:
    void SetUp() override;

    // Writes the side files of proctypes.in beside the import's tag file.
    void writeProcTypeSideFiles();
    // The lines of the last export that begin with text.
    Lines linesStarting(const std::string& text) const;
    // The ":COMMENT. *** Warning: " lines of the last export.
    Lines exportWarnings() const { return warnings(tagLines()); }
};

}  // namespace exportstepstest
