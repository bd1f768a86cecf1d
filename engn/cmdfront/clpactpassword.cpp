// The user and password clauses of every command that takes them, and the
// prompt for the password that a statement named a user without. Each
// action finds its command's fields by cmd_id; a password token is blanked
// in the statement text (and in the typed text that the history keeps) as
// soon as it is taken, and the lexer's copy of it is wiped.
#include <cstring>
#include <initializer_list>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplexer.h"
#include "clpparser.h"

namespace {

// Marks a field that a command's record lacks. parmBytes turns it into a null pointer, and the
// new-password and confirmation code tests for that null before it writes.
constexpr uint32_t kNone = UINT32_MAX;
// Longest password taken at the prompt. It must not exceed the smallest passwordLimit in use, 18,
// because prompted copies up to this many characters and a terminator without knowing the size of
// its target.
constexpr size_t kPromptedMax = 18;
constexpr uint32_t kAlertEntry = 2040;
constexpr int kAlertSlot = 3;
constexpr uint32_t kAlertCount = 0x14;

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
    // Limits count characters without the terminator, so an area takes limit + 1 bytes. ATTACH
    // shows how tightly the fields lie: user 0x9 + 1025 = 0x40a, the password; 0x40a + 19 = 0x41d,
    // the new password; 0x41d + 19 = 0x430, its confirmation. A raised limit would let a copy run
    // into the next field.
    uint32_t user, userLimit, password, passwordLimit;
    uint32_t newPassword = kNone, confirm = kNone;
    // Selects the copy mode in copyPassword and decides whether clp_act_using puts the user name
    // into its refusal.
    bool nullRule = true;
};

// The main family: the USER clause, USING or PASSWORD, and the prompt at
// the end of the statement.
const Fields kMain[] = {
    {.ids = {CLP_CMD_ATTACH}, .user = 0x9, .userLimit = 1024, .password = 0x40a, .passwordLimit = 18,
     .newPassword = 0x41d, .confirm = 0x430},
    {.ids = {CLP_CMD_BACKUP}, .user = 0x9, .userLimit = 1024, .password = 0x40a, .passwordLimit = 18},
    {.ids = {CLP_CMD_CONNECT}, .user = 0x28, .userLimit = 1024, .password = 0x429, .passwordLimit = 18,
     .newPassword = 0x43c, .confirm = 0x44f},
    {.ids = {CLP_CMD_DEREGISTER, CLP_CMD_REGISTER}, .user = 0x2, .userLimit = 48, .password = 0x36,
     .passwordLimit = 18},
    {.ids = {CLP_CMD_MIGRATE_DATABASE, CLP_CMD_RESTART_DATABASE, CLP_CMD_ACTIVATE_DATABASE,
             CLP_CMD_DEACTIVATE_DATABASE, CLP_CMD_ARCHIVE_LOG},
     .user = 0x13, .userLimit = 1024, .password = 0x414, .passwordLimit = 18},
    {.ids = {CLP_CMD_RESTORE}, .user = 0x12, .userLimit = 1024, .password = 0x413, .passwordLimit = 18},
    {.ids = {CLP_CMD_ROLLFORWARD}, .user = 0x33, .userLimit = 1024, .password = 0x434, .passwordLimit = 18},
    {.ids = {CLP_CMD_UPDATE_ADMIN_CFG}, .user = 0xd, .userLimit = 1024, .password = 0x40e, .passwordLimit = 18},
    // The text areas that computer_user_ref and computer_password_ref name.
    {.ids = {CLP_CMD_KVTSTART}, .user = 0x338, .userLimit = 1024, .password = 0x739, .passwordLimit = 18,
     .nullRule = false},
    {.ids = {CLP_CMD_CATALOG_LDAP_DATABASE}, .user = 0x663, .userLimit = 1000, .password = 0xa4c,
     .passwordLimit = 256},
    {.ids = {CLP_CMD_CATALOG_LDAP_NODE}, .user = 0x26, .userLimit = 1000, .password = 0x40f, .passwordLimit = 256},
    {.ids = {CLP_CMD_REGISTER_LDAP}, .user = 0x15b, .userLimit = 1000, .password = 0x544, .passwordLimit = 256},
    {.ids = {CLP_CMD_DEREGISTER_LDAP, CLP_CMD_UNCATALOG_LDAP_NODE}, .user = 0x9, .userLimit = 1000,
     .password = 0x3f2, .passwordLimit = 256},
    {.ids = {CLP_CMD_UPDATE_LDAP}, .user = 0x1d1, .userLimit = 1000, .password = 0x5ba, .passwordLimit = 256},
    {.ids = {CLP_CMD_UNCATALOG_LDAP_DATABASE}, .user = 0x13, .userLimit = 1000, .password = 0x3fc,
     .passwordLimit = 256},
};

// The administration server's family: the remote clause of the instance
// start and stop commands, and FOR NODE of the administration server's
// configuration commands.
const Fields kAdmin[] = {
    {.ids = {CLP_CMD_GET_ADMIN_CFG, CLP_CMD_RESET_ADMIN_CFG, CLP_CMD_UPDATE_ADMIN_CFG}, .user = 0xd,
     .userLimit = 1024, .password = 0x40e, .passwordLimit = 18},
    {.ids = {CLP_CMD_KVTSTART}, .user = 0x1063, .userLimit = 1024, .password = 0x1464, .passwordLimit = 18},
    {.ids = {CLP_CMD_KVTSTOP}, .user = 0x214, .userLimit = 1024, .password = 0x615, .passwordLimit = 18},
};

// UPDATE ALERT CONFIGURATION's last ADD ACTION entry, by its kind.
struct AlertKind {
    uint32_t kind, user, password;
};
// Offsets count from the start of the list entry, not of cmd_parms. In both kinds the password
// follows the 1025-byte user area directly: 0x2e1 + 1025 = 0x6e2 and 0x110 + 1025 = 0x511.
constexpr AlertKind kAlertKinds[] = {{32768, 0x2e1, 0x6e2}, {16384, 0x110, 0x511}};

enum class Family { MAIN, ADMIN };

// Returns the first row that lists the current command, or null. The family is needed because a
// command may stand in both tables with different fields: CLP_CMD_KVTSTART has its user at 0x338
// in kMain and at 0x1063 in kAdmin.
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

// Where a command's user name and password live: in cmd_parms, or in the
// last entry of UPDATE ALERT CONFIGURATION's action list.
struct Place {
    // These point straight into the command's own storage, so a write through them fills the
    // record. Each action asks placeOf again instead of keeping a Place.
    uint8_t* user = nullptr;
    uint8_t* password = nullptr;
    uint8_t* newPassword = nullptr;
    uint8_t* confirm = nullptr;
    size_t userLimit = 0, passwordLimit = 0;
    bool nullRule = true;
    bool found = false;
};

uint8_t* parmBytes(uint32_t offset, size_t width) {
    // The whole width, terminator included, must lie inside cmd_parms; otherwise the caller gets
    // null and treats the field as absent.
    if (offset == kNone || !kvtFieldFits(CLPF_cmd_parms.width, offset, static_cast<uint32_t>(width))) return nullptr;
    return clp_parms() + offset;
}

Place alertPlace() {
    Place p;
    const uint32_t count = static_cast<uint32_t>(clp_get_number(clp_parm(kAlertCount, 4)));
    // The test for zero keeps count - 1 from wrapping round to UINT32_MAX on an empty list.
    uint8_t* entry = count > 0 ? clp_list_element(kAlertSlot, kAlertEntry, count - 1) : nullptr;
    if (!entry) return p;
    uint32_t kind = 0;
    std::memcpy(&kind, entry, sizeof kind);  // the entry's words are the host's
    for (const AlertKind& k : kAlertKinds)
        if (k.kind == kind) {
            p.user = entry + k.user;
            p.password = entry + k.password;
            p.userLimit = 1024;
            p.passwordLimit = 18;
            // An entry of any other kind leaves found false. newPassword and confirm stay null for
            // both kinds, so the change-password actions are not served here.
            p.found = true;
        }
    return p;
}

Place placeOf(Family family) {
    if (family == Family::MAIN && clp_cmd_id() == CLP_CMD_UPDATE_ALERT_CFG) return alertPlace();
    Place p;
    const Fields* f = fieldsOf(family);
    if (!f) return p;
    p.user = parmBytes(f->user, f->userLimit + 1);
    p.password = parmBytes(f->password, f->passwordLimit + 1);
    p.newPassword = parmBytes(f->newPassword, f->passwordLimit + 1);
    p.confirm = parmBytes(f->confirm, f->passwordLimit + 1);
    p.userLimit = f->userLimit;
    p.passwordLimit = f->passwordLimit;
    p.nullRule = f->nullRule;
    // The new password and its confirmation are left out of this test because many rows lack them;
    // the actions that need them check for themselves.
    p.found = p.user && p.password;
    return p;
}

std::string textOf(const uint8_t* area, size_t limit) {
    // The limit bounds the scan, so an area filled without a terminator is still read no further
    // than its own characters.
    return area ? std::string(reinterpret_cast<const char*>(area), strnlen(reinterpret_cast<const char*>(area), limit))
                : std::string();
}

// The password token goes from the statement text, the typed text and the
// lexer's token buffer.
void blankToken() {
    // The token is overwritten with as many spaces as it had characters, so the offsets of the
    // text after it do not move. A token from offset 20 to 28 becomes 8 spaces, and the same
    // offset and length go to the typed text. Pointers outside clp_cmd_text skip this step.
    const char* begin = clp_cmd_text;
    const char* end = clp_cmd_text + sizeof clp_cmd_text;
    if (token_start >= begin && token_end <= end && token_start < token_end) {
        const size_t offset = static_cast<size_t>(token_start - begin), length = static_cast<size_t>(token_end - token_start);
        std::memset(clp_cmd_text + offset, ' ', length);
        clp_blank_typed_range(offset, length);
    }
    // explicit_bzero is used because the compiler may not drop it, as it may a memset whose result
    // is not read again.
    if (clp_scanner.token_text) explicit_bzero(clp_scanner.token_text, clp_scanner.token_length);
}

// -1403, with the user name as its token when one is given.
void passwordRefused(const std::string* user) {
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {user ? user->c_str() : ""};
    const uint16_t lengths[] = {static_cast<uint16_t>(user ? user->size() : 0)};
    // A null user sends no token at all, while an empty name still sends one token of length zero.
    clp_set_sqlca(&ca, CLP_SQL_PASSWORD, nullptr, user ? 1 : 0, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
}

int copyPassword(uint8_t* area, size_t limit, bool nullRule) {
    // The area's size and the character limit are passed separately; the extra byte is for the
    // terminator.
    return clp_copy_token_into(area, limit + 1, limit, kTextPassword, nullRule ? CLP_COPY_OR_NULL : CLP_COPY_ANY_LENGTH);
}

bool same(const uint8_t* a, const uint8_t* b, size_t limit) {
    return textOf(a, limit) == textOf(b, limit);
}

// Reports the mismatch itself and sets the error exit flag; the 4 it returns becomes the result of
// the calling action.
int passwordsDiffer() {
    clp_exit_flags |= CLP_EXIT_ERROR;
    const sqlca ca = clp_message_sqlca(kMsgPasswordsDiffer);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    return 4;
}

int user(Family family) {
    const Place p = placeOf(family);
    if (!p.found) return clp_not_served();
    // Requests the prompt at the end of the statement. A later USING clears this again, so the
    // user action has to run before it.
    clp_need_password = 1;
    return clp_copy_token_into(p.user, p.userLimit + 1, p.userLimit, kTextUser, CLP_COPY_PLAIN);
}

// Reads a password through the password reader into `area`: 1 when it was
// read and fits.
bool prompted(int32_t message, const std::string& userName, uint8_t* area) {
    clp_format_inserts(message, {userName});
    std::string prompt = clp_message_text();
    // Cuts the message at its first line break so that the typing stays on the same line. Without
    // a break find_first_of gives npos, and min then keeps the full size, where resize(npos) would
    // throw.
    prompt.resize(std::min(prompt.find_first_of("\r\n"), prompt.size()));
    prompt += ' ';
    char typed[kPromptedMax + 1] = {};
    const bool read = clp_get_password(typed, prompt.c_str(), static_cast<int>(kPromptedMax)) == 1;
    if (read && area) {
        const size_t length = strnlen(typed, kPromptedMax);
        std::memcpy(area, typed, length);
        area[length] = 0;
    }
    // Runs on the failure paths too, so the typed characters do not stay on the stack.
    explicit_bzero(typed, sizeof typed);
    return read && area;
}

int prompt(Family family) {
    // Tested before the fields are looked up, so a command without password fields passes through
    // here when no prompt was requested.
    if (clp_need_password == 0) return 0;
    const Place p = placeOf(family);
    if (!p.found) return clp_not_served();
    const std::string userName = textOf(p.user, p.userLimit);
    if (!prompted(kMsgPromptPassword, userName, p.password)) {
        passwordRefused(nullptr);
        return SQLAGP_SYNTAX_ERROR;
    }
    // The old password has been read by now; the new one and its confirmation are asked for in the
    // main family alone, and only after clp_act_change_password has run.
    if (family != Family::MAIN || clp_change_password != 1) return 0;
    if (!prompted(kMsgPromptNew, userName, p.newPassword) || !prompted(kMsgPromptConfirm, userName, p.confirm)) {
        passwordRefused(nullptr);
        return SQLAGP_SYNTAX_ERROR;
    }
    return same(p.newPassword, p.confirm, p.passwordLimit) ? 0 : passwordsDiffer();
}

}  // namespace

void clp_blank_password_token() { blankToken(); }

int clp_act_user(sqlagp_parser*) { return user(Family::MAIN); }

int clp_act_admin_user(sqlagp_parser*) { return user(Family::ADMIN); }

// Takes the password from the statement and cancels the prompt. The token must be copied before
// blankToken wipes it, and it is blanked on the not-served path as well.
int clp_act_using(sqlagp_parser*) {
    const Place p = placeOf(Family::MAIN);
    if (!p.found) {
        blankToken();
        return clp_not_served();
    }
    clp_need_password = 0;
    const int rc = copyPassword(p.password, p.passwordLimit, p.nullRule);
    blankToken();
    if (rc != 0) {
        // Without nullRule the name stays empty, so the message carries an empty token instead of
        // the user.
        const std::string userName = p.nullRule ? textOf(p.user, p.userLimit) : std::string();
        passwordRefused(&userName);
    }
    return rc;
}

// Works as clp_act_using does, but hands a failed copy's code back without setting the -1403
// message.
int clp_act_admin_using(sqlagp_parser*) {
    const Place p = placeOf(Family::ADMIN);
    if (!p.found) {
        blankToken();
        return clp_not_served();
    }
    clp_need_password = 0;
    const int rc = copyPassword(p.password, p.passwordLimit, true);
    blankToken();
    return rc;
}

int clp_act_new_password(sqlagp_parser*) {
    const Place p = placeOf(Family::MAIN);
    const int rc = p.newPassword ? copyPassword(p.newPassword, p.passwordLimit, true) : clp_not_served();
    blankToken();
    return rc;
}

int clp_act_confirm_password(sqlagp_parser*) {
    const Place p = placeOf(Family::MAIN);
    const int rc = p.confirm ? copyPassword(p.confirm, p.passwordLimit, true) : clp_not_served();
    blankToken();
    if (rc != 0) return rc;
    // Compares with what clp_act_new_password stored, so that action must have run first.
    return same(p.newPassword, p.confirm, p.passwordLimit) ? 0 : passwordsDiffer();
}

int clp_act_change_password(sqlagp_parser*) {
    // Refusing commands without a new-password field here keeps prompt from asking for one it
    // could not store.
    if (!placeOf(Family::MAIN).newPassword) return clp_not_served();
    clp_need_password = 1;
    clp_change_password = 1;
    return 0;
}

int clp_act_password_prompt(sqlagp_parser*) { return prompt(Family::MAIN); }

int clp_act_admin_password_prompt(sqlagp_parser*) { return prompt(Family::ADMIN); }
