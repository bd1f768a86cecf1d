// The domain of a carried return code is any 32-bit integer: what a peer
// sent unpacks, packs again and prints unchanged, and only the six known
// domains have a name.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ZQBaseMessage.h"
#include "messagetesting.h"

namespace {

struct DomainCase {
    std::int32_t domain;
    const char* name;
};

const DomainCase kDomains[] = {
    {.domain = 0, .name = "Windows"},     {.domain = 3, .name = "WhsSrv"},
    {.domain = 5, .name = "Sockets"},     {.domain = 6, .name = "WhsInvDom"},
    {.domain = 9, .name = "WhsInvDom"},   {.domain = 11, .name = "WhsInvDom"},
    {.domain = -1, .name = "WhsInvDom"},  {.domain = INT_MAX, .name = "WhsInvDom"},
    {.domain = INT_MIN, .name = "WhsInvDom"},
};

ZQBaseMessage carrying(std::int32_t domain) {
    ZQBaseMessage m;
    ZQRC rc(7155, -204, static_cast<ZQRC::domainType>(domain));
    rc.SetMethodName("import");
    m.SetRC(rc);
    return m;
}

TEST(ReturnCodeDomain, AnyValueUnpacksPacksAndPrintsAsSent) {
    for (const DomainCase& c : kDomains) {
        SCOPED_TRACE(c.domain);
        const Bytes sent = carrying(c.domain).Packed();
        ZQBaseMessage received;
        ASSERT_EQ(unpackFrom(received, sent), 0);
        EXPECT_EQ(received.GetRC().GetDomain(), c.domain);
        EXPECT_EQ(received.Packed(), sent) << "packed again to the same bytes";
        EXPECT_EQ(ZQRC::domainTypeToString(received.GetRC().GetDomain()), ZQSTRING(c.name));

        testing::internal::CaptureStdout();
        received.Print("");
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_NE(text.find("           ZQRC Domain : " + std::to_string(c.domain) + "\n"), std::string::npos)
            << text;
    }
}

}  // namespace
