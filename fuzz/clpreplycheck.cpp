/*
 * Plays both ends of the reply queue in one process: elements cut from the input are written
 * through the peer's handle, then one of the two readers takes them from the front end's side. All
 * writing is finished before the reader starts. The queue and the front end's globals outlive an
 * input, so each run sets the link state and command it needs and empties the queue before it
 * judges the result.
 */
#include "clpreplycheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clpbplink.h"
#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqloque.h"

namespace {

constexpr size_t kMaxElements = 24;
constexpr size_t kCopied = 64;

void quiet(const char*) {}

// The reply queue and a back end's handle to it, made again whenever the
// front end's state was reset (and the queue with it).
struct Peer {
    SQLO_QUE_DESC writer{};
    bool ready = false;
    void make() {
        // Both flags must hold: a reset of the front end clears replyCreated behind this object's
        // back, and the handle kept here then belongs to a queue that is gone.
        if (ready && clp_link.replyCreated) return;
        if (ready) sqlocque(&writer);
        ready = false;
        // The reset comes before the name and the queue are set, since it would undo them.
        clpResetForTests();
        std::snprintf(clp_link.replyName, sizeof clp_link.replyName, "O33%d", getpid());
        if (sqloique(&clp_link.reply, clp_link.replyName, SQLO_QUE_CREATE_DEFAULT) != 0) return;
        clp_link.replyCreated = true;
        const int rc = sqloOpenQue(0, &writer, clp_link.replyName, SQLO_QUE_OPEN_WRITE);
        ready = rc == 0 || rc == static_cast<int>(SQLO_QUEUE_OPEN);
    }
};

Peer& peer() {
    static Peer p;
    p.make();
    return p;
}

bool put(std::vector<uint8_t>& element) {
    kvtPut32(element.data(), element.size(), kvtRecordField{0, 4}, static_cast<uint32_t>(element.size()));
    return sqlowque(&peer().writer, element.data(), SQLO_QUE_PRIORITY_CONTROL) == 0;
}

void drain() {
    std::vector<uint8_t> area(CLP_CMDCB_SIZE);
    for (;;) {
        // Set anew for each read, because the element read before has put its own length into this
        // word.
        kvtPut32(area.data(), area.size(), kvtRecordField{0, 4}, CLP_CMDCB_SIZE);
        if (sqlorque2(&clp_link.reply, area.data(), SQLO_QUE_READ_CLIENT, 0) != 0) return;
    }
}

}  // namespace

ClpReplyCheck checkClpReplyInput(const std::uint8_t* data, std::size_t size) {
    ClpReplyCheck check;
    if (size == 0) return check;
    Peer& p = peer();
    if (!p.ready) {
        check.failure = "the reply queue cannot be made";
        return check;
    }
    clp_set_putstr_callback(quiet);
    clp_bp_note_pid(getpid());
    bp_link_state = 3;
    clp_set_cmd_id(CLP_CMD_SQL);
    const int reader = data[0] % 3;
    size_t at = 1;
    while (at < size && static_cast<size_t>(check.elements) < kMaxElements) {
        const uint8_t kind = data[at++];
        uint16_t head = 0;
        if (at + 1 < size) head = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        // The shortest element is kind 2 with 2 * 13 + 4 = 30 bytes, the longest of this form kind
        // 255 with 3319, so length - 4 below never wraps.
        const size_t length = kind == 0 ? CLP_CMDCB_SIZE : kind == 1 ? CLP_MSGLINE_SIZE : kind * 13u + 4;
        std::vector<uint8_t> element(length, static_cast<uint8_t>(head));
        for (size_t i = 4; i + 1 < length && i < 64; i += 2) {
            element[i] = static_cast<uint8_t>(head);
            element[i + 1] = static_cast<uint8_t>(head >> 8);
        }
        // The position may already stand past the end after the two head bytes; the test comes
        // first because size - at would wrap.
        const size_t copied = at < size ? std::min(kCopied, size - at) : 0;
        std::memcpy(element.data() + 4, data + at, std::min(copied, length - 4));
        at += copied;
        if (!put(element)) break;
        ++check.elements;
    }
    std::vector<uint8_t> last(CLP_MSGLINE_SIZE, 0), block(CLP_CMDCB_SIZE, 0);
    kvtPut32(last.data(), last.size(), CLPF_msgline_last, 1);
    put(last);
    put(block);
    check.result = reader == 0 ? clp_bp_read_cmdcb() : clp_bp_read_msglines(reader == 2);
    // A reader may stop before the queue is empty, and what it left would be read as part of the
    // next input.
    drain();
    if (check.result != 0 && check.result != 1) check.failure = "the reader answered " + std::to_string(check.result);
    const sqlca ca = clp_cmdcb_sqlca();
    if (ca.sqlerrml < 0 || ca.sqlerrml > 70) check.failure = "a token length of " + std::to_string(ca.sqlerrml);
    if (clp_blocks_held() != 0) check.failure = "a block held from a reply";
    if (msgline[CLP_MSGLINE_SIZE - 1] != 0) check.failure = "a message text without its end";
    clp_show_connection_info();
    clp_print_result(1, kSqlCatalogue, ca);
    bp_link_state = 3;
    return check;
}
