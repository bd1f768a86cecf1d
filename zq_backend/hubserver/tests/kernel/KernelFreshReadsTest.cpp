// Through the server: a request reads the control database as other
// processes committed it up to the request, whatever an earlier request of
// the server read before (on SQLite a transaction that has read keeps the
// snapshot of its first read).
#include <gtest/gtest.h>

#include <string>

#include "commandcodes.h"
#include "promotedstep.h"
#include "servercodes.h"

namespace {

class KernelFreshReads : public stepjobtest::PromotableStepThroughServer {
protected:
    void setStatus(const char* status) {
        // A write of this process runs on a transaction begun after the server's.
        ASSERT_EQ(db.connection().commit(), 0);
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = '" + status +
             "' WHERE name = 'TSTEP'");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The population of an edition that does not exist: its validation reads
    // the step, refuses a step in development (7301), and otherwise fails on
    // the edition (7059) without running anything.
    int populateMissingEdition() {
        return ask(POPULATE_BE, [](ZQKernelMessage& m) { m.SetBENumber(999999); });
    }
};

TEST_F(KernelFreshReads, AJobSeesTheStepAsAClientChangedItAfterTheServerHadReadIt) {
    setStatus("Test");
    ASSERT_EQ(populateMissingEdition(), srvcode::kEditionNotRead) << "the server read the step in test";
    // The server's connection has read the step; a client moves it back.
    setStatus("Development");
    EXPECT_EQ(populateMissingEdition(), srvcode::kStepInDevelopment) << hub->output();
    setStatus("Test");
    EXPECT_EQ(populateMissingEdition(), srvcode::kEditionNotRead) << hub->output();
}

}  // namespace
