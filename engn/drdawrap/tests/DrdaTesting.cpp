#include "DrdaTesting.h"

#include <fstream>
#include <sstream>

#include "TestDataSources.h"
#include "kvtfault.h"
#include "sqlqgengine.h"
#include "sqlt.h"

namespace drdatest {

namespace {

void addOptions(Catalog_Info& info, const Options& options) {
    for (const auto& [name, value] : options)
        info.add_option(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size()), 0, "");
}

void setText(Catalog_Info& info, const std::string& text, Catalog_Text& attribute) {
    info.copy_set_valid_and_terminate(text.data(), static_cast<int>(text.size()), attribute);
}

}  // namespace

Raised takeError() {
    sqlca ca{};
    Raised raised;
    raised.sqlcode = sqlqgGetError(&ca);
    raised.routine.assign(ca.sqlerrp, sizeof ca.sqlerrp);
    raised.routine.erase(raised.routine.find_last_not_of(' ') + 1);
    raised.tokens.assign(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml > 0 ? ca.sqlerrml : 0));
    for (char& c : raised.tokens)
        if (c == SQLCA_TOKEN_SEPARATOR) c = '|';
    sqlqgErrorreset();
    return raised;
}

std::vector<std::string> recorded(const std::string& call) {
    std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
    kvtcliRecordedStatements(records.data(), records.size());
    std::vector<std::string> texts;
    for (const auto& r : records)
        if (call == r.call) texts.emplace_back(r.text);
    return texts;
}

size_t recordedCount() { return kvtcliRecordedStatements(nullptr, 0); }

Wrapper::Wrapper() : m_wrapper(static_cast<sqlqg_drda_wrapper*>(FencedWrapper_Hook())) {}

Wrapper::~Wrapper() {
    for (auto it = m_servers.rbegin(); it != m_servers.rend(); ++it) delete *it;
    delete m_wrapper;
}

sqlqg_drda_server* Wrapper::server(const std::string& name, const std::string& type, const std::string& version,
                                   const Options& options, int* rc, const std::optional<std::string>& authid,
                                   const std::optional<std::string>& password) {
    *rc = 0;
    auto* made = static_cast<sqlqg_drda_server*>(m_wrapper->create_server(name.c_str(), rc));
    if (!made || *rc != 0) return made;
    m_servers.push_back(made);
    Server_Info info(rc);
    setText(info, type, info.server_type);
    setText(info, version, info.server_version);
    if (authid) setText(info, *authid, info.remote_authid);
    if (password) setText(info, *password, info.remote_password);
    addOptions(info, options);
    *rc = made->initialize_server(&info);
    return made;
}

sqlqg_drda_user* Wrapper::user(sqlqg_drda_server* server, const std::string& authid, const std::string& password,
                               const Options& options) {
    int rc = 0;
    auto* made = static_cast<sqlqg_drda_user*>(server->create_remote_user(authid.c_str(), &rc));
    EXPECT_EQ(rc, 0);
    User_Info info(&rc);
    Options all = {{"REMOTE_AUTHID", authid}, {"REMOTE_PASSWORD", password}};
    all.insert(all.end(), options.begin(), options.end());
    addOptions(info, all);
    EXPECT_EQ(made->initialize_user(&info), 0);
    return made;
}

DrdaTest::DrdaTest() : m_liveAtStart(Sqlqg_Base_Class::live_objects()) { zqtest::odbcFolder(); }

void DrdaTest::SetUp() {
    kvt::qg::setEngineSettings({});
    sqlqgErrorreset();
    kvtFaultReset();
    sqltSetDiagPath(diag.path().c_str());
    sqltSetDiagLevel(SQLT_LEVEL_INFO);
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
}

DrdaTest::~DrdaTest() {
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), m_liveAtStart) << "every framework object is released";
}

void DrdaTest::TearDown() {
    kvtcliRecordStatements(0);
    kvtcliResetRecordedStatements();
    kvtFaultReset();
    sqlqgErrorreset();
    kvt::qg::setEngineSettings({});
    sqltSetDiagPath(nullptr);
    sqltSetDiagLevel(SQLT_LEVEL_WARNING);
}

std::string DrdaTest::diagnosticLog() const {
    std::ifstream in(diag.file("kvtdiag.log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace drdatest
