#include "messageprint.h"

#include <algorithm>
#include <iostream>

#include "ZQBaseMessage.h"
#include "logdir.h"

MessagePrint::MessagePrint(const ZQSTRING& destination) {
    if (destination.empty()) {
        file_ = stdout;
    } else if (destination == u"COUT") {
        console_ = true;
    } else {
        file_ = openLogStreamForAppend(destination.toAscii());
        ownFile_ = file_ != nullptr;
    }
}

MessagePrint::~MessagePrint() {
    if (ownFile_) std::fclose(file_);
    else if (file_) std::fflush(file_);
    else if (console_) std::cout.flush();
}

void MessagePrint::write(std::string_view text) {
    if (console_) {
        std::cout << text;
    } else if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
    }
}

void MessagePrint::field(std::string_view consoleLabel, std::string_view fileText, std::string_view value) {
    if (console_) {
        std::cout << consoleLabel << value << '\n';
        return;
    }
    const auto placeholder = fileText.find('%');
    if (placeholder == std::string_view::npos) {
        write(fileText);
        return;
    }
    std::string line(fileText.substr(0, placeholder));
    line += value;
    line += fileText.substr(placeholder + 2);
    write(line);
}

void printBlock(MessagePrint& out, std::string_view kind, const std::vector<PrintRow>& rows) {
    const std::string lead = out.console() ? "\t" : "";
    std::size_t width = 0;
    for (const PrintRow& row : rows)
        width = std::max(width, (out.console() && !row.consoleLabel.empty() ? row.consoleLabel : row.label).size());
    std::string text = lead + "======>>>>>> START " + std::string(kind) + " Message Class <<<<<<======\n";
    for (const PrintRow& row : rows) {
        const std::string& label = out.console() && !row.consoleLabel.empty() ? row.consoleLabel : row.label;
        text += lead + std::string(width - label.size(), ' ') + label + " : " + row.value + "\n";
    }
    text += lead + "======>>>>>> END " + std::string(kind) + " Message Class <<<<<<======\n";
    out.write(text);
}

void printLines(MessagePrint& out, std::string_view start,
                const std::vector<std::pair<const char*, std::string>>& rows, std::string_view end) {
    std::string text(start);
    for (const auto& [label, value] : rows) text += label + value + "\n";
    text += end;
    out.write(text);
}

bool appendLine(const std::string& path, std::string_view text) {
    std::FILE* file = openLogStreamForAppend(path);
    if (!file) return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return true;
}

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

std::string summaryLine(const ZQBaseMessage& message, std::string_view verb) {
    const auto n = [](long value) { return std::to_string(value); };
    return printed(message.GetBVName()) + "... " + std::string(verb) + " mt/ct/cst " +
           n(message.GetMessageType()) + "/" + n(message.GetCommand()) + "/" + n(message.GetSubCommand()) +
           " rc " + n(message.GetRC().GetCode()) + "/" + n(message.GetRC().GetSecondaryCode()) + " Orig/Dest " +
           printedUnsigned(message.GetOriginQueuePort()) + "/" + printedUnsigned(message.GetDestQueuePort());
}
