// portlookup run as a program on a services file of the test's own.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

class PortLookup : public testing::Test {
protected:
    zqtest::ProgramEnd run(const std::vector<std::string>& arguments) {
        std::vector<std::string> args = arguments;
        args.insert(args.begin(), PORTLOOKUP);
        return zqtest::ProgramRun(m_scratch, "portlookup").run(args, {{"ZQS_SERVICES", m_services}});
    }
    const zqtest::ScratchFolder m_scratch{"portlookup"};
    const std::string m_services = m_scratch.write("services",
                                                   "# the test's services\n"
                                                   "kvtinst1     50000/tcp   kvtalias\n"
                                                   "kvtinst1     50000/udp\n"
                                                   "udponly      50010/udp\n"
                                                   "tcponly      4464/tcp\n"
                                                   "second       4464/udp\n"
                                                   "zero         0/tcp\n");
};

TEST_F(PortLookup, NamesBecomePortsAndPortsTheirOfficialNames) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out;
    } cases[] = {
        {{"-n", "kvtinst1"}, 0, "50000"},
        {{"-n", "kvtalias"}, 0, "50000"},        // an alias names the entry too
        {{"-n", "udponly"}, 0, "50010"},         // any protocol
        {{"-n", "tcponly"}, 0, "4464"},          // a tcp-only entry
        {{"-p", "50000"}, 0, "kvtinst1"},        // the official name, not the alias
        {{"-p", "50010"}, 0, "udponly"},
        {{"-p", "70000"}, 0, "tcponly"},         // its low 16 bits: 4464, the first entry's name
        {{"-p", "  +4464x"}, 0, "tcponly"},      // read as atol reads it
        {{"-p", "abc"}, 255, ""},                // port 0: no service has it
        {{"-p", "-61072"}, 0, "tcponly"},        // -61072 & 0xFFFF = 4464
        {{"-n", "nosuch"}, 255, ""},
        {{"-p", "50001"}, 255, ""},
        {{"-n", "kvtinst1", "ignored", "words"}, 0, "50000"},
        {{"-N", "kvtinst1"}, 0, ""},             // options compare exactly
        {{"-P", "50000"}, 0, ""},
        {{"-x", "1"}, 0, ""},
        {{"-n"}, 0, ""},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        const zqtest::ProgramEnd end = run(c.arguments);
        EXPECT_EQ(end.status, c.status) << shown;
        EXPECT_EQ(end.out, c.out) << shown << "(no line end)";
        EXPECT_EQ(end.err, "") << shown;
    }
}

}  // namespace
