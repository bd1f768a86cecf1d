// The outcome check of every static statement of the promotion, the
// rebind of its nine packages when one is missing or was bound from
// another build, and the trimmed copy of fixed-width catalog texts.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "promotesteps.h"
#include "promotetrace.h"
#include "sqla.h"
#include "sqloinst.h"
#include "sqlomem.h"

namespace satpromote {

namespace {

constexpr int32_t kPackageMissing = -805;
constexpr int32_t kPackageStale = -818;
constexpr size_t kInstallPathSize = 512;

bool stateIs(const sqlca& ca, const char* state) { return memcmp(ca.sqlstate, state, 5) == 0; }

}  // namespace

int checkSqlOutcome(const char* expected, const sqlca& ca) {
    PromoteTrace trace(kFnCheckSqlOutcome);
    trace.data2(1, std::string_view(expected, 5), std::string_view(ca.sqlstate, 5));
    trace.data(2, ca.sqlcode);
    const bool succeeded =
        (stateIs(ca, expected) || ca.sqlcode == 0) && !(stateIs(ca, "00000") && ca.sqlcode < 0);
    if (succeeded) return trace.result(kOk);
    if (ca.sqlcode != kPackageMissing && ca.sqlcode != kPackageStale) return trace.result(kSqlError);
    // The packages are bound again; the caller's sqlca keeps the statement's
    // outcome, and the bind's step code goes to the trace only.
    sqlca bind{};
    CodeBuffer<16> code;
    const int rc = bindPromotePackages(bind, code);
    trace.data(3, code.view());
    if (rc != kOk) return trace.result(rc);
    return trace.result(bind.sqlcode < 0 ? kSqlError : kOk);
}

int bindPromotePackages(sqlca& out, CodeBuffer<16>& code) {
    PromoteTrace trace(kFnBindPackages);
    sqlca ca = cleanSqlca();
    int result = kOk;
    char path[kInstallPathSize] = {};
    if (const int rc = sqloInstallPath(SQLO_THIS_INSTANCE, path); rc != 0) {
        code.set("BND0", rc);
        result = kSqlError;
    } else {
        const std::string list = std::string(path) + "\\bnd\\@promote.lst";
        void* block = nullptr;
        constexpr size_t kOptionsSize = sizeof(sqla_bind_options) + sizeof(sqla_bind_option);
        if (sqlogmblk(nullptr, kOptionsSize, 0, &block) != 0) {
            code.set("BNDMAL");
            result = kNoMemory;
        } else {
            // Uncommitted read, blocking for all cursors.
            auto* options = static_cast<sqla_bind_options*>(block);
            options->allocated = 2;
            options->used = 2;
            options->option[0] = {SQLA_BIND_ISOLATION, 2};
            options->option[1] = {SQLA_BIND_BLOCKING, 1};
            const int rc = sqlabndx(list.c_str(), nullptr, options, &ca);
            sqlofmblkEx(block);
            if (rc != 0) {
                code.set("BND1", rc);
                result = kSqlError;
            }
        }
    }
    trace.data(1, code.view());
    out = ca;
    return trace.result(result);
}

void copyTrimmed(char* destination, const char* source, int16_t keepTrailing) {
    PromoteTrace trace(kFnCopyTrimmed);
    auto white = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const char* begin = source;
    while (*begin && white(*begin)) ++begin;
    const char* end = begin + strlen(begin);
    if (!keepTrailing)
        while (end > begin && white(end[-1])) --end;
    memmove(destination, begin, static_cast<size_t>(end - begin));
    destination[end - begin] = '\0';
}

}  // namespace satpromote
