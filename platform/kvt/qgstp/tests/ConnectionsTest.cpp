// Connections by server and agent: one per server and thread, made for the
// thread's user mapping, kept until the unit of work or the server ends.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "QgTestObjects.h"
#include "sqlqg.h"
#include "sqlqgengine.h"
#include "sqlqgutil.h"

namespace {

// Holds two servers that connect calls find by name. They are members, so they are destroyed after
// TearDown, which ends the thread's connections while their servers still exist.
class QgstpHarnessConnections : public ::testing::Test {
protected:
    void SetUp() override {
        sqlqgErrorreset();
        int rc = 0;
        a.reset(new (&rc) qgtest::TestServer("SRVA", &rc));
        b.reset(new (&rc) qgtest::TestServer("SRVB", &rc));
        ASSERT_EQ(rc, 0);
    }
    void TearDown() override {
        EXPECT_EQ(kvt::qg::endUnitOfWork(), 0);
        // The authorization id picks the user mapping at connect, so it must not carry over into
        // the next test.
        kvt::qg::setAuthorizationId("");
        sqlqgErrorreset();
    }
    std::unique_ptr<qgtest::TestServer> a, b;
};

// The connect and disconnect counters run on from test to test, hence the differences against
// saved values.
TEST_F(QgstpHarnessConnections, OneConnectionPerThreadAndServer) {
    Remote_Connection* first = nullptr;
    Remote_Connection* again = nullptr;
    Remote_Connection* other = nullptr;
    const int connectsBefore = qgtest::TestConnection::connects;
    ASSERT_EQ(sqlqgConnect("SRVA", &first), 0);
    ASSERT_EQ(sqlqgConnect("SRVA", &again), 0);
    ASSERT_EQ(sqlqgConnect("SRVB", &other), 0);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Three calls make two connections, because the second call for SRVA gets the first one back.
    EXPECT_EQ(qgtest::TestConnection::connects - connectsBefore, 2);
    Remote_Connection* found = nullptr;
    ASSERT_EQ(a->find_connection(&found), 0);
    EXPECT_EQ(found, first);

    Remote_Connection* theirs = nullptr;
    int theirFind = 0;
    std::thread([&] {
        EXPECT_EQ(sqlqgConnect("SRVA", &theirs), 0);
        Remote_Connection* none = nullptr;
        theirFind = b->find_connection(&none);
        // The thread ends its own unit of work before it finishes, as connections belong to the
        // thread that made them.
        EXPECT_EQ(kvt::qg::endUnitOfWork(), 0);
    }).join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, first);
    EXPECT_EQ(theirFind, -901);  // that thread had no connection to SRVB
    ASSERT_EQ(a->find_connection(&found), 0);
    EXPECT_EQ(found, first);  // the other thread's end left this one's

    const int disconnectsBefore = qgtest::TestConnection::disconnects;
    EXPECT_EQ(kvt::qg::endUnitOfWork(), 0);
    // The two are this thread's SRVA and SRVB; the other thread's disconnect came before the
    // counter was saved.
    EXPECT_EQ(qgtest::TestConnection::disconnects - disconnectsBefore, 2);
    sqlqgErrorreset();
    EXPECT_EQ(a->find_connection(&found), -901);
    Remote_Connection* fresh = nullptr;
    ASSERT_EQ(sqlqgConnect("SRVA", &fresh), 0);
    // Four connects in all: two at the start, one in the other thread, and this new one after the
    // unit of work ended.
    EXPECT_EQ(qgtest::TestConnection::connects - connectsBefore, 4);
}

TEST_F(QgstpHarnessConnections, UnknownServerFails) {
    Remote_Connection* connection = nullptr;
    EXPECT_EQ(sqlqgConnect("NOSUCH", &connection), -901);
    EXPECT_EQ(connection, nullptr);
    // The record keeps the first error, so it is cleared before the next failure is provoked.
    sqlqgErrorreset();
    EXPECT_EQ(sqlqgConnect(nullptr, &connection), -901);
}

TEST_F(QgstpHarnessConnections, TheThreadsUserMappingIsUsed) {
    int rc = 0;
    auto* alice = static_cast<FencedRelational_User*>(a->create_remote_user("ALICE", &rc));
    User_Info info(&rc);
    // Option names and values come with lengths that leave out the terminator: 13 for
    // REMOTE_AUTHID, 6 for "ralice".
    info.add_option("REMOTE_AUTHID", 13, "ralice", 6, 0, "");
    info.add_option("REMOTE_PASSWORD", 15, "secret", 6, 0, "");
    ASSERT_EQ(alice->initialize_user(&info), 0);
    EXPECT_STREQ(alice->remote_authid, "ralice");
    EXPECT_STREQ(alice->remote_password, "secret");
    // The definition's password goes once the user object holds it.
    Catalog_Option* option = nullptr;
    EXPECT_EQ(info.get_option("REMOTE_PASSWORD", 15, &option), SQLQG_NOT_PRESENT);
    ASSERT_TRUE(kvt::qg::addUserMapping("SRVA", "ALICE", alice));
    // A second mapping for the same server and user is refused, and so is one for a server that
    // does not exist.
    EXPECT_FALSE(kvt::qg::addUserMapping("SRVA", "ALICE", alice));
    EXPECT_FALSE(kvt::qg::addUserMapping("NOSUCH", "ALICE", alice));

    Remote_Connection* connection = nullptr;
    kvt::qg::setAuthorizationId("BOB");
    ASSERT_EQ(sqlqgConnect("SRVA", &connection), 0);
    EXPECT_EQ(connection->get_user(), nullptr);  // no mapping for BOB
    // The user is chosen when the connection is made. Without ending the unit of work, the next
    // connect would return BOB's connection, which has no user.
    EXPECT_EQ(kvt::qg::endUnitOfWork(), 0);
    kvt::qg::setAuthorizationId("ALICE");
    ASSERT_EQ(sqlqgConnect("SRVA", &connection), 0);
    EXPECT_EQ(connection->get_user(), alice);
    EXPECT_EQ(a->commit(), 0);
    EXPECT_EQ(kvt::qg::endUnitOfWork(), 0);
    EXPECT_EQ(a->drop_remote_user("ALICE"), 0);
    // The first drop removed the mapping, so the second finds nothing and says so by its code.
    EXPECT_EQ(a->drop_remote_user("ALICE"), SQLQG_NOT_PRESENT);
}

TEST_F(QgstpHarnessConnections, RemoteLogOnLongerThanItsFieldIsRefused) {
    int rc = 0;
    // This user is never added to a server, so the test owns it and frees it.
    std::unique_ptr<FencedRemote_User> user(a->create_remote_user("U", &rc));
    User_Info info(&rc);
    // An id of exactly SQLQG_REMOTE_TEXT characters is already too long. It is refused whole, and
    // the field stays empty instead of holding a cut id.
    const std::string longId(SQLQG_REMOTE_TEXT, 'i');
    info.add_option("REMOTE_AUTHID", 13, longId.data(), static_cast<int>(longId.size()), 0, "");
    EXPECT_EQ(static_cast<FencedRelational_User*>(user.get())->initialize_user(&info), -901);
    EXPECT_STREQ(user->remote_authid, "");
}

TEST_F(QgstpHarnessConnections, DeletingTheServerEndsItsConnectionsAndMappings) {
    int rc = 0;
    Remote_Connection* connection = nullptr;
    ASSERT_EQ(sqlqgConnect("SRVB", &connection), 0);
    ASSERT_TRUE(kvt::qg::addUserMapping("SRVB", "X", b->create_remote_user("X", &rc)));
    const long before = Sqlqg_Base_Class::live_objects();
    b.reset();
    // Deleting the server also deletes its connection and the mapped user, so neither may be used
    // or deleted afterwards.
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), before - 3);  // server, connection, user
    EXPECT_EQ(sqlqgConnect("SRVB", &connection), -901);
    sqlqgErrorreset();
    // A second server of a name in use is refused through its return code.
    qgtest::TestServer twin("SRVA", &rc);
    // A constructor has no return value, so the refusal is reported through `rc`.
    EXPECT_EQ(rc, -901);
}

}  // namespace
