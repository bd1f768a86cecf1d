// The user and password clauses of the commands that take them, and the
// prompt for the password that a statement named a user without. Each
// action finds its command's fields by cmd_id; a password token is blanked
// in the statement text (and in the typed text that the history keeps) as
// soon as it is taken, whether its copy succeeded or not.
#include <cstring>
#include <initializer_list>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "clpparser.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kPasswordMax = 18;
constexpr int32_t kSqlPasswordRefused = -1403;

enum : int32_t {
    kTextUser = 710,
    kTextPassword = 430,
    kMsgPasswordsDiffer = 1084,
    kMsgPromptPassword = 4029,
    kMsgPromptNew = 4033,
    kMsgPromptConfirm = 4034,
};

// A command's fields: offsets from the start of cmd_parms.
struct Fields {
    std::initializer_list<int32_t> ids;
    uint32_t user, userLimit, password;
    uint32_t newPassword = kNone, confirm = kNone;
    bool nullRule = true;
};

// The main family: the USER clause, USING or PASSWORD, and the prompt at
// the end of the statement.
const Fields kMain[] = {
    {.ids = {CLP_CMD_ATTACH}, .user = 0x9, .userLimit = 1024, .password = 0x40a, .newPassword = 0x41d,
     .confirm = 0x430},
    {.ids = {CLP_CMD_DEREGISTER, CLP_CMD_REGISTER}, .user = 0x2, .userLimit = 48, .password = 0x36},
    {.ids = {CLP_CMD_MIGRATE_DATABASE, CLP_CMD_RESTART_DATABASE, CLP_CMD_ACTIVATE_DATABASE,
             CLP_CMD_DEACTIVATE_DATABASE},
     .user = 0x13, .userLimit = 1024, .password = 0x414},
    // The text areas that computer_user_ref and computer_password_ref name.
    {.ids = {CLP_CMD_KVTSTART}, .user = 0x338, .userLimit = 1024, .password = 0x739, .nullRule = false},
};

// The administration server's family: the remote clause of the instance
// start and stop commands, and FOR NODE of the administration server's
// configuration commands.
const Fields kAdmin[] = {
    {.ids = {CLP_CMD_GET_ADMIN_CFG, CLP_CMD_RESET_ADMIN_CFG, CLP_CMD_UPDATE_ADMIN_CFG}, .user = 0xd, .userLimit = 1024,
     .password = 0x40e},
    {.ids = {CLP_CMD_KVTSTART}, .user = 0x1063, .userLimit = 1024, .password = 0x1464},
    {.ids = {CLP_CMD_KVTSTOP}, .user = 0x214, .userLimit = 1024, .password = 0x615},
};

enum class Family { MAIN, ADMIN };

const Fields* fieldsOf(Family family) {
    const int32_t id = clp_cmd_id();
    const auto find = [id](const auto& table) -> const Fields* {
        for (const Fields& f : table)
            for (int32_t served : f.ids)
                if (served == id) return &f;
        return nullptr;
    };
    return family == Family::MAIN ? find(kMain) : find(kAdmin);
}

kvtRecordField passwordField(uint32_t offset) { return clp_parm(offset, kPasswordMax + 1); }

std::string textAt(uint32_t offset, uint32_t limit) { return clp_cmdcb_text(clp_parm(offset, limit + 1)); }

// The password token goes from the statement text, the typed text and the
// lexer's token buffer.
void blankToken() {
    const char* begin = clp_cmd_text;
    const char* end = clp_cmd_text + sizeof clp_cmd_text;
    if (token_start >= begin && token_end <= end && token_start < token_end) {
        const size_t offset = static_cast<size_t>(token_start - begin);
        const size_t length = static_cast<size_t>(token_end - token_start);
        std::memset(clp_cmd_text + offset, ' ', length);
        clp_blank_typed_range(offset, length);
    }
    if (clp_scanner.token_text) explicit_bzero(clp_scanner.token_text, clp_scanner.token_length);
}

// -1403 in cmdcb_sqlca, with the user name as its token when one is given.
void passwordRefused(const std::string* user) {
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {user ? user->c_str() : ""};
    const uint16_t lengths[] = {static_cast<uint16_t>(user ? user->size() : 0)};
    clp_set_sqlca(&ca, kSqlPasswordRefused, nullptr, user ? 1 : 0, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
}

int copyPassword(uint32_t offset, bool nullRule) {
    return nullRule ? clp_copy_token_or_null(passwordField(offset), kPasswordMax, kTextPassword)
                    : clp_copy_token(passwordField(offset), kPasswordMax, kTextPassword);
}

int passwordsDiffer() {
    clp_exit_flags |= CLP_EXIT_ERROR;
    const sqlca ca = clp_message_sqlca(kMsgPasswordsDiffer);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    return 4;
}

bool sameTexts(uint32_t a, uint32_t b) { return textAt(a, kPasswordMax) == textAt(b, kPasswordMax); }

int user(Family family) {
    const Fields* f = fieldsOf(family);
    if (!f) return clp_not_served();
    clp_need_password = 1;
    return clp_copy_token(clp_parm(f->user, f->userLimit + 1), f->userLimit, kTextUser);
}

int password(Family family) {
    const Fields* f = fieldsOf(family);
    if (!f) {
        blankToken();
        return clp_not_served();
    }
    clp_need_password = 0;
    const bool nullRule = family == Family::ADMIN || f->nullRule;
    const int rc = copyPassword(f->password, nullRule);
    blankToken();
    if (rc != 0 && family == Family::MAIN) {
        const std::string userName = f->nullRule ? textAt(f->user, f->userLimit) : std::string();
        passwordRefused(&userName);
    }
    return rc;
}

// Reads a password through the password reader into the field at `offset`:
// true when it was read and fits.
bool prompted(int32_t message, const std::string& userName, uint32_t offset) {
    clp_format_inserts(message, {userName});
    std::string prompt = clp_message_text();
    prompt.resize(std::min(prompt.find_first_of("\r\n"), prompt.size()));
    prompt += ' ';
    char typed[kPasswordMax + 1] = {};
    const bool read = clp_get_password(typed, prompt.c_str(), static_cast<int>(kPasswordMax)) == 1;
    if (read) clp_put_cmdcb_text(passwordField(offset), std::string(typed, strnlen(typed, kPasswordMax)));
    explicit_bzero(typed, sizeof typed);
    return read;
}

int prompt(Family family) {
    if (clp_need_password == 0) return 0;
    const Fields* f = fieldsOf(family);
    if (!f) return clp_not_served();
    const std::string userName = textAt(f->user, f->userLimit);
    if (!prompted(kMsgPromptPassword, userName, f->password)) {
        passwordRefused(nullptr);
        return SQLAGP_SYNTAX_ERROR;
    }
    if (family != Family::MAIN || clp_change_password != 1 || f->newPassword == kNone) return 0;
    if (!prompted(kMsgPromptNew, userName, f->newPassword) || !prompted(kMsgPromptConfirm, userName, f->confirm)) {
        passwordRefused(nullptr);
        return SQLAGP_SYNTAX_ERROR;
    }
    return sameTexts(f->newPassword, f->confirm) ? 0 : passwordsDiffer();
}

// NEW and CONFIRM: the NULL rule into the command's field, the token blanked.
int newOrConfirm(uint32_t Fields::*which) {
    const Fields* f = fieldsOf(Family::MAIN);
    const int rc = f && f->*which != kNone ? copyPassword(f->*which, true) : clp_not_served();
    blankToken();
    return rc;
}

}  // namespace

int clp_act_user(sqlagp_parser*) { return user(Family::MAIN); }
int clp_act_admin_user(sqlagp_parser*) { return user(Family::ADMIN); }
int clp_act_using(sqlagp_parser*) { return password(Family::MAIN); }
int clp_act_admin_using(sqlagp_parser*) { return password(Family::ADMIN); }
int clp_act_new_password(sqlagp_parser*) { return newOrConfirm(&Fields::newPassword); }

int clp_act_confirm_password(sqlagp_parser*) {
    if (int rc = newOrConfirm(&Fields::confirm)) return rc;
    const Fields* f = fieldsOf(Family::MAIN);
    return sameTexts(f->newPassword, f->confirm) ? 0 : passwordsDiffer();
}

int clp_act_change_password(sqlagp_parser*) {
    const Fields* f = fieldsOf(Family::MAIN);
    if (!f || f->newPassword == kNone) return clp_not_served();
    clp_need_password = 1;
    clp_change_password = 1;
    return 0;
}

int clp_act_password_prompt(sqlagp_parser*) { return prompt(Family::MAIN); }
int clp_act_admin_password_prompt(sqlagp_parser*) { return prompt(Family::ADMIN); }
