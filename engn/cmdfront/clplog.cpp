// The statement log of option l: one record per statement and one per
// result, each with its time stamp.
#include <cctype>
#include <string>

#include "clpfront.h"
#include "sqlotext.h"
#include "sqlotime.h"

namespace {

std::string timeStamp() {
    uint32_t seconds = 0;
    sqlogmt(&seconds);
    char text[SQLO_TIME_TEXT_SIZE] = {};
    sqlotims(seconds, 0, text, 0);
    return text;
}

// A failed write is reported through clp_file_error under the log file's name. Nothing is
// returned, so the callers cannot tell and simply go on.
void write(const std::string& record) {
    const int rc = sqlofwrt(clp_history_stream, record.data(), record.size());
    if (rc != 0) clp_file_error(rc, clp_options.opt_l_file);
}

}  // namespace

void clp_log_statement(int kind, const char* catalogue, const sqlca* ca) {
    if (!clp_options.opt_l || !clp_history_stream) return;
    if (kind == 1) {
        write("\r\n" + timeStamp() + " " + std::string(clp_cmd_text).substr(0, kClpStatementMax) + "\r\n");
        return;
    }
    // A null sqlca or a zero code is logged as the completion message with the command's name. Any
    // other code, a positive warning included, is logged with its own text. The catalogue given to
    // clp_format follows the same test, since a number must be looked up in the catalogue it
    // belongs to.
    const sqlca message = ca && ca->sqlcode != 0 ? *ca : clp_message_sqlca(CLP_MSG_COMPLETED, {cmd_name ? cmd_name : ""});
    clp_format(clp_message_text(), static_cast<int>(kClpMessageMax), 0,
               ca && ca->sqlcode != 0 ? catalogue : kClpCatalogue, message);
    write(timeStamp() + " " + clp_message_text() + "\r\n");
}

void clp_mask_secrets(std::string& text) {
    static const char* const kSecretWords[] = {"USING", "PASSWORD", "NEW", "CONFIRM"};
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0;
    bool secretNext = false;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (start == i) break;
        if (secretNext) {
            // The word is overwritten with as many blanks, so the text keeps its length and the
            // scan position stays valid: after USING, "abc" becomes three blanks.
            text.replace(start, i - start, i - start, ' ');
            secretNext = false;
            continue;
        }
        const std::string word = text.substr(start, i - start);
        for (const char* secret : kSecretWords) secretNext = secretNext || sqlomcpi(word.c_str(), secret, 0) == 0;
    }
}
