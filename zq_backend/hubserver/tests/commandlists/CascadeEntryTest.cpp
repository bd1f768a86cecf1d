// The cascade entry: the populate request it sends to a queue of the test
// at the kernel's own port, and its failure with nothing listening there.
#include <gtest/gtest.h>

#include "KernelPort.h"
#include "ZQCascade.h"
#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "editiontesting.h"
#include "servercodes.h"

namespace {

// Sends cascade entries to a real KernelPort opened on the test logger's folder and port, so each
// request is read back as it arrived there. The base SetUp has to run first because the port takes
// both values from the logger, and TearDown releases the port before the base class goes. One test
// reads the requests back and another closes the port to force the failure. The copy test needs
// neither and runs without the fixture.
class CascadeEntry : public servertest::EditionDatabase {
protected:
    void SetUp() override {
        EditionDatabase::SetUp();
        port = std::make_unique<KernelPort>(logger->folder(), logger->port());
    }
    void TearDown() override {
        port.reset();
        EditionDatabase::TearDown();
    }
    std::unique_ptr<KernelPort> port;
};

TEST_F(CascadeEntry, AProcessIsCommand45AndAStepCommand1WithTheParentOnlyInTheParentFields) {
    // Step type 6 alone is expected as a process. 131072 shows that a large type still goes out as
    // a plain step.
    const struct {
        int stepType;
        int command;
    } cases[] = {{6, POPULATE_PROCESS}, {0, POPULATE_BV}, {1, POPULATE_BV}, {2, POPULATE_BV}, {131072, POPULATE_BV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepType);
        const ZQCascade entry(u"NEXT", ZQCascade::kTriggeredBySuccess, c.stepType);
        ASSERT_EQ(entry.Populate(u"0000000042", 17, 5), 0);
        const auto request = port->next(10000);
        ASSERT_TRUE(request) << "no request reached the kernel's port";
        EXPECT_EQ(request->command, c.command);
        EXPECT_EQ(request->name, "NEXT");
        EXPECT_EQ(request->edition, 0) << "the request names no edition of the started step";
        EXPECT_EQ(request->replyNeeded, 0);
        EXPECT_EQ(request->parentId, "0000000042");
        EXPECT_EQ(request->parentEdition, 17);
        EXPECT_EQ(request->processStepEdition, 5);
    }
}

TEST_F(CascadeEntry, WithNothingListeningItIs7176ReportedOnce) {
    port->close();
    const ZQCascade entry(u"NEXT", ZQCascade::kTreeStep, 0);
    (void)reported();
    EXPECT_EQ(entry.Populate(u"0000000001", 1, 0).GetCode(), srvcode::kCascadeNotSent);
    std::vector<int> codes = reported();
    // Counts this code alone, so other reports may accompany it but a second 7176 fails the test.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), srvcode::kCascadeNotSent), 1);
    EXPECT_EQ(entry.stepName, u"NEXT") << "a failed Populate leaves the entry as it was";
}

TEST(CascadeEntryValue, CopiesAndSelfAssignmentKeepAllThreeMembers) {
    ZQCascade a(u"STEP A", ZQCascade::kTriggeredByFailure, 6);
    ZQCascade b(a);
    // The reference makes the next line a true self-assignment without writing a = a.
    ZQCascade& self = a;
    a = self;
    for (const ZQCascade* e : {&a, &b}) {
        EXPECT_EQ(e->stepName, u"STEP A");
        EXPECT_EQ(e->cascadeKind, ZQCascade::kTriggeredByFailure);
        EXPECT_EQ(e->stepType, 6);
    }
    ZQCascade c(u"OTHER", 0, 1);
    c = a;
    EXPECT_EQ(c.stepName, u"STEP A");
    EXPECT_EQ(c.stepType, 6);
}

}  // namespace
