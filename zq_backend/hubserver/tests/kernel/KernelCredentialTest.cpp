// The server's own credential, with the kernel running in this process:
// what its scheduler, jobs and service stop prove their requests with. It
// proves only from the address at which the server reaches itself, only
// for the process that drew it, and no answer carries it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ForgedPeer.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kerneltests.h"
#include "listenaddress.h"
#include "servercodes.h"

namespace {

class KernelAuthProofCredential : public servertest::KernelRun {
protected:
    void SetUp() override {
        KernelRun::SetUp();
        kernel->configureStart();
        ASSERT_TRUE(kernel->start());
        // On every interface: the answers to a peer at 127.0.0.2 come here.
        ASSERT_EQ(setListenAddress("*"), 0);
        client = std::make_unique<KernelClient>(kernel->port());
        resetListenAddressForTests();
    }
    void TearDown() override {
        client.reset();
        KernelRun::TearDown();
    }
    // A cancel of an edition that nobody runs, proved with the password as
    // the server proves its own, sent from the address: its answer.
    std::optional<ZQKernelMessage> cancelFrom(const char* from, const ZQSTRING& password) {
        ZQKernelMessage m;
        EXPECT_EQ(m.SetRouting(ZQCharUnicode, 0, client->port(), "127.0.0.1", kernel->port(), 1), 0);
        m.SetCommand(CANCEL_BE);
        m.SetBVName("NoSuchStep");
        m.SetBENumber(17);
        m.Password = password;
        std::string why;
        EXPECT_TRUE(sendFrom(from, kernel->port(), m, why)) << why;
        return client->answer(10000);
    }
    int codeFrom(const char* from, const ZQSTRING& password) {
        const auto answer = cancelFrom(from, password);
        return answer ? KernelClient::codeOf(*answer) : -1;
    }

    std::unique_ptr<KernelClient> client;
};

TEST_F(KernelAuthProofCredential, ProvesOnlyFromWhereTheServerReachesItself) {
    ZQKernelMessage own;
    proveWithServerCredential(own);
    ASSERT_EQ(own.Password.size(), 64u) << "256 bits in hexadecimal";
    EXPECT_TRUE(own.Userid.empty());
    EXPECT_EQ(codeFrom("127.0.0.1", own.Password), srvcode::kNoJobToCancel) << "proved: the cancel finds no job";
    EXPECT_EQ(codeFrom("127.0.0.2", own.Password), srvcode::kUserNotRead) << "the same credential from another address";
    EXPECT_EQ(codeFrom("127.0.0.1", ZQSTRING(std::string(64, '0'))), srvcode::kUserNotRead);
    // A new process draws a new credential: the earlier one proves nothing.
    resetServerCredentialForTests();
    EXPECT_EQ(codeFrom("127.0.0.1", own.Password), srvcode::kUserNotRead);
    ZQKernelMessage fresh;
    proveWithServerCredential(fresh);
    EXPECT_NE(fresh.Password, own.Password);
    EXPECT_EQ(codeFrom("127.0.0.1", fresh.Password), srvcode::kNoJobToCancel);
}

TEST_F(KernelAuthProofCredential, NoAnswerCarriesTheCredentialBack) {
    ZQKernelMessage own;
    proveWithServerCredential(own);
    for (const char* from : {"127.0.0.1", "127.0.0.2"}) {
        const auto answer = cancelFrom(from, own.Password);
        ASSERT_TRUE(answer.has_value()) << from;
        EXPECT_TRUE(answer->Password.empty()) << from;
    }
}

}  // namespace
