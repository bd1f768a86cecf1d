#include "exportstepstesting.h"

#include "Process.h"
#include "ProgType.h"

namespace exportstepstest {

namespace {

// The program type of notification programs.
constexpr int kNotificationType = 6;

void systemProcess(const char* name, long type) {
    Process process;
    ASSERT_EQ(process.setName(name), 0);
    ASSERT_EQ(process.setProcessType(type), 0);
    ASSERT_EQ(process.create(1), 0) << name;
}

}  // namespace

std::string countingBytes(std::size_t length, unsigned char first) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(first + i));
    return bytes;
}

std::string graphicsBytes() { return countingBytes(300, 7); }
std::string statementBytes() { return countingBytes(512); }

void ExportStepsTest::SetUp() {
    ExportPartsTest::SetUp();
    if (HasFatalFailure()) return;
    ProgType type;
    ASSERT_EQ(type.setName("notification"), 0);
    ASSERT_EQ(type.setProgNum(kNotificationType), 0);
    ASSERT_EQ(type.create(1), 0);
    systemProcess(kTypeThree, Process::BuiltInSecond);
    systemProcess(kTypeTwo, Process::BuiltInFirst);
    ASSERT_EQ(db.connection().commit(), 0);
}

void ExportStepsTest::writeProcTypeSideFiles() {
    folder.write("import.1", graphicsBytes());
    folder.write("import.2", statementBytes());
}

Lines ExportStepsTest::linesStarting(const std::string& text) const {
    Lines found;
    for (const std::string& line : tagLines())
        if (line.starts_with(text)) found.push_back(line);
    return found;
}

}  // namespace exportstepstest
