// Runs the command line in result mode on a test instance, with a message
// catalogue of the test's own in which every label of the directory
// listings shows its number and its value ("4562=[N1      ]"), a header
// "H" and its number, every text that a label takes "T" and its number, and
// the SQL messages are the shipped ones; and reads the labelled lines back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "catalogue.h"
#include "clpreaderstate.h"

namespace clptest {

// The numbers of kvtclp.mo that the fixture gives a value text ("N=[%1]\n");
// every other number of 800 to 4599 it holds shows "TN".
inline bool isLabel(int n) {
    return n == 1000 || n == 4523 || (n >= 4526 && n <= 4548 && n != 4541) || (n >= 4561 && n <= 4599 && n != 4580);
}
// The headers and the notice, which take no value: "HN" and a line end.
inline bool isHeader(int n) { return n == 1056 || n == 4525 || n == 4541 || n == 4560; }

class ClpDirectoryRig : public ClpTest {
protected:
    void SetUp() override {
        ClpTest::SetUp();
        clpSetBackEndConnectForTests([] { return 0; });
    }
    void TearDown() override {
        unsetenv("ZQ_MSG_DIR");
        ClpTest::TearDown();
    }
    // The fixture catalogues from here on.
    void useLabelCatalogue() {
        std::string clp;
        for (int n = 800; n < 4600; ++n)
            clp += std::to_string(n) +
                   (isLabel(n) ? " " + std::to_string(n) + "=[%1]\\n"
                               : isHeader(n) ? " H" + std::to_string(n) + "\\n" : " T" + std::to_string(n)) +
                   "\n";
        m_messages.write("kvtclp.msg", clp);
        std::filesystem::copy_file(kvt::catalogueFolder() + "/kvtsql.msg", m_messages.file("kvtsql.msg"),
                                   std::filesystem::copy_options::overwrite_existing);
        setenv("ZQ_MSG_DIR", m_messages.path().c_str(), 1);
    }
    // clp_api in result mode over the statements of `script` (option f).
    int runScript(const std::string& script) {
        const std::string file = m_files.write("script.clp", script);
        std::vector<std::string> words{"clp", "-f", file};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return clp_api(static_cast<int>(argv.size()), argv.data(), &m_result, 0, 0);
    }
    // One statement as the command's words.
    int runWords(std::vector<std::string> words) {
        words.insert(words.begin(), "clp");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return clp_api(static_cast<int>(argv.size()), argv.data(), &m_result, 0, 0);
    }
    // The labelled lines of the screen, in order: {number, value}.
    static std::vector<std::pair<int, std::string>> labels() {
        std::vector<std::pair<int, std::string>> out;
        const std::string& s = screen();
        size_t at = 0;
        while ((at = s.find("=[", at)) != std::string::npos) {
            size_t start = at;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(s[start - 1]))) --start;
            const size_t end = s.find("]\n", at);
            if (start == at || end == std::string::npos) break;
            out.emplace_back(std::stoi(s.substr(start, at - start)), s.substr(at + 2, end - at - 2));
            at = end;
        }
        return out;
    }
    // The value of the first line of `number` at or after `from`; "<none>"
    // when there is none.
    static std::string value(const std::vector<std::pair<int, std::string>>& lines, int number, size_t from = 0) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].first == number) return lines[i].second;
        return "<none>";
    }
    static size_t count(const std::vector<std::pair<int, std::string>>& lines, int number) {
        size_t n = 0;
        for (const auto& l : lines) n += l.first == number;
        return n;
    }

    sqlca m_result{};
    const zqtest::KvtTestInstall m_install{1, {}, {}};
    const zqtest::ScratchFolder m_files{"clpdirectory"};
    const zqtest::ScratchFolder m_messages{"clpdirmsg"};
};

}  // namespace clptest
