// The kernel's own address: the port of its services entry, the local
// host's canonical name and address, and the configured kernel host
// corrected in memory and in the configuration table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "failureorigin.h"
#include "queries.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

// Resolves the kernel's own address in this process and compares the result with the configuration
// in memory, the row in the database table and the reports at the logger's queue. SetUp pins what
// the resolution depends on: the local host name is localhost, and a services file of the test
// names the ports. The base class comes first because the file is written to the logger's folder
// and holds the logger's port. Tests then write the configuration rows they need before they call
// ResolveKernelAddress, and TearDown resets the shared server state.
class KernelOwnAddress : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        setenv("JZHOSTNAME", "localhost", 1);
        // Reset after the variable has changed, here and in TearDown, so that a host name found
        // earlier does not live on.
        resetLocalHostNameForTests();
        // The logger's entry carries the port of the test's queue, so reports arrive there. setenv
        // copies the value, so the string behind c_str() need not outlive the call.
        setenv("ZQS_SERVICES",
               logger->folder()
                   .write("kernel-services", "zqlogger " + std::to_string(logger->port()) +
                                                 "/tcp\nzqkernel 11000/tcp\n")
                   .c_str(),
               1);
    }
    void TearDown() override {
        unsetenv("JZHOSTNAME");
        resetLocalHostNameForTests();
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }
    // A configuration row of the kernel, in memory and in the table.
    void configure(const char* name, const char* value) {
        ZQConfiguration* configuration = ZQConfiguration::getInstance();
        // Memory first: the store is given only the component and the name, so the value must
        // already be set.
        ASSERT_EQ(configuration->setValueString(COMP_RTK, name, value, ""), 0);
        ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, name), 0);
    }
    std::string storedHost() {
        const auto rows = zqtest::queryRows(db.connection(), "SELECT value_char FROM " + table("configuration") +
                                                                 " WHERE name = 'KERNELHOSTNAME'");
        // Any number of rows but one gives a text such as "<0 rows>", which equals no host name
        // and shows the count when a comparison fails.
        return rows.size() == 1 ? rows[0][0] : "<" + std::to_string(rows.size()) + " rows>";
    }
    // The reports: code and first token of each message.
    std::vector<std::pair<int, std::string>> reports() {
        std::vector<std::pair<int, std::string>> found;
        // Draining takes the messages away, so a second call returns only what has come since.
        for (const ZQLogMessage& m : logger->drain())
            found.emplace_back(m.GetRC().GetCode(), m.GetRC().token(0).toAscii());
        return found;
    }
};

TEST_F(KernelOwnAddress, IsTheServicesPortAndTheHostsCanonicalNameAndAddress) {
    configure("KERNELSERVICENAME", "zqkernel");
    configure("KERNELHOSTNAME", "localhost");
    ZQKernel* kernel = ZQKernel::Instance();
    ASSERT_EQ(kernel->ResolveKernelAddress(), 0);
    const ZQAddress own = kernel->GetKernelAddress();
    EXPECT_EQ(own.getPort(), 11000);
    EXPECT_EQ(own.getHostName(), ZQSTRING("localhost"));
    EXPECT_EQ(own.getInetAddress(), ZQSTRING("127.0.0.1"));
    // The configured host already is the canonical one, so nothing is corrected and nothing is
    // reported.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(storedHost(), "localhost");
}

TEST_F(KernelOwnAddress, AConfiguredHostThatIsAnotherIsRewrittenWithAWarning) {
    configure("KERNELSERVICENAME", "zqkernel");
    configure("KERNELHOSTNAME", "otherhost");
    ASSERT_EQ(ZQKernel::Instance()->ResolveKernelAddress(), 0) << "a warning lets the start go on";
    EXPECT_EQ(storedHost(), "localhost");
    ZQRC rc;
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "KERNELHOSTNAME", rc), ZQSTRING("localhost"));
    // Exactly one message, of the warning type 17: token 0 is the host now in force, token 1 the
    // one it replaced.
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].LogMessageType, 17);
    EXPECT_EQ(sent[0].GetRC().GetCode(), srvcode::kKernelHostCorrected);
    EXPECT_EQ(sent[0].GetRC().token(0), ZQSTRING("localhost"));
    EXPECT_EQ(sent[0].GetRC().token(1), ZQSTRING("otherhost"));
}

TEST_F(KernelOwnAddress, MissingRowsAndAnUnknownServiceEndTheResolution) {
    // Each step adds to the configuration of the one before.
    struct Step {
        const char* name;
        const char* service;  // set in memory, when given
        int expected;
        const char* method;
        const char* token;
    };
    // The steps follow the order of the checks: the service row, its entry in the services file,
    // then the host row. Each one clears the obstacle of the step before, so "zqkernel" gets past
    // the service lookup and the missing host is met next. The rows are set in memory only.
    const Step steps[] = {
        {"no service row", nullptr, srvcode::kKernelConfigMissing, "ZQKernel::ResolveKernelAddress",
         "KERNELSERVICENAME"},
        {"a service that the services file lacks", "zqnowhere", srvcode::kKernelServiceUnknown,
         "ZQKernel::ResolveKernelAddress", "zqnowhere"},
        {"no host row", "zqkernel", srvcode::kKernelConfigMissing, "ZQKernel::VerifyHost", "KERNELHOSTNAME"},
    };
    for (const Step& s : steps) {
        if (s.service) {
            ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "KERNELSERVICENAME", s.service, ""), 0);
        }
        const ZQRC rc = ZQKernel::Instance()->ResolveKernelAddress();
        EXPECT_EQ(rc.GetCode(), s.expected) << s.name;
        EXPECT_EQ(rc.GetMethodName().toAscii(), s.method) << s.name;
        EXPECT_EQ(rc.token(0).toAscii(), s.token) << s.name;
        // A run-time error: the cause as received, then the server's report.
        const auto sent = reports();
        // Must hold before sent[1] is read. Two messages per step also show that the drain of the
        // step before left nothing behind.
        ASSERT_EQ(sent.size(), 2u) << s.name;
        EXPECT_EQ(sent[1], std::make_pair(s.expected, std::string(s.token))) << s.name;
    }
}

}  // namespace
