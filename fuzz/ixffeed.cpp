// The IXF readers' test input over real queues.
#include "ixffeed.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kvtnumbers.h"
#include "sqluFileTMod.h"
#include "utilmessages.h"

namespace zqtest {

namespace {

struct BufferMessage {
    SQLU_MSG_HEAD head;
    SQLU_TBUF* buffer;
};

void write(SQLO_QUE_DESC* queue, uint32_t kind, int32_t value, SQLU_TBUF* buffer) {
    BufferMessage m{};
    m.head.length = sizeof m - 4;  // the layer's length word counts the bytes after it
    m.head.kind = kind;
    m.head.action = value;
    m.buffer = buffer;
    (void)sqlowque(queue, &m, SQLO_QUE_PRIORITY_BUFFER);
}

}  // namespace

IxfFeed::IxfFeed() : ownOptions_(std::make_unique<sqluFileTModOptions>()) {
    char inputName[SQLO_QUEUE_NAME_SIZE] = {};
    char receiverName[SQLO_QUEUE_NAME_SIZE] = {};
    (void)sqloique(&input_, inputName, 0);
    (void)sqloique(&receiver_, receiverName, 0);
    options = ownOptions_.get();
    agent.msgFile = -1;
    agent.loadOptions = options;
    agent.inputFileCount = 1;
    agent.inputsNotEnded = 1;
    cb.agentBlock = &agent;
    cb.codePages = &codePages;
    formatter.tbufRequest.inputQueue = &input_;
    formatter.tbufRequest.receiverQueue = &receiver_;
    setTarget(1208, 1208, 1200);
    sqloinca(&ca);
}

IxfFeed::~IxfFeed() {
    (void)sqlodque(&input_);
    (void)sqlodque(&receiver_);
    if (agent.msgFileOpen) (void)sqloclose(agent.msgFile);
}

void IxfFeed::send(const uint8_t* data, size_t length, uint32_t capacity) {
    auto buffer = std::make_unique<Buffer>();
    // The bytes stand alone in their block, so that a read past them is
    // seen by the address sanitizer.
    buffer->bytes.assign(data, data + length);
    buffer->header.capacity = capacity;
    buffer->header.dataLength = static_cast<uint32_t>(length);
    buffer->header.ptrBuffer = buffer->bytes.data();
    buffer->header.inputNumber = inputNumber_;
    write(&input_, sqluKind::SQLU_BUFADDR_MSG, 0, &buffer->header);
    buffers_.push_back(std::move(buffer));
}

void IxfFeed::addInput(const std::string& bytes, size_t size, bool endsInput) {
    size = std::max<size_t>(size, 1);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += size)
        send(data + at, std::min(size, bytes.size() - at), static_cast<uint32_t>(size));
    if (bytes.empty()) send(data, 0, static_cast<uint32_t>(size));
    if (endsInput) ++inputNumber_;
}

void IxfFeed::addInputCuts(const std::string& bytes, const std::vector<size_t>& cuts, bool endsInput) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t from = 0;
    for (size_t cut : cuts) {
        cut = std::min(cut, bytes.size());
        if (cut <= from) continue;
        send(data + from, cut - from, static_cast<uint32_t>(cut - from));
        from = cut;
    }
    send(data + from, bytes.size() - from, static_cast<uint32_t>(std::max<size_t>(bytes.size() - from, 1)));
    if (endsInput) ++inputNumber_;
}

void IxfFeed::addFailure(int32_t code) { write(&input_, sqluKind::SQLU_ERROR_MSG, code, nullptr); }

void IxfFeed::end() { write(&input_, sqluKind::SQLU_END_OF_DATA_MSG, 0, nullptr); }

void IxfFeed::setTarget(uint32_t codePage, uint32_t singleByte, uint32_t doubleByte) {
    codePages.databaseCodePage = codePage;
    codePages.databaseSingleByte = singleByte;
    codePages.databaseDoubleByte = doubleByte;
}

void IxfFeed::setForceIn(bool on) { options->forceIn = on ? 1 : 0; }

bool IxfFeed::openMessageFile(const std::string& path) {
    messagePath_ = path;
    return sqlulOpenMsgfile(path.c_str(), &agent.msgFile, &agent.msgFileOpen, SQLUL_OPEN_CREATE) == 0;
}

std::vector<sqlca> IxfFeed::messages() const {
    std::ifstream in(messagePath_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<sqlca> out(bytes.size() / sizeof(sqlca));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(sqlca));
    return out;
}

size_t IxfFeed::takeReturned() {
    for (;;) {
        BufferMessage m{};
        m.head.length = sizeof m;
        if (sqlorque2(&receiver_, &m, 0, 0) != 0) break;
        ++returned_;
    }
    return returned_;
}

}  // namespace zqtest
