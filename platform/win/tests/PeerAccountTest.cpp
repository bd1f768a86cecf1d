// The account behind a local connection comes from the kernel, whoever the
// peer claims to be.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "peeraccount.h"

namespace {

TEST(PeerAccount, ALocalPeerIsTheAccountItRunsAs) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    win::LogonToken account;
    ASSERT_EQ(win::peerAccount(pair[0], account), 0);
    EXPECT_EQ(account.uid, geteuid());
    EXPECT_EQ(account.gid, getegid());
    win::LogonToken self = win::processAccount();
    EXPECT_EQ(account.user, self.user);
    EXPECT_FALSE(account.groups.empty());
    close(pair[0]);
    close(pair[1]);
}

TEST(PeerAccount, OnlyAConnectedLocalSocketHasOne) {
    win::LogonToken account;
    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(win::peerAccount(tcp, account), EINVAL);
    close(tcp);
    int lonely = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(win::peerAccount(lonely, account), EINVAL);
    close(lonely);
    EXPECT_EQ(win::peerAccount(-1, account), EBADF);
}

TEST(PeerAccount, APeerThatDroppedToAnotherAccountIsThatAccount) {
    if (geteuid() != 0) GTEST_SKIP() << "a peer of another account needs root to make";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // An abstract address: no file to clean up, unique to this process.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "zqpeeraccount." + std::to_string(getpid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        // The peer claims to be root: the claim is not what counts.
        const char claim[] = "user=root";
        if (connect(s, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(3);
        if (send(s, claim, sizeof claim, MSG_NOSIGNAL) < 0) _exit(4);
        char done;
        (void)read(s, &done, 1);  // until the listener has looked
        _exit(0);
    }
    int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    char said[32] = {};
    EXPECT_GT(recv(connection, said, sizeof said, 0), 0);
    EXPECT_STREQ(said, "user=root");
    win::LogonToken account;
    EXPECT_EQ(win::peerAccount(connection, account), 0);
    EXPECT_EQ(account.uid, uid);
    EXPECT_EQ(account.gid, gid);
    EXPECT_EQ(account.user, "nobody");
    close(connection);
    close(listener);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
