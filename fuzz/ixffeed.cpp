// The IXF readers' test input over real queues.
#include "ixffeed.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kvtnumbers.h"
#include "sqluFileTMod.h"
#include "sqlulpipe.h"

namespace zqtest {

namespace {

// The message carries only the buffer's address, so the buffer must stay alive after the call; the
// feed's buffers_ sees to that.
void write(SQLU_QUEUE_REC* queue, SQLU_TBUF* buffer) {
    SQLU_TBUF_ADDR_MSG m{};
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0);
    m.buffer = buffer;
    (void)sqlowque(&queue->desc, &m, SQLU_MSG_PRIORITY_BUFFER);
}

}  // namespace

// The buffer source's answer for the buffer marked by addFailure.
int32_t IxfFeed::failOnce(sqlulacb* acb, int32_t, const void*, int32_t, int32_t, sqlca*) {
    // The constructor stored the feed itself in genDataCache, which is how this callback, called
    // without an object, finds its way back to it.
    return static_cast<IxfFeed*>(acb->genDataCache)->failure_;
}

// The control blocks set up here point to this object and its members, so a feed has to stay where
// it was built: a moved or copied one would still refer to the old place.
IxfFeed::IxfFeed() : ownOptions_(std::make_unique<sqluFileTModOptions>()) {
    for (SQLU_QUEUE_REC* q : {&input_, &receiver_}) {
        (void)sqloique(&q->desc, q->name, 0);
        q->state = SQLU_QSTATE_CREATED;
    }
    input_.type = SQLU_QCLASS_INPUT;
    receiver_.type = SQLU_QCLASS_RETURN;
    // One formatter: its input queue and the queue its buffers go back to.
    queues_.numFormatters = 1;
    queues_.frmInQ = &input_;
    queues_.frmRetQ = &receiver_;
    options = ownOptions_.get();
    agent.msgFileHandle = -1;
    agent.inputFileCount = 1;
    agent.inputsNotEnded = 1;
    agent.genDataCache = this;
    agent.genDataFill = &IxfFeed::failOnce;
    std::memcpy(cb.eyeCatcher, "SQLUCACB", 8);
    cb.pLoadACB = &agent;
    cb.queueTable = &queues_;
    cb.codePages = &codePages;
    cb.fileTypeMods = options;
    cb.pSqlca = &ca;
    formatter.inputQueue = &input_;
    formatter.returnQueue = &receiver_;
    setTarget(1208, 1208, 1200);
    sqloinca(&ca);
}

IxfFeed::~IxfFeed() {
    (void)sqlodque(&input_.desc);
    (void)sqlodque(&receiver_.desc);
    // Closed only when the open flag is set, as a feed may be used without a message file.
    if (agent.msgFileOpen) (void)sqloclose(agent.msgFileHandle);
}

void IxfFeed::send(const uint8_t* data, size_t length, uint32_t capacity) {
    auto buffer = std::make_unique<Buffer>();
    // The bytes stand alone in their block, so that a read past them is
    // seen by the address sanitizer.
    buffer->bytes.assign(data, data + length);
    SQLU_TBUF& h = buffer->header;
    h.eyeCatcher = SQLU_TBUF_EYECATCHER;
    // The size claimed and the bytes present are separate: 10 bytes sent by addInput in steps of 4
    // make buffers of 4, 4 and 2 used bytes, each with a bufferSize of 4.
    h.bufferSize = static_cast<int32_t>(capacity);
    h.usedSize = static_cast<int32_t>(length);
    h.ptrBuffer = buffer->bytes.data();
    h.inputNumber = inputNumber_;
    h.sequence = SQLU_TBUF_SEQ_PLAIN;
    // The count marks this buffer as one for the failing source, and clearing the flag leaves the
    // buffers after it unmarked.
    if (failNext_) {
        h.genDataCount = 1;
        failNext_ = false;
    }
    write(&input_, &h);
    // Moving the pointer does not move the Buffer, so the address already queued stays good.
    // Buffers are kept here even after they come back, which takeReturned relies on.
    buffers_.push_back(std::move(buffer));
}

void IxfFeed::addInput(const std::string& bytes, size_t size, bool endsInput) {
    // A step of 0 would never move the loop on.
    size = std::max<size_t>(size, 1);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += size)
        send(data + at, std::min(size, bytes.size() - at), static_cast<uint32_t>(size));
    // An empty file sends no buffer: the formatter's queue takes none.
    if (endsInput) ++inputNumber_;
}

void IxfFeed::addInputCuts(const std::string& bytes, const std::vector<size_t>& cuts, bool endsInput) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t from = 0;
    // Cuts are offsets from the start of the bytes. For 10 bytes and the cuts 3, 3 and 20, the
    // buffers hold 3 and 7 bytes: the second 3 would make an empty buffer and is skipped, and 20
    // is lowered to 10. A cut behind an earlier one is skipped too.
    for (size_t cut : cuts) {
        cut = std::min(cut, bytes.size());
        if (cut <= from) continue;
        send(data + from, cut - from, static_cast<uint32_t>(cut - from));
        from = cut;
    }
    if (from < bytes.size())
        send(data + from, bytes.size() - from, static_cast<uint32_t>(bytes.size() - from));
    // Without endsInput the number stays, and the next bytes added continue the same input.
    if (endsInput) ++inputNumber_;
}

// Sends nothing itself; the next buffer that send makes gets the mark. The code is read when the
// callback runs, so a second call before then changes the answer for the first mark as well.
void IxfFeed::addFailure(int32_t code) {
    failure_ = code;
    failNext_ = true;
}

// The media reader's end of the data, behind its last buffer: with the
// buffers' priority, so that it does not overtake them.
void IxfFeed::end() {
    SQLU_CTL_MSG m{};
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_DATA_MSG, 0);
    (void)sqlowque(&input_.desc, &m, SQLU_MSG_PRIORITY_BUFFER);
}

void IxfFeed::setTarget(uint32_t codePage, uint32_t singleByte, uint32_t doubleByte) {
    codePages.databaseCodePage = codePage;
    codePages.databaseSingleByte = singleByte;
    codePages.databaseDoubleByte = doubleByte;
}

void IxfFeed::setForceIn(bool on) { options->forceIn = on ? 1 : 0; }

bool IxfFeed::openMessageFile(const std::string& path) {
    // Kept for messages(), which opens the file again by its name.
    messagePath_ = path;
    return sqlulOpenMsgfile(path.c_str(), &agent.msgFileHandle, &agent.msgFileOpen, SQLUL_OPEN_CREATE) == 0;
}

std::vector<sqlca> IxfFeed::messages() const {
    std::ifstream in(messagePath_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The file is read as a plain run of sqlca records. The division drops an incomplete last one,
    // so two and a half records give two.
    std::vector<sqlca> out(bytes.size() / sizeof(sqlca));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(sqlca));
    return out;
}

// returned_ adds up over the calls, so the answer is the total since the feed was built and not
// the number taken this time.
size_t IxfFeed::takeReturned() {
    for (;;) {
        SQLU_MSG_AREA area{};
        area.capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(&receiver_.desc, &area, SQLU_MSG_READ_OPTION, 0) != 0) break;
        ++returned_;
        // Filling a returned buffer with 0xA5 exposes a reader that still uses its bytes after
        // giving it back, since its values then change. The header's address tells which of the
        // feed's buffers came back.
        if (!scribbleReturned) continue;
        for (const auto& b : buffers_)
            if (&b->header == area.bufaddr.buffer) std::fill(b->bytes.begin(), b->bytes.end(), uint8_t(0xA5));
    }
    return returned_;
}

}  // namespace zqtest
