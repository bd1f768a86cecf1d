// The reply script of the back-end peer kvtbp (KVTBP_SCRIPT): for each
// command id, optionally only when fields of cmd_parms hold given values,
// the answer: the sqlca, writes into cmd_parms, message lines, further
// answered blocks, lines of the command's temporary message file, a delay,
// the back end's death. Its format is in platform/peers/README.md (the
// script, KVTBP_SCRIPT).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvtpeers {

// A field of cmd_parms: its offset and width; a number for widths 1, 2, 4
// and 8, else a text (zero-filled).
struct BpField {
    uint32_t offset = 0;
    uint32_t width = 0;
    uint64_t number = 0;
    std::string text;
    bool isText() const { return width != 1 && width != 2 && width != 4 && width != 8; }
};

struct BpStep {
    enum Kind {
        SQLCODE,  // number: the sqlca's code (tokens and state start again)
        SQLSTATE, // text
        TOKEN,    // text: one more token
        ERRP,     // text: the module / product field
        WARN,     // number: the flag's index, text: its character
        PRDID,    // text: cmdcb_server_prdid
        SET,      // field: written into cmd_parms
        SEND,     // the control block goes now
        LINE,     // text: a message line and a line end
        PART,     // text: a message line without a line end
        LAST,     // number 1: with a line end; the last message line
        MSGFILE,  // number: the offset of the file's name in cmd_parms; text: the line
        DELAY,    // number: milliseconds of engine time; an interrupt cuts it short (-952)
        DIE,      // the back end ends at once
    } kind;
    int64_t number = 0;
    std::string text;
    BpField field;
};

struct BpReply {
    int32_t id = 0;
    std::vector<BpField> when;  // all must hold
    bool once = false;          // used up after its first use: replies of one id in turn
    std::vector<BpStep> steps;
    int uses = 0;
};

struct BpScript {
    std::vector<BpReply> replies;
    bool dieBeforeEcho = false;  // the first option record ends the back end before its echo
    uint32_t pauseBeforeAnswerMs = 0;  // between a control block's capture and its answer
};

// Reads a script; a line it cannot read is refused with its number in `error`.
std::optional<BpScript> readBpScript(const std::string& text, std::string& error);

// The reply for a received cmd_parms of command `id` (null: none scripted).
BpReply* findBpReply(BpScript& script, int32_t id, const uint8_t* parms, size_t size);

}  // namespace kvtpeers
