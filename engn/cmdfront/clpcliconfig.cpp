// The CLI configuration's handlers, which run in the front end: UPDATE CLI
// CONFIGURATION writes the pairs of its record into a section of the CLI
// settings file of its level, GET CLI CONFIGURATION shows the sections.
// The global level is the directory server's copy, which this system does
// not have (sqloIsLdapEnabled is 0): both commands answer -3279 there.
#include <strings.h>

#include <string>
#include <vector>

#include "clpcfglists.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "kvtcliini.h"
#include "sqlomem.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kIniName = "kvtcli.ini";
constexpr int32_t kSqlNoDirectory = -3279;
constexpr int32_t kMsgNoSections = 1081, kMsgNoSection = 1083, kMsgFailed = 1036, kMsgSection = 4250,
                  kMsgSectionRule = 4251;
constexpr int kUserLevel = 1, kGlobalLevel = 3;
constexpr size_t kBufferSize = 65000;
constexpr int kNoBuffer = 16;

uint32_t parm32(uint32_t offset) {
    uint32_t v = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), &v);
    return v;
}

std::string parmText(uint32_t offset, uint32_t width) { return clp_cmdcb_text(clp_parm_field(offset, width)); }

void reportSql(int32_t code) {
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = code;
    clp_put_cmdcb_sqlca(ca);
    clp_exit_flags_from_sqlcode(clp_exit_flags, code);
    clp_print_result(0, kSqlCatalogue, ca);
}

// A message of kvtclp.mo through the result report, without announcement.
void reportMessage(int32_t number, const std::string& token) {
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(number, {token}));
}

void print(const std::string& line) { clp_print(CLP_NORMAL, line.c_str(), nullptr, nullptr, 0); }

// Whether a keyword names a password: its value is never shown.
bool isPassword(const std::string& keyword) {
    return strcasecmp(keyword.c_str(), "PWD") == 0 || strcasecmp(keyword.c_str(), "PASSWORD") == 0;
}

// The texts of a list that CLI_iniReadStrNew filled.
std::vector<std::string> listOf(const char* buffer, size_t size) {
    std::vector<std::string> out;
    for (size_t at = 0; at < size && buffer[at] != '\0';) {
        const std::string text(buffer + at, strnlen(buffer + at, size - at));
        out.push_back(text);
        at += text.size() + 1;
    }
    return out;
}

// The layer's buffer for one read, given back when it goes.
class ReadBuffer {
public:
    ReadBuffer() {
        void* b = nullptr;
        if (sqlogmblk(nullptr, kBufferSize, 0, &b) == 0) m_data = static_cast<char*>(b);
    }
    ~ReadBuffer() {
        if (m_data) (void)sqlofmblkEx(m_data);
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data() const { return m_data; }

private:
    char* m_data = nullptr;
};

}  // namespace

void clp_show_cli_value(const std::string& keyword, const std::string& value) {
    print("   " + keyword + "=" + (isPassword(keyword) ? std::string("*****") : value) + "\n");
}

void clp_show_cli_section(const std::string& section, int level) {
    print("\n");
    clp_format_inserts(kMsgSection, {section});
    std::string header = clp_message_text();
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) header.pop_back();
    if (level == kUserLevel) header += " [u]";
    print(header + "\n");
    const sqlca rule = clp_message_sqlca(kMsgSectionRule);
    // The rule is a line of its own: the catalogue text carries no line end.
    clp_print(CLP_NORMAL, "\n", kClpCatalogue, &rule, 0);
}

int clp_show_cli_config(const char* section, const char* keyword, int level) {
    ReadBuffer buffer;
    if (!buffer.data()) return kNoBuffer;
    int asked = level, userCount = 0;
    if (!section) {
        if (int rc = CLI_iniReadStrNew(kIniName, nullptr, nullptr, buffer.data(), kBufferSize, "", 0, &asked, &userCount))
            return rc;
        const std::vector<std::string> sections = listOf(buffer.data(), kBufferSize);
        if (sections.empty()) {
            reportMessage(kMsgNoSections, "");
            clp_exit_flags |= CLP_EXIT_ERROR;
            return 0;
        }
        for (size_t i = 0; i < sections.size(); ++i) {
            const int of = level != 0 ? level : static_cast<int>(i) < userCount ? kUserLevel : 2;
            if (int rc = clp_show_cli_config(sections[i].c_str(), nullptr, of)) return rc;
        }
        return 0;
    }
    if (keyword) {
        if (int rc = CLI_iniReadStrNew(kIniName, section, keyword, buffer.data(), kBufferSize, "", 0, &asked, nullptr))
            return rc;
        if (buffer.data()[0] != '\0') clp_show_cli_value(keyword, buffer.data());
        return 0;
    }
    if (int rc = CLI_iniReadStrNew(kIniName, section, nullptr, buffer.data(), kBufferSize, "", 0, &asked, nullptr))
        return rc;
    const std::vector<std::string> keywords = listOf(buffer.data(), kBufferSize);
    if (keywords.empty()) {
        reportMessage(kMsgNoSection, section);
        clp_exit_flags |= CLP_EXIT_ERROR;
        return 0;
    }
    clp_show_cli_section(section, level);
    for (const std::string& k : keywords)
        if (int rc = clp_show_cli_config(section, k.c_str(), level)) return rc;
    return 0;
}

namespace {

// The audit record of the update, after every outcome: unless the engine's
// control block (none in a client) asks for audits of other outcomes only.
// A record that cannot be written makes the result 1.
int audited(int result) {
    const int32_t sqlcode = clp_cmdcb_sqlca().sqlcode;
    const uint32_t word = sqlz_krcbp ? sqlz_krcbp->auditWord : 0;
    constexpr uint32_t kOn = 1u, kFailures = 2u, kSuccesses = 4u, kSet = 1u << 31;
    const bool wanted = word == 0 || ((word & kOn) && (word & kSet) &&
                                      (((word & kFailures) && sqlcode < 0) || ((word & kSuccesses) && sqlcode >= 0)));
    if (!wanted) return result;
    constexpr int32_t kCliConfigEvent = 57;
    uint32_t recorded = 0;
    sqlca ca = clp_cmdcb_sqlca();
    (void)sqlex_aud_rec_func(0, sqlcode, kSet, kCliConfigEvent, nullptr, &recorded, &ca);
    return (recorded & SQLEX_AUDIT_FAILED) ? 1 : result;
}

int writePairs() {
    const int level = static_cast<int>(parm32(kClpCliLevel));
    if (level == kGlobalLevel) {
        reportSql(kSqlNoDirectory);
        return kSqlNoDirectory;
    }
    const std::string section = parmText(kClpCliSection, kClpCliSectionMax + 1);
    const uint32_t count = std::min<uint32_t>(parm32(kClpCliPairCount), kClpCliPairsMax);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = kClpCliPairs + i * kClpCliPairSize;
        const std::string keyword = parmText(entry, kClpCliKeywordMax + 1);
        const std::string value = parmText(entry + kClpCliKeywordMax + 1, kClpCliValueMax + 1);
        if (CLI_iniWriteStrNew(kIniName, section.c_str(), keyword.c_str(), value.c_str(), 0, level) != 0) {
            reportMessage(kMsgFailed, cmd_name ? cmd_name : "");
            return 1;
        }
    }
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(1, kSqlCatalogue, ca);
    return 0;
}

int updateCliConfig() { return audited(writePairs()); }

int getCliConfig() {
    const int level = static_cast<int>(parm32(kClpCliLevel));
    if (level == kGlobalLevel) {
        reportSql(kSqlNoDirectory);
        return kSqlNoDirectory;
    }
    const std::string section = parmText(kClpCliSection, kClpCliSectionMax + 1);
    return clp_show_cli_config(section.empty() ? nullptr : section.c_str(), nullptr, level);
}

}  // namespace

extern const ClpHandlerEntry clp_cli_config_handlers[] = {
    {CLP_CMD_UPDATE_CLI_CFG, updateCliConfig},
    {CLP_CMD_GET_CLI_CFG, getCliConfig},
};
extern const size_t clp_cli_config_handler_count = std::size(clp_cli_config_handlers);
