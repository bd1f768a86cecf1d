/*
 * Turns a command line into one start or stop of the instance and reports the outcome. The words
 * are parsed first, so a usage error ends the run before the instance is looked up. After that,
 * both a failed lookup and a completed call leave through finish, which derives the exit status
 * from the sqlca, or from a fixed code when there is none.
 */
#include "instancecommand.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "exitline.h"
#include "instancecontrol.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "resultfile.h"
#include "sqlomsg.h"

namespace kvtpeers {

namespace {

constexpr int kMessageSize = 2048;
constexpr int kMessageWidth = 79;

const char* commandName(InstanceCommand command) {
    return command == InstanceCommand::Start ? "kvtstart" : "kvtstop";
}

bool isWord(const char* text, const char* word) { return strcasecmp(text, word) == 0; }

// A node number 0 to 999, or -1.
int partitionNumber(const char* text) {
    char* end = nullptr;
    const long node = std::strtol(text, &end, 10);
    // The whole word must be a number: "12x" stops at the x and gives -1, as does an empty word. A
    // number too large for long is clamped by strtol and then fails the range test.
    return *text != '\0' && *end == '\0' && node >= 0 && node <= kvt::inst::kMaxNode ? static_cast<int>(node) : -1;
}

void usage(InstanceCommand command) {
    std::fprintf(stderr, command == InstanceCommand::Start
                             ? "Usage: kvtstart [DATA] [NOMSG] [DBPARTITIONNUM n]\n"
                             : "Usage: kvtstop [DATA] [NOMSG] [FORCE] [DBPARTITIONNUM n]\n");
}

void printMessage(const sqlca& ca) {
    char text[kMessageSize];
    sqlaintp_api(text, sizeof text, kMessageWidth, "kvtsql.mo", &ca);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Ends the command: the result file with DATA, the exit-code line.
int finish(InstanceCommand command, const CommandWords& words, const std::string& resultPath, const sqlca* ca) {
    // A result file that cannot be written is only reported; the exit status still follows the
    // SQLCODE.
    if (words.data && !resultPath.empty() && writeResultFile(resultPath, ca) != 0)
        std::fprintf(stderr, "%s: the result file %s cannot be written\n", commandName(command), resultPath.c_str());
    const int code = ca ? ca->sqlcode : kvt::inst::kSqlServiceFailed;
    if (code == 0) return kvt::kStatusSuccess;
    kvt::writeExitCodeLine(commandName(command), code);
    return kvt::kStatusFailure;
}

}  // namespace

std::optional<CommandWords> parseCommandWords(InstanceCommand command, int argc, const char* const* argv) {
    CommandWords words;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // The DBPARTITIONNUM branch consumes its number through ++i: in "DBPARTITIONNUM 3 FORCE"
        // the next pass sees FORCE. A missing or bad number falls through to the usage error, as
        // FORCE does for a start. Repeated words are accepted, and the last number wins.
        if (isWord(word, "DATA")) words.data = true;
        else if (isWord(word, "NOMSG")) words.noMessage = true;
        else if (isWord(word, "FORCE") && command == InstanceCommand::Stop) words.force = true;
        else if (isWord(word, "DBPARTITIONNUM") && i + 1 < argc && (words.partition = partitionNumber(argv[++i])) >= 0)
            continue;
        else return std::nullopt;
    }
    return words;
}

int runInstanceCommand(InstanceCommand command, int argc, char** argv) {
    const std::optional<CommandWords> words = parseCommandWords(command, argc, argv);
    if (!words) {
        usage(command);
        return kvt::kStatusUsage;
    }
    std::optional<kvt::inst::InstanceLayout> layout;
    const int32_t named = kvt::inst::InstanceLayout::named("", layout);
    // Built before the instance is opened, so that a failed open can still leave a result file.
    // Without a layout the path is empty and finish skips the file.
    const std::string resultPath = layout ? resultFilePath(*layout, commandName(command), getpid()) : "";
    // The order matters: the layout is dereferenced only once named has returned 0.
    if (named != 0 || kvt::inst::openInstance(*layout) != 0) {
        std::fprintf(stderr, "%s: no instance is named by KVTINSTANCE under KVT_INSTROOT\n", commandName(command));
        return finish(command, *words, resultPath, nullptr);
    }
    const kvt::inst::InstanceOptions options{.partition = words->partition, .force = words->force};
    sqlca ca;
    if (command == InstanceCommand::Start) kvt::inst::startInstance(*layout, options, ca);
    else kvt::inst::stopInstance(*layout, options, ca);
    // NOMSG silences only this message, not the result file or the exit-code line.
    if (!words->noMessage) printMessage(ca);
    return finish(command, *words, resultPath, &ca);
}

}  // namespace kvtpeers
