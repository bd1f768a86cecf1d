/*
 * Runs one set-up operation chosen by the function code on the command line. The code indexes
 * kFunctions, whose row gives the number of words, the places of the passwords and a small adapter
 * that converts the words and calls the operation. setupMain copies the words, wipes the passwords
 * from the argument memory, checks the words, calls the adapter and ends the process with the
 * result's code, so it doesn't return. The adapters index the words without checking, and rely on
 * the count check made before them.
 */
#include "setupentry.h"

#include <clocale>
#include <cstdlib>

#include "commandline.h"
#include "ZQIniFile.h"
#include "controldbcreation.h"
#include "controlmigration.h"
#include "exitstatus.h"
#include "failure.h"
#include "passwordsource.h"
#include "servicesentries.h"
#include "setupcodes.h"
#include "setupregistry.h"
#include "setupreport.h"
#include "tableinit.h"
#include "warehouseservices.h"

namespace {

// A numeric word, read as the code is.
long number(const ZQSTRING& word) { return functionCodeOf(word.toAscii().c_str()); }

// The password of word n (counted from 1), an empty one from the environment.
ZQRC passwordOf(const SetupWords& w, std::size_t n, ZQSTRING& password) {
    // Functions that call this need a layout in kFunctions: setupMain discards the password
    // variable for those without one, and an empty word would then find nothing.
    password = w[n - 1];
    if (password.empty()) return passwordFromEnvironment(password);
    return ZQRC();
}
// The operations of the table with their words converted.
ZQRC uninstall(const SetupWords&) { return Uninstall(); }
ZQRC addSystemPath(const SetupWords& w) { return AddSystemPath(w[0]); }
ZQRC installService(const SetupWords& w) {
    // Words 3 and 4 are flags: any number but 0 is on. The service number has been checked to be 1
    // to 3 by setupMain, because the row sets takesServiceNumber.
    return InstallService(static_cast<int>(number(w[0])), w[1], number(w[2]) != 0, number(w[3]) != 0);
}
ZQRC registerOle(const SetupWords&) { return RegisterOLE(); }
ZQRC registerOleCheck(const SetupWords&) { return RegisterOLECheck(); }
ZQRC addTcpService(const SetupWords& w) { return AddTCPService(static_cast<int>(number(w[0]))); }
ZQRC writeDbParmsToReg(const SetupWords& w) { return WriteDBParmsToReg(w[0], w[1], w[2], w[3], w[4]); }
// An empty password word: the password from the environment, kept off the command line.
ZQRC updatePathVars(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    return migrateControlDatabase(w[0], w[1], w[2], password, w[4]);
}
ZQRC initCommonTables(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    return InitCommonTables(w[0], w[1], w[2], password, w[4], 0);
}
ZQRC initQmdTables(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    return InitQMDTables(w[0], w[1], w[2], password, w[4], 0);
}
ZQRC createControlDatabase(const SetupWords& w) { return CreateControlDatabase(w[0], w[1], w[2], w[3], w[4]); }
ZQRC catalogControlDatabase(const SetupWords& w) { return CatalogControlDatabase(w[0], w[1], w[2], w[3]); }
// Code 12: the preparation, then the tables (the words as the entry
// finally holds them, REMOTE's registry credentials included).
ZQRC initAllTablesCheck(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    // The comparison is exact; any other sixth word, "REMOTE" included, prepares the database with
    // 0.
    const int install = w[5] == ZQSTRING("INSTALL") ? 1 : 0;
    // The tables are started only when the preparation has succeeded.
    if (ZQRC rc = PrepareControlDatabase(w[0], w[1], w[2], password, install); rc != 0) return rc;
    return initAllTables(w[0], w[1], w[2], password, w[4], w[5]);
}
ZQRC testConnection(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 3, password); rc != 0) return rc;
    return TestConnection(w[0], w[1], password);
}
ZQRC createDefaultResource(const SetupWords& w) {
    ZQSTRING password, sourcePassword;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    // Words 4 and 7 are two separate passwords, each resolved on its own; the layout marks them as
    // -4 and -7.
    if (ZQRC rc = passwordOf(w, 7, sourcePassword); rc != 0) return rc;
    return CreateDefaultResource(w[0], w[1], w[2], password, w[4], w[5], sourcePassword, w[7]);
}
ZQRC prepareControlDatabase(const SetupWords& w) {
    ZQSTRING password;
    if (ZQRC rc = passwordOf(w, 4, password); rc != 0) return rc;
    // The same preparation as in code 12, but without the tables and with the install flag fixed
    // at 0.
    return PrepareControlDatabase(w[0], w[1], w[2], password, 0);
}
ZQRC stopServices(const SetupWords&) { return StopServices(); }
ZQRC installMissingServices(const SetupWords& w) {
    return InstallMissingServices(static_cast<int>(number(w[0])), w[1], number(w[2]) != 0, number(w[3]) != 0);
}
ZQRC installXtService(const SetupWords& w) { return InstallXTService(w[0], number(w[1]) != 0, w[2]); }
ZQRC uninstallXtService(const SetupWords& w) { return UninstallXTService(w[0]); }

// Word numbers counted from 1 in the order they are reported; a negative one is a password. Here
// word 4 is wiped from the arguments and shown as "xxxxx".
const std::vector<int> kDatabaseLayout = {1, 2, 3, -4, 5};

// A row's position has to equal its code, since setupMain picks it by index. A new function goes
// at the end, and the upper limit of 20 in setupMain has to grow with it. An empty layout means
// that no word is wiped or masked and that the password variable is discarded before the function
// runs.
const SetupFunction kFunctions[] = {
    {.code = 0, .name = "Uninstall", .words = 0, .countMessage = "Invalid argument count for Uninstall", .run = uninstall},
    {.code = 1, .name = "AddSystemPath", .words = 1, .countMessage = "Invalid argument count for AddSystemPath",
     .run = addSystemPath},
    {.code = 2, .name = "InstallService", .words = 4, .countMessage = "Invalid argument count for InstallService",
     .takesServiceNumber = true, .run = installService},
    {.code = 3, .name = "RegisterOLE", .words = 0, .countMessage = "Invalid argument count for RegisterOLE",
     .run = registerOle},
    {.code = 4, .name = "RegisterOLECheck", .words = 0, .countMessage = "Invalid argument count for RegisterOLE",
     .run = registerOleCheck},
    {.code = 5, .name = "AddTCPService", .words = 1, .countMessage = "Invalid argument count for AddTCPService",
     .takesServiceNumber = true, .run = addTcpService},
    {.code = 6, .name = "InitCommonTables", .words = 5, .countMessage = "Invalid argument count for InitCommonTables",
     .layout = kDatabaseLayout, .run = initCommonTables},
    {.code = 7, .name = "InitQMDTables", .words = 5, .countMessage = "Invalid argument count for InitQMDTables",
     .layout = kDatabaseLayout, .run = initQmdTables},
    {.code = 8, .name = "UpdatePathVars", .words = 5, .countMessage = "Invalid argument count for UpdatePathVars",
     .layout = kDatabaseLayout, .run = updatePathVars},
    {.code = 9, .name = "WriteDBParmsToReg", .words = 5,
     .countMessage = "Invalid argument count for WriteDBParmsToReg", .layout = kDatabaseLayout,
     .run = writeDbParmsToReg},
    {.code = 10, .name = "CreateControlDatabase", .words = 5,
     .countMessage = "Invalid argument count for InitCommonTables", .run = createControlDatabase},
    {.code = 11, .name = "CatalogControlDatabase", .words = 4,
     .countMessage = "Invalid argument count for InitCommonTables", .run = catalogControlDatabase},
    {.code = 12, .name = "InitAllTablesCheck", .words = 6,
     .countMessage = "Invalid argument count for InitAllTablesCheck", .layout = {1, 2, 3, -4, 5, 6},
     .run = initAllTablesCheck},
    {.code = 13, .name = "TestConnection", .words = 3, .countMessage = "Invalid argument count for TestConnection",
     .layout = {1, 2, -3}, .run = testConnection},
    {.code = 14, .name = "CreateDefaultResource", .words = 8,
     .countMessage = "Invalid argument count for Create default ZQ Warehouse Resource",
     .layout = {1, 2, 3, -4, 5, 6, -7, 8}, .run = createDefaultResource},
    {.code = 15, .name = "PrepareControlDatabase", .words = 4,
     .countMessage = "Invalid argument count for UpdatePathVars", .layout = {1, 2, 3, -4},
     .run = prepareControlDatabase},
    {.code = 16, .name = "StopServices", .words = 0, .countMessage = "Invalid argument count for Stop Services",
     .run = stopServices},
    {.code = 17, .name = "InstallMissingServices", .words = 4,
     .countMessage = "Invalid argument count for InstallService", .takesServiceNumber = true,
     .run = installMissingServices},
    {.code = 18, .name = "InstallXTService", .words = 3,
     .countMessage = "Invalid argument count for InstallXTService", .run = installXtService},
    {.code = 19, .name = "InstallXTService", .words = 3,
     .countMessage = "Invalid argument count for InstallXTService", .run = installXtService},
    {.code = 20, .name = "UninstallXTService", .words = 1,
     .countMessage = "Invalid argument count for InstallXTService", .run = uninstallXtService},
};

// The common end of a run: the report is written first, because exitWithCode doesn't come back.
[[noreturn]] void endRun(const ZQRC& result, const ZQSTRING& context, int reportCode, const ZQSTRING& commandLine) {
    writeReport(result, context, reportCode, commandLine);
    // The exit-code line starts a line of its own after the code.
    if (result.GetCode() != 0) std::fputs("\n", stderr);
    exitWithCode(result.GetCode());
}

ZQRC argumentFailure(int code, const char* context) {
    return makeFailure({.code = code, .method = "hubsetup", .origin = kProcessOrigin, .tokens = {context}});
}

// Wipes the passwords' words from the argument memory at once.
void protectPasswords(const SetupFunction& function, int argc, char** argv) {
    // Slot -4 gives 1 + 4 = 5: argv[0] is the program, argv[1] the code, and word 4 is argv[5].
    for (const int slot : function.layout)
        if (slot < 0) protectCommandLineSecret(argc, argv, 1 - slot);  // word n is argv[n + 1]
}

}  // namespace

std::span<const SetupFunction> setupFunctions() { return kFunctions; }

// Reads leading decimal digits and ignores what follows: "12abc" gives 12. Text without digits
// gives 0, which a flag word takes as off.
long functionCodeOf(const char* text) { return std::strtol(text, nullptr, 10); }

ZQSTRING rebuiltCommandLine(const SetupFunction& function, const SetupWords& words) {
    // For code 13 with the words "MYDB", "ann" and a password the result is "hubsetup 13 MYDB ann
    // xxxxx ". The mask brings its own blank, even at the end, while a plain word gets one only
    // when another slot follows.
    if (function.layout.empty()) return ZQSTRING();
    ZQSTRING line = "hubsetup " + ZQSTRING::number(function.code) + " ";
    for (std::size_t i = 0; i < function.layout.size(); ++i) {
        const int slot = function.layout[i];
        const std::size_t word = static_cast<std::size_t>(slot < 0 ? -slot : slot);
        // The line is built before the words are counted, so a call with too few words comes here
        // too; slots without a word are left out.
        if (word > words.size()) continue;
        if (slot < 0) line += u"xxxxx ";
        else line += words[word - 1] + (i + 1 < function.layout.size() ? " " : "");
    }
    return line;
}

void setupMain(int argc, char** argv) {
    guardPasswordProcess();
    // Takes the locale from the environment; without this call the C library stays in the "C"
    // locale.
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        printUsage();
        endRun(argumentFailure(setupcode::kSetupArguments, "argc < 2"), "argc < 2", 0, getProcessCommandLine());
    }
    const long code = functionCodeOf(argv[1]);
    // The cast turns a negative code into a very large number, so one comparison refuses both -1
    // and 21. This exit writes no report, as there is no function to report on.
    if (static_cast<unsigned long>(code) > 20) exitWithCode(setupcode::kSetupFunction);
    const SetupFunction& function = kFunctions[code];
    // The words are taken before the passwords among them are wiped.
    const SetupWords words(argv + 2, argv + argc);
    // Comes before the checks below, which can end the run, so a refused call doesn't skip the
    // wipe.
    protectPasswords(function, argc, argv);
    if (function.layout.empty()) discardPasswordVariable();  // a service started now must not inherit it

    // Codes 18 and 19 run the same operation and share one report code, 19.
    const int reportCode = code == 18 ? 19 : static_cast<int>(code);
    // A function with a layout reports the rebuilt line with its passwords masked; codes 18 to 20
    // have no layout and report an empty line.
    const ZQSTRING commandLine = !function.layout.empty() ? rebuiltCommandLine(function, words)
                                 : code <= 17             ? getProcessCommandLine()
                                                          : ZQSTRING();
    // The count has to match exactly, and this check has to stay ahead of the first use of
    // words[0] and words[5] below.
    if (words.size() != static_cast<std::size_t>(function.words))
        endRun(argumentFailure(setupcode::kSetupArguments, function.countMessage), function.countMessage, reportCode,
               commandLine);
    // AddTCPService answers success for a number it doesn't know, so for code 5 it is this check
    // that turns a 4 into a failure.
    if (function.takesServiceNumber && (number(words[0]) < 1 || number(words[0]) > 3))
        endRun(argumentFailure(setupcode::kSetupFunction, "Invalid service_enum"), "Invalid service_enum", reportCode,
               commandLine);

    // Copies, so that the words can be replaced for the call while a failed read below still
    // reports the line as it was given.
    SetupWords used = words;
    ZQSTRING usedLine = commandLine;
    if (code == 12 && words[5] == ZQSTRING("REMOTE")) {
        // The service parameters' credentials replace the third and fourth words.
        ZQIniFile parameters;
        if (ZQRC rc = parameters.Read(); rc != 0) endRun(rc, ZQSTRING(), reportCode, commandLine);
        used[2] = parameters.Userid;
        used[3] = parameters.Password;
        // Rebuilt so that the report names the user id really used; the new password is masked
        // like the old one.
        usedLine = rebuiltCommandLine(function, used);
    }
    // A row without a run function ends in a usage failure instead of a call through a null
    // pointer.
    ZQRC result = function.run
                      ? function.run(used)
                      : makeFailure({.code = zqcode::kUsage, .method = "hubsetup", .origin = kProcessOrigin});
    if (!function.run) (void)result.SetComment("function code " + ZQSTRING::number(function.code) + " (" +
                                               function.name + ") is not part of this program yet");
    // Codes 18 to 20 end with the exit code alone, on success and on failure. Their wrong word
    // counts were still reported above.
    if (code >= 18) exitWithCode(result.GetCode());
    endRun(result, ZQSTRING(), reportCode, usedLine);
}
