/*
 * Extends the step-part set-up with the notification program type and two built-in processes, and
 * supplies the inputs that step and process tests need. commandLineOptions() runs the real
 * argument parser and environment reader under a controlled environment, so its options can be
 * passed on to an export. The byte patterns written as side files are computed, which lets a test
 * rebuild them for comparison.
 */
#include "exportstepstesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "ExportArgs.h"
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

// An environment variable set for the life of the object, and restored
// after.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        // The old value is copied before set() changes the variable, because the pointer from
        // getenv may not survive that. The optional tells an empty value, restored as empty, from
        // an unset one, which is removed again.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvironmentValue() { set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly after its value had moved on.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    void set(const char* value) {
        if (value != nullptr)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace

ExportOptions commandLineOptions(const char* sw, const char* variable, const char* value) {
    // Both variables are cleared first, so values in the developer's shell cannot affect the
    // result. asked is declared later and so destroyed first: it puts back "unset", then these two
    // put back the original values.
    const EnvironmentValue procRel("PROCREL", nullptr), procOnly("PROCONLY", nullptr);
    std::optional<EnvironmentValue> asked;
    if (variable != nullptr) asked.emplace(variable, value);
    std::vector<const char*> argv = {"tagexport", "names.lst", "CTLDB", "user", "secret"};
    if (sw != nullptr) argv.push_back(sw);
    ExportArgs args;
    EXPECT_TRUE(parseExportArgs(static_cast<int>(argv.size()), argv.data(), args)) << (sw ? sw : "");
    applyExportEnvironment(args.options);
    return args.options;
}

// The cast to unsigned char wraps at 256. From 7, byte 248 is 255 and byte 249 is 0 again.
std::string countingBytes(std::size_t length, unsigned char first) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(first + i));
    return bytes;
}

std::string graphicsBytes() { return countingBytes(300, 7); }
std::string statementBytes() { return countingBytes(512); }

void ExportStepsTest::SetUp() {
    ExportPartsTest::SetUp();
    // A fatal assertion in the base set-up only returns from that call, so it has to be checked
    // here before more is stored.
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
