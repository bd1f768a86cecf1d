// The step's binary value "BLOBDATA": read once per step object, a set seen
// at once by the gets, written by the step's update.
#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

class StepBinaryValue : public StepDatabase {
protected:
    static std::string value(BusinessView& bv, ZQRC& rc) {
        const long length = bv.getBLOBDATALength(rc);
        if (rc != 0) return "<failed>";
        const unsigned char* bytes = bv.getBLOBDATA(rc);
        if (rc != 0) return "<failed>";
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "<none>";
    }
    std::unique_ptr<BusinessView> fresh(const BusinessView& bv) {
        auto read = std::make_unique<BusinessView>();
        DIRId id = bv.getDIRId();
        EXPECT_EQ(read->retrieveId(id), 0);
        return read;
    }
    // A chunk numbered 3 with no chunk 2 under it: the stored value no
    // longer joins, and any read of it fails with 3121.
    void damage(const BusinessView& bv) {
        exec("INSERT INTO " + text(db.table("binarydata")) + " (name, rztid, seqno, data) VALUES ('BLOBDATA', '" +
             idOf(bv) + "', 3, NULL)");
    }
    void repair(const BusinessView& bv) {
        exec("DELETE FROM " + text(db.table("binarydata")) + " WHERE seqno = 3 AND rztid = '" + idOf(bv) + "'");
    }
};

TEST_F(StepBinaryValue, TheValueIsReadOnceAndKept) {
    auto bv = step("holder");
    ASSERT_EQ(bv->setBLOBDATA(3, "abc"), 0);
    ASSERT_EQ(bv->update(), 0);
    auto read = fresh(*bv);
    ZQRC rc;
    EXPECT_EQ(read->getBLOBDATALength(rc), 3);
    EXPECT_EQ(rc, 0);
    // Whatever the table holds now, the object has its value.
    damage(*bv);
    EXPECT_EQ(value(*read, rc), "abc");
    EXPECT_EQ(rc, 0);
    // A step never given a value has none.
    auto empty = fresh(*step("empty"));
    EXPECT_EQ(value(*empty, rc), "<none>");
    EXPECT_EQ(rc, 0);
}

TEST_F(StepBinaryValue, AGetAfterASetReadsNothing) {
    auto bv = step("holder");
    ASSERT_EQ(bv->setBLOBDATA(3, "abc"), 0);
    ASSERT_EQ(bv->update(), 0);
    damage(*bv);
    const struct {
        const char* name;
        long length;
        const char* bytes;
        const char* expected;
    } cases[] = {
        {"four bytes", 4, "wxyz", "wxyz"},
        {"length 0", 0, "ignored", ""},
        {"no bytes", 5, nullptr, ""},
        {"a zero byte inside", 3, "a\0b", "a\0b"},
    };
    for (const auto& c : cases) {
        auto read = fresh(*bv);
        std::string buffer = c.bytes ? std::string(c.bytes, c.length) : std::string();
        ASSERT_EQ(read->setBLOBDATA(c.length, c.bytes ? buffer.data() : nullptr), 0) << c.name;
        buffer.assign(buffer.size(), '#');  // the step keeps its own copy
        ZQRC rc;
        EXPECT_EQ(value(*read, rc), std::string(c.expected, c.length > 0 && c.bytes ? c.length : 0)) << c.name;
        EXPECT_EQ(rc, 0) << c.name;
    }
    // The update writes the set value in place of the damaged one.
    auto writer = fresh(*bv);
    ASSERT_EQ(writer->setBLOBDATA(4, "wxyz"), 0);
    ASSERT_EQ(writer->update(), 0);
    ZQRC rc;
    EXPECT_EQ(value(*fresh(*bv), rc), "wxyz");
    EXPECT_EQ(rc, 0);
}

TEST_F(StepBinaryValue, AFailedReadIsReportedAndTriedAgainOnTheNextGet) {
    auto bv = step("holder");
    ASSERT_EQ(bv->setBLOBDATA(2, "ok"), 0);
    ASSERT_EQ(bv->update(), 0);
    damage(*bv);
    auto read = fresh(*bv);
    ZQRC rc;
    (void)read->getBLOBDATALength(rc);
    EXPECT_EQ(rc, qmd::kDamagedValue);
    EXPECT_NE(text(rc.GetComment()).find("DIRBinary::getData"), std::string::npos);
    EXPECT_EQ(read->getBLOBDATA(rc), nullptr);
    EXPECT_EQ(rc, qmd::kDamagedValue);
    repair(*bv);
    EXPECT_EQ(value(*read, rc), "ok");
    EXPECT_EQ(rc, 0);
}

}  // namespace
