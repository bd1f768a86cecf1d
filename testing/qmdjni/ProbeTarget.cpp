#include "ProbeTarget.h"

#include <atomic>
#include <new>
#include <stdexcept>

namespace {

std::atomic<int> liveTargets{0};
std::atomic<long> memberCalls{0};

// The code of a record that a member returns or throws: the library's "not found".
constexpr int kProbeFailure = 3142;

}  // namespace

bool ProbeTarget::singletonGone = false;
bool ProbeTarget::singletonThrows = false;

ProbeTarget::ProbeTarget() { ++liveTargets; }

ProbeTarget::~ProbeTarget() {
    probePeers().retire(this);
    --liveTargets;
}

int ProbeTarget::live() { return liveTargets; }

long ProbeTarget::allCalls() { return memberCalls; }

void ProbeTarget::count() {
    ++calls;
    ++memberCalls;
}

ZQRC ProbeTarget::setText(const ZQSTRING& value) {
    count();
    text = value;
    return ZQRC();
}

ZQRC ProbeTarget::setNumber(int value) {
    count();
    number = value;
    return ZQRC();
}

ZQRC ProbeTarget::setFlag(int value) { return setNumber(value); }

ZQRC ProbeTarget::setLong(long value) {
    count();
    number = value;
    return ZQRC();
}

ZQRC ProbeTarget::setUnsigned(unsigned long value) {
    count();
    unsignedNumber = value;
    return ZQRC();
}

ZQRC ProbeTarget::link(ProbeTarget* other) { return linkOrNull(other); }

ZQRC ProbeTarget::linkOrNull(ProbeTarget* other) {
    count();
    linked = other;
    return ZQRC();
}

int ProbeTarget::sameText(const ProbeTarget& other) {
    count();
    return text == other.text;
}

ZQRC ProbeTarget::takeAll(ZQLIST<ProbeTarget*>* probes) {
    count();
    taken.clear();
    if (!probes) return ZQRC(kProbeFailure, 0, ZQRC::WhsQMD);  // no list: told apart from an empty one
    for (std::size_t i = 0; i < probes->entries(); ++i) taken.push_back(probes->at(i));
    return ZQRC();
}

ZQRC ProbeTarget::takeTexts(const ZQLIST<ZQSTRING>& values) {
    count();
    takenTexts = values;
    return ZQRC();
}

ZQRC ProbeTarget::takeStamps(ZQLIST<TimeStamp>* stamps) {
    count();
    takenStamps.clear();
    if (!stamps) return ZQRC(kProbeFailure, 0, ZQRC::WhsQMD);
    for (std::size_t i = 0; i < stamps->entries(); ++i) takenStamps.push_back(stamps->at(i).get_Stamp());
    return ZQRC();
}

ZQRC ProbeTarget::setBytes(qmdjni::ByteSpan value) {
    count();
    bytes = std::make_unique<std::vector<unsigned char>>(value.begin(), value.end());
    return ZQRC();
}

ZQRC ProbeTarget::setDate(int year, int month, int day, int hours, int minutes, int seconds) {
    count();
    stamp = TimeStamp(0);
    if (const int rc = stamp.set_date(month, day, year - 1900)) return ZQRC(rc);
    return ZQRC(stamp.set_time(hours, minutes, seconds));
}

ZQRC ProbeTarget::makeItems(int entries, int failAt) {
    count();
    items_ = entries < 0 ? nullptr : std::make_unique<ProbeCollection>(entries, failAt);
    return ZQRC();
}

ZQRC ProbeTarget::outcome(int code) {
    count();
    return ZQRC(code, 0, ZQRC::WhsQMD);
}

ZQRC ProbeTarget::throwing(int what) {
    count();
    switch (what) {
        case ThrowRecord: throw ZQRC(kProbeFailure, 7, ZQRC::WhsQMD);
        case ThrowBadAlloc: throw std::bad_alloc();
        case ThrowOther: throw std::out_of_range("probe index");
        case ThrowSuccess: throw ZQRC();
        case ThrowInt: throw what;
        default: return ZQRC();
    }
}

int ProbeTarget::throwingValue(int what, ZQRC& rc) {
    (void)throwing(what);
    rc = ZQRC();
    return 1;
}

void ProbeTarget::report(ZQRC& rc) {
    rc = ZQRC(static_cast<int>(number), calls, ZQRC::WhsQMD);
    count();
}

ZQRC ProbeTarget::outInt(int code, int& out) {
    out = static_cast<int>(number);
    return outcome(code);
}

ZQRC ProbeTarget::outLong(int code, long& out) {
    out = number;
    return outcome(code);
}

ZQRC ProbeTarget::answer(int code, int& flag) {
    flag = static_cast<int>(number);
    return outcome(code);
}

ZQRC ProbeTarget::outText(int code, ZQSTRING& out) {
    out = text;
    return outcome(code);
}

ZQSTRING ProbeTarget::getText() {
    count();
    return text;
}

long ProbeTarget::getSigned() {
    count();
    return number;
}

unsigned long ProbeTarget::getUnsigned() {
    count();
    return unsignedNumber;
}

int ProbeTarget::isFlagSet() { return getNumber(); }

int ProbeTarget::getNumber() {
    count();
    return static_cast<int>(number);
}

ProbeTarget* ProbeTarget::getLinked() {
    count();
    return linked;
}

TimeStamp ProbeTarget::getStamp() {
    count();
    return stamp;
}

ProbeCollection* ProbeTarget::getItems() {
    count();
    return items_.get();
}

ZQLIST<ZQSTRING> ProbeTarget::getTexts() {
    count();
    return takenTexts;
}

qmdjni::ByteView ProbeTarget::getBytes() {
    count();
    if (!bytes) return {};
    // Held but empty: bytes, none of them (an empty vector may have no data).
    static const unsigned char empty = 0;
    return {bytes->empty() ? &empty : bytes->data(), static_cast<long>(bytes->size())};
}

ProbeTarget* ProbeTarget::getInstance() {
    if (singletonThrows) throw ZQRC(kProbeFailure, 0, ZQRC::WhsQMD);
    static ProbeTarget* const instance = new ProbeTarget;
    return singletonGone ? nullptr : instance;
}

ProbeCollection::ProbeCollection(int count, int failAt) : failAt_(failAt) {
    entries_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries_.push_back(std::make_unique<ProbeTarget>());
        entries_.back()->number = i;
    }
}

ProbeTarget* ProbeCollection::getFirstBase(ZQRC& rc) {
    next_ = 0;
    return getNextBase(rc);
}

ProbeTarget* ProbeCollection::getNextBase(ZQRC& rc) { return at(next_++, rc); }

ProbeTarget* ProbeCollection::at(std::size_t i, ZQRC& rc) {
    if (failAt_ >= 0 && i == static_cast<std::size_t>(failAt_)) {
        rc = ZQRC(kProbeFailure, 0, ZQRC::WhsQMD);
        return nullptr;
    }
    return i < entries_.size() ? entries_[i].get() : nullptr;
}

jni::HandleTable& probePeers() {
    static jni::HandleTable& table = *new jni::HandleTable;
    return table;
}
