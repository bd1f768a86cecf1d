// Helpers of the message tests: expected packed texts built field by field,
// unpacking from a buffer of exactly the received length, a working folder
// for the dump files, a queue to send to, and captured output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "RWTValSlist.h"
#include "ZQBaseMessage.h"
#include "ZQMessageQ.h"
#include "filledmessages.h"
#include "loopbackpeers.h"
#include "payloadlists.h"
#include "trace.h"
#include "wirebytes.h"

// An expected packed text, written from the field layout of a message kind.
class Wire {
public:
    Wire& text(std::u16string_view t) {
        char length[8];
        std::snprintf(length, sizeof length, "%05u", static_cast<unsigned>(t.size()));
        units += ZQSTRING(length);
        units += t;
        return *this;
    }
    Wire& text(const char* t) { return text(ZQSTRING(t)); }
    Wire& number(long n) { return text(ZQSTRING::number(n)); }
    Wire& emptyTexts(int count) {
        for (int i = 0; i < count; ++i) text(u"");
        return *this;
    }
    Wire& zeros(int count) {
        for (int i = 0; i < count; ++i) number(0);
        return *this;
    }
    // A payload list as its own writer packs it (the list layouts have
    // tests of their own).
    template <class E>
    Wire& list(const RWTValSlist<E>& l) {
        const ListOps<E> ops = listOps<E>();
        Bytes bytes(ops.size(l));
        unsigned position = 0;
        ops.write(l, bytes.data(), &position);
        units += unitsOf(bytes);
        return *this;
    }
    // The header in front of what was added so far.
    std::u16string withHeader(const char* eyeCatcher) const {
        std::u16string eye = ZQSTRING(eyeCatcher);
        eye.resize(10, u' ');
        char size[16];
        std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(42 + units.size() * 2));
        return eye + u"U" + ZQSTRING(size) + units;
    }

    std::u16string units;
};

// The records and messages filled for the tests (testing/filledmessages.h).
using zqtest::sampleColumn;
using zqtest::sampleForeignKey;
using zqtest::sampleJRTable;
using zqtest::samplePrimaryKey;
using zqtest::sampleTable;

// Unpacks from a heap copy of exactly the given bytes, so that a read past
// them shows under the address sanitizer.
inline ZQRC unpackFrom(ZQBaseMessage& message, const Bytes& bytes, unsigned long* consumed = nullptr) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    message.SetUnpackLimit(bytes.size());
    return message.UnpackMessage(copy.get(), consumed);
}

// The kind's own part: the bytes behind the base part of a packed message.
inline std::u16string partOf(const Bytes& packed, unsigned long partBytes) {
    return unitsOf(Bytes(packed.end() - static_cast<long>(partBytes), packed.end()));
}

// Grows a message to exactly target bytes with sample rows and a statement.
inline void growTo(ZQBaseMessage& m, unsigned long target) {
    ZQResultSetData row;
    row.StringList.append(std::u16string(50000, u'r'));
    m.SetSQLStmt1("");
    while (m.PackedSize() + 100010 <= target) {
        m.GetResultSet().append(row);
        m.SetDataRowsReceived(static_cast<int>(m.GetResultSet().entries()));
    }
    m.SetSQLStmt1(std::u16string((target - m.PackedSize()) / 2, u's'));
    ASSERT_EQ(m.PackedSize(), target);
}

// A temporary folder that is the current folder while the object lives,
// and the log folder of the transport (ZQS_LOGGING).
class WorkFolder {
public:
    WorkFolder() {
        previous_ = get_current_dir_name();
        EXPECT_EQ(chdir(environment_.folder().path().c_str()), 0);
    }
    ~WorkFolder() {
        EXPECT_EQ(chdir(previous_), 0);
        std::free(previous_);
    }
    std::string path(const std::string& name) const { return environment_.folder().file(name); }
    std::string read(const std::string& name) const { return environment_.folder().read(name); }
    bool exists(const std::string& name) const { return environment_.folder().exists(name); }

private:
    TransportEnvironment environment_;
    char* previous_ = nullptr;
};

// A queue of the test's own on loopback, in a working folder; the messages
// that a test sends go to it.
class QueueFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(queue_.Create(0, 16), 0); }
    void TearDown() override {
        EXPECT_EQ(queue_.Destroy(1), 0);
        setDebugBasert(0);
    }

    // Addresses a request to the queue.
    void addressToQueue(ZQBaseMessage& m) {
        m.SetDestQueueHost("127.0.0.1");
        m.SetDestQueuePort(queue_.GetPort());
    }

    WorkFolder folder_;
    ZQMessageQ queue_;
};

// Number of times needle occurs in text.
inline int occurrences(const std::string& text, std::string_view needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}
