// The prompt, the start-up banner and the start state that the prompt's
// tokens read.
#include <cstring>
#include <string>

#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace {

// clp_init_state sets both and clp_prompt reads them; before that call the prompt is the message's
// own text.
std::string g_promptText;
bool g_promptCustom = false;

// One pass over the custom prompt: each token is replaced where it stands,
// so that a value holding a token's text is never expanded again.
std::string expandPrompt(const std::string& pattern) {
    // The longer token stands before the shorter one it begins with: with %i tried first, "%ia"
    // would give the instance followed by a stray "a". A new token has to keep this order.
    const struct {
        const char* token;
        kvtRecordField field;
    } tokens[] = {{"%ia", CLPF_cmdcb_instance_authid}, {"%i", CLPF_cmdcb_instance},
                  {"%da", CLPF_cmdcb_db_authid}, {"%d", CLPF_cmdcb_db_alias}};
    std::string text;
    for (size_t i = 0; i < pattern.size();) {
        bool replaced = false;
        for (const auto& t : tokens) {
            if (pattern.compare(i, std::strlen(t.token), t.token) == 0) {
                text += clp_cmdcb_text(t.field);
                i += std::strlen(t.token);
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (pattern.compare(i, 2, "%n") == 0) {
            text += '\n';
            i += 2;
            continue;
        }
        // Any other character is copied as it stands, so an unknown token such as %x appears in
        // the prompt unchanged.
        text += pattern[i++];
    }
    return text;
}

// A message's first line with a blank after it.
std::string firstLine(int32_t number) {
    const sqlca ca = clp_message_sqlca(number);
    // This overwrites the shared message text, so a caller that still needs an earlier message
    // there must copy it first.
    clp_format(clp_message_text(), static_cast<int>(kClpMessageMax), 79, kClpCatalogue, ca);
    std::string text = clp_message_text();
    text.resize(text.find_first_of("\r\n") == std::string::npos ? text.size() : text.find_first_of("\r\n"));
    return text + " ";
}

std::string upper(const char* value) {
    std::string text = value;
    sqlnlstoup(text.size(), 0, text.data());
    return text;
}

// The product line of the banner: the signature's version with the text of
// message 4013 before it.
std::string productLine() {
    char signature[SQLO_SIGNATURE_SIZE] = {};
    sqlosignature(signature);
    char pattern[64];
    clp_format_prdid(signature, "Q%s", pattern);
    std::string line = pattern;
    std::string product = firstLine(CLP_MSG_PRODUCT_LINE);
    // Drops the blank that firstLine always appends, which also means there is a character to
    // remove even when the message is empty.
    product.pop_back();
    const size_t at = line.find("%s");
    // The message text takes the place of the first %s that clp_format_prdid left in its result;
    // with none there, the line is used as it is.
    if (at != std::string::npos) line.replace(at, 2, product);
    return line;
}

}  // namespace

// Prints only with option p on and option f off. A custom prompt ignores message_number, so each
// caller's message shows only when no custom prompt is set.
void clp_prompt(int32_t message_number) {
    if (!clp_options.opt_p || clp_options.opt_f) return;
    clp_screen((g_promptCustom ? expandPrompt(g_promptText) : firstLine(message_number)).c_str());
}

void clp_banner(int where) {
    for (int32_t number = CLP_MSG_BANNER_FIRST; number <= CLP_MSG_BANNER_LAST; ++number) {
        const sqlca ca = number == CLP_MSG_BANNER_PRODUCT ? clp_message_sqlca(number, {productLine()})
                                                          : clp_message_sqlca(number);
        // The messages listed here close a line of the banner; the text of the others is followed
        // directly by the next message.
        const bool lineEnd = number == 4001 || number == 4004 || number == 4009 || number == 4011 || number == 4012;
        clp_print(where, lineEnd ? "\n" : nullptr, kClpCatalogue, &ca, 1);
    }
}

void clp_init_state() {
    const char* prompt = nullptr;
    sqloGetEnvInternal(SQLO_ENV_CLP_PROMPT, &prompt);
    // The pointer decides, not the text: a prompt that is found but empty still replaces the
    // message.
    g_promptCustom = prompt != nullptr;
    g_promptText = prompt ? prompt : "";
    const char* instance = nullptr;
    sqloGetEnvInternal(SQLO_ENV_KVTINSTANCE, &instance);
    // The default instance is asked for only when the first variable is absent or empty.
    if (!instance || !*instance) sqloGetEnvInternal(SQLO_ENV_DEFAULT_INSTANCE, &instance);
    const bool named = instance && *instance;
    clp_put_cmdcb_text(CLPF_cmdcb_instance, named ? upper(instance) : "");
    const char* alias = nullptr;
    // Without an instance the default database is not looked up, and the alias is blanked below.
    if (named) sqloGetEnvInternal(SQLO_ENV_DEFAULT_DATABASE, &alias);
    clp_put_cmdcb_text(CLPF_cmdcb_db_alias, alias ? upper(alias) : "");
    clp_put_cmdcb_text(CLPF_cmdcb_instance_authid, "");
    clp_put_cmdcb_text(CLPF_cmdcb_db_authid, "");
}
