// Test support of the DRDA wrapper: the wrapper made in process (the
// library's own objects, so that the tests reach their fields), servers and
// user mappings defined as the federated engine defines them, the error the
// wrapper raised, the CLI recorder's calls, and the diagnostic log.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "drdawrap.h"

namespace drdatest {

using Options = std::vector<std::pair<std::string, std::string>>;

// The error the wrapper recorded (and forgets it): its SQL code, its
// routine (sqlerrp) and its tokens joined by '|'.
struct Raised {
    int32_t sqlcode = 0;
    std::string routine;
    std::string tokens;
};
Raised takeError();

// The texts the CLI recorder kept for `call` ("SQLPrepare", ...), oldest first.
std::vector<std::string> recorded(const std::string& call);
size_t recordedCount();

// The wrapper of FencedWrapper_Hook and the servers it made; deletes them.
class Wrapper {
public:
    Wrapper();
    ~Wrapper();
    Wrapper(const Wrapper&) = delete;
    Wrapper& operator=(const Wrapper&) = delete;
    sqlqg_drda_wrapper* get() const { return m_wrapper; }

    // create_server and initialize_server with the definition; *rc the
    // initialization's code. A password of nullopt is left unset.
    sqlqg_drda_server* server(const std::string& name, const std::string& type, const std::string& version,
                              const Options& options, int* rc, const std::optional<std::string>& authid = {},
                              const std::optional<std::string>& password = {});
    // create_remote_user and initialize_user (REMOTE_AUTHID, REMOTE_PASSWORD
    // and the options); the caller deletes it.
    sqlqg_drda_user* user(sqlqg_drda_server* server, const std::string& authid, const std::string& password,
                          const Options& options = {});

private:
    sqlqg_drda_wrapper* m_wrapper = nullptr;
    std::vector<FencedRelational_Server*> m_servers;
};

// A test that starts with the engine's defaults, no recorded error, no
// fault hook and the recorder on and empty, with the diagnostic log in a
// folder of its own; and checks that no framework object is left.
class DrdaTest : public ::testing::Test {
protected:
    // Runs before the test's own members are made (their first ODBC call
    // comes after the tests' ODBC folder is set).
    DrdaTest();
    void SetUp() override;
    void TearDown() override;
    // Runs after the test's own members are gone: nothing of theirs is left.
    ~DrdaTest() override;
    // The diagnostic log so far.
    std::string diagnosticLog() const;

    zqtest::ScratchFolder diag{"drdadiag"};

private:
    long m_liveAtStart = 0;
};

}  // namespace drdatest
