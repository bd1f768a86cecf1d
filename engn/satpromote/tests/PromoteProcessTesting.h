// Test support of promote as the database server runs it: the procedure
// host kvtproc calling the library in a child process on the fixture
// servers, with the rows the examples add to them, and its printed
// parameters read back (scripts, member index, step code, result).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "PromoteTesting.h"

namespace satpromotetest {

// What kvtproc printed of a call.
struct HostOutcome {
    int status = -1;
    std::string out, err;
    std::map<int, std::string> values;  // parameter number: its value, unescaped
    std::string script(int n) const { return value(17 + n); }
    std::string value(int parameter) const {
        const auto it = values.find(parameter);
        return it == values.end() ? std::string() : it->second;
    }
};

// A value as kvtproc prints it: "\n", "\\" and "\xHH" escaped.
inline std::string unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += text[i + 1];
            ++i;
        }
    }
    return out;
}

class PromoteProcessTest : public kvtstoretest::PromoteServersTest {
protected:
    PromoteProcessTest() : PromoteServersTest({KVTPROC}, {SATPROMOTE_LIBRARY}) {}

    // The four store servers with what the examples add: the target's
    // registration of its replica and the change-data tables, the pruning
    // row of SET2.
    void makeServers() {
        make({"LOCALDB", "CTLSRV", "SRCSRV", "TGTSRV"});
        std::vector<std::string> target = zqtest::promote::seedStatements("jvbtables.sql", "");
        target.push_back("INSERT INTO JVB.JQZSNAP_REGISTER VALUES ('N', 'TGT', 'CUSTOMERS', 0, 1, 'Y', 'Y', 'TGT', "
                         "'CDCUSTOMERS', 'TGT', 'CDCUSTOMERS', NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                         "'0201', 'Replica', NULL, '1', NULL)");
        target.push_back("CREATE TABLE TGT.CDCUSTOMERS (COMMITSEQ CHAR(10) NOT NULL, ID INTEGER NOT NULL)");
        run("TGTSRV", target);
        run("SRCSRV", {"INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('TGTSRV', 'TGT', 'PRICES', NULL, NULL, 'ADM', "
                       "'PRICES', 0, 'AQ1', 'SET2', 'CTLSRV', 8, 'CTLSRV')"});
        run("LOCALDB", {"CREATE TABLE ADM.CDORDERS (COMMITSEQ CHAR(10) NOT NULL, ID INTEGER NOT NULL)",
                        "CREATE TABLE ADM.CDPRICES (COMMITSEQ CHAR(10) NOT NULL, ITEM VARCHAR(18) NOT NULL)"});
    }
    static void run(const std::string& alias, const std::vector<std::string>& statements) {
        kvtstoretest::StoreSession session;
        ASSERT_TRUE(session.connect(alias)) << alias;
        for (const std::string& sql : statements) ASSERT_EQ(session.run(sql), 0) << sql << ": " << session.lastMessage();
    }
    // A secret file of the test, open to its owner only.
    std::string secretFile(const std::string& name, const std::string& text) {
        const std::string path = m_store.scratch().write(name, text + "\n");
        chmod(path.c_str(), 0600);
        return path;
    }
    // promote run by kvtproc on LOCALDB with `args`.
    HostOutcome host(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        zqtest::ProgramRun program(m_store.scratch(), "kvtproc");
        args.insert(args.begin(), {m_store.install().program("kvtproc"), "satpromote", "promote", "--database", "LOCALDB"});
        const zqtest::ProgramEnd end = program.run(args, env);
        HostOutcome o{end.status, end.out, end.err, {}};
        std::istringstream lines(end.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("parameter ")) continue;
            const int n = std::stoi(line.substr(10));
            const size_t at = line.find(" value ");
            if (at != std::string::npos) o.values[n] = unescaped(line.substr(at + 7));
        }
        return o;
    }
};

}  // namespace satpromotetest
