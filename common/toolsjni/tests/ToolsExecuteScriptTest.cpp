// ClientCmd.executeScript (`ctest -R ToolsExecuteScript`): the script text
// written over the script file, run through the shell (kinds other than 6)
// or the command line (kind 6, the install's bin/kvt, here a stand-in that
// shows what it was given), its output back through setOutputData and its
// outcome in the exception object.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "JavaText.h"
#include "KvtTestInstall.h"
#include "ToolsJvm.h"
#include "kvtcmnexec.h"

namespace toolsjnitest {
namespace {

constexpr const char* kCmdClass = "com/jqz/kvt/common/exec/ClientCmd";
constexpr const char* kExceptionClass = "com/jqz/kvt/common/objmodels/dbobjs/KVTSqlException";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolsExecuteScript : public ToolsJvmTest {
protected:
    void SetUp() override {
        ToolsJvmTest::SetUp();
        // The command line of the install: it shows its arguments and its input file.
        const std::string clp = install_.install() + "/bin/kvt";
        std::ofstream(clp) << "#!/bin/sh\necho \"command line: $1\"\ncat \"$2\"\n";
        chmod(clp.c_str(), 0755);
        command_ = newObject(kCmdClass);
        exception_ = newObject(kExceptionClass);
    }

    struct Run {
        jint result;
        std::string output;
        jint sqlcode;
    };
    Run run(const char* text, jint kind, const std::string& output = "", const char* extra = nullptr) {
        const std::string out = output.empty() ? folder_.file("out.txt") : output;
        jclass cls = findClass(kCmdClass);
        jmethodID method = jenv->GetMethodID(cls, "executeScript",
                                             "(Ljava/lang/String;Ljava/lang/String;IZZZLjava/lang/String;"
                                             "Ljava/lang/String;Ljava/lang/Object;I)I");
        jstring scriptText = text ? jni::createJavaString(jenv, text) : nullptr;
        const jint result = jenv->CallIntMethod(
            command_, method, jni::createJavaString(jenv, script()), scriptText, kind, JNI_TRUE, JNI_FALSE, JNI_TRUE,
            jni::createJavaString(jenv, out), extra ? jni::createJavaString(jenv, extra) : nullptr, exception_, 42);
        EXPECT_EQ(takeException(), "");
        return {result, textOf(callObject(command_, kCmdClass, "getOutputData", "()Ljava/lang/String;")),
                callInt(exception_, kExceptionClass, "getSqlCode", "()I")};
    }
    std::string script() const { return folder_.file("script.txt"); }

    zqtest::KvtTestInstall install_{1, {}, {}, "inst1"};
    zqtest::ScratchFolder folder_{"toolsscript"};
    jobject command_ = nullptr, exception_ = nullptr;
};

TEST_F(ToolsExecuteScript, KindSixRunsThroughTheCommandLineOthersThroughTheShell) {
    for (const jint kind : {0, 7}) {
        const Run shell = run("echo out; echo err >&2", kind);
        EXPECT_EQ(shell.output, "out\nerr\n") << kind;
        EXPECT_EQ(shell.sqlcode, 0);
        EXPECT_EQ(shell.result, 0);
        kvtScriptRun last{};
        ASSERT_EQ(kvtLastScriptRun(&last), 0);
        EXPECT_EQ(last.kind, 'O');
    }
    const Run clp = run("? SQL0100\n", 6, "", "extra \xE2\x82\xAC");
    EXPECT_EQ(clp.output, "command line: -f\n? SQL0100\n");
    kvtScriptRun last{};
    ASSERT_EQ(kvtLastScriptRun(&last), 0);
    EXPECT_EQ(last.kind, 'D');
    EXPECT_EQ(last.flag1, 1);
    EXPECT_EQ(last.flag2, 0);
    EXPECT_EQ(last.flag3, 1);
    EXPECT_EQ(last.number, 42);
    EXPECT_EQ(last.hasExtraText, 1);
    EXPECT_STREQ(last.extraText, "extra \xE2\x82\xAC");
}

TEST_F(ToolsExecuteScript, AFailingScriptsStatusReachesTheExceptionObject) {
    const Run failed = run("echo before; exit 3", 0);
    EXPECT_EQ(failed.output, "before\n");
    EXPECT_EQ(failed.sqlcode, DAS_RC_SCRIPT_FAILED);
    auto tokens = static_cast<jobjectArray>(
        callObject(exception_, kExceptionClass, "getSqlErrmcTokens", "()[Ljava/lang/String;"));
    ASSERT_NE(tokens, nullptr);
    ASSERT_EQ(jenv->GetArrayLength(tokens), 1);
    EXPECT_EQ(textOf(jenv->GetObjectArrayElement(tokens, 0)), "3");
}

TEST_F(ToolsExecuteScript, TheScriptFileHoldsTheNewTextOnly) {
    std::ofstream(script()) << "echo this is a much longer old script that must go entirely\n";
    EXPECT_EQ(run("echo b", 0).output, "b\n");
    EXPECT_EQ(fileText(script()), "echo b");
    // An empty text cuts the file to nothing (a null one counts as empty).
    EXPECT_EQ(run("", 0).output, "");
    EXPECT_EQ(std::filesystem::file_size(script()), 0u);
    std::ofstream(script()) << "echo old";
    EXPECT_EQ(run(nullptr, 0).sqlcode, 0);
    EXPECT_EQ(std::filesystem::file_size(script()), 0u);
}

TEST_F(ToolsExecuteScript, OutputOfEveryKind) {
    // No output: the empty text.
    EXPECT_EQ(run("true", 0).output, "");
    // UTF-8 in and out, a character outside the first plane included.
    EXPECT_EQ(run("printf '\xE4\xB8\xAD\xF0\x9F\x98\x80'", 0).output, "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // An output file that cannot be made: the run is refused, Java gets the
    // empty text and the open's failure.
    const Run nowhere = run("echo x", 0, folder_.file("missing/out.txt"));
    EXPECT_EQ(nowhere.output, "");
    EXPECT_NE(nowhere.result, 0);
    EXPECT_NE(nowhere.sqlcode, 0);
}

TEST_F(ToolsExecuteScript, OutputBeyondSixteenMebibytesIsCutAndSaysSo) {
    const Run big = run("head -c 17000000 /dev/zero | tr '\\0' a", 0);
    ASSERT_GT(big.output.size(), 16u << 20);
    EXPECT_EQ(big.output.substr(0, 16u << 20), std::string(16u << 20, 'a'));
    EXPECT_NE(big.output.find("cut", 16u << 20), std::string::npos);
    EXPECT_EQ(big.result, 0);
}

}  // namespace
}  // namespace toolsjnitest
