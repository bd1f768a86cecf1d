// The sort interface's selection: the data-manager sort, or the outside
// library DUVODAV names, its level checked and its entry points resolved in
// the table's order. A library that cannot be used ends the load: there is
// no fallback. A library is code loaded into the engine, so it is taken
// only from an absolute path to a regular file that the instance owner (or
// root) owns and that neither group nor others may write.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kvtnumbers.h"
#include "sqloenv.h"
#include "sqlomod.h"
#include "sqlt.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"

namespace {

constexpr const char* kModule = "sqluSortSelect";
constexpr int kVarDuvodav = 93;
constexpr uint32_t kFunction = 700;  // the selection's diagnostic entries
constexpr int32_t kMsgCollation = 3419;
constexpr int32_t kSqlUnexpected = -1106, kSqlEntry = -1111, kSqlLoad = -1108, kSqlResources = -1112,
                  kSqlMissing = -1109;

// The log call's result is dropped, so a failed diagnostic write never changes the selection.
void info(const char* text, uint32_t probe) {
    (void)sqluLogLoadInfo(SQLU_COMPONENT, kFunction, probe, text, nullptr, 0, SQLT_LEVEL_INFO);
}

// Null, a value shorter than two characters or one made only of spaces counts as unset and leads
// to the data-manager sort. "/" is too short, while " /x" passes here and is refused later because
// it does not begin with a slash.
bool usable(const char* value) {
    if (!value || std::strlen(value) < 2) return false;
    for (const char* p = value; *p; ++p)
        if (*p != ' ') return true;
    return false;
}

void useDataManagerSort(sqlulacb* acb) {
    info("Using DM Sort in Load...", 50);
    // Key generation tests this value: with 0 it sets the row id through the sort handle, with 1
    // it builds key data for each add call. It must therefore agree with the functions stored
    // below.
    acb->sortChoice = 0;
    acb->sortFuncs.checkLvl = sqluDMSortCheckLvl;
    acb->sortFuncs.init = sqluDMSortInit;
    acb->sortFuncs.add = sqluDMSortAdd;
    acb->sortFuncs.complete = sqluDMSortComplete;
    acb->sortFuncs.fetch = sqluDMSortFetch;
    acb->sortFuncs.terminate = sqluDMSortTerminate;
}

// The one token into the sqlca: with its zero byte while it fits, else cut.
void setToken(struct sqlca* ca, int32_t sqlcode, const std::string& token) {
    // Clearing the whole field first keeps the tail of an earlier, longer token from showing
    // behind this one.
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    ca->sqlcode = sqlcode;
    if (token.size() < sizeof ca->sqlerrmc) {
        std::memcpy(ca->sqlerrmc, token.data(), token.size());
        // The length counts the zero byte, so a 10-character token gives 11; an empty token gives
        // 0.
        ca->sqlerrml = int16_t(token.empty() ? 0 : token.size() + 1);
    } else {
        std::memcpy(ca->sqlerrmc, token.data(), sizeof ca->sqlerrmc);
        ca->sqlerrml = int16_t(sizeof ca->sqlerrmc);
    }
    sqluCopyProbe(ca->sqlerrp, "SQLUSORT");
}

// A library stays loaded for the life of the process: one module record
// a path, kept in a process-wide list.
int loadLibrary(const char* path, SQLO_MODULE** out) {
    static std::mutex latch;
    static std::map<std::string, std::unique_ptr<SQLO_MODULE>> loaded;
    // Held across the load itself, so two threads asking for the same path cannot both load it.
    std::lock_guard<std::mutex> hold(latch);
    // Indexing inserts an empty record for a new path, hence the erase when the load fails. The
    // reference is dead after that erase.
    auto& module = loaded[path];
    if (!module) {
        auto fresh = std::make_unique<SQLO_MODULE>();
        std::snprintf(fresh->name, sizeof fresh->name, "%s", path);
        if (const int rc = sqloLoadModule(fresh.get(), nullptr, 0)) {
            loaded.erase(path);
            return rc;
        }
        module = std::move(fresh);
    }
    *out = module.get();
    return 0;
}

}  // namespace

// Accepts both loader codes and SQL codes already chosen by the caller, which map to themselves.
// Null names are treated as empty.
extern "C" int32_t sqluSortLibErrToSqlca(int32_t code, const char* library, const char* entry, struct sqlca* ca) {
    const std::string lib = library ? library : "", name = entry ? entry : "";
    const std::string function = lib + ", function " + name;
    switch (uint32_t(code)) {
        case 0x800F0003u: setToken(ca, kSqlUnexpected, ""); break;
        case uint32_t(SQLO_ENTRY_NOT_FOUND): case uint32_t(kSqlUnexpected):
            // Library and entry go in as two tokens parted by 0xFF, unlike the single "library,
            // function entry" text used for other codes.
            setToken(ca, kSqlUnexpected, lib + '\xFF' + name);
            break;
        case uint32_t(SQLO_ENTRY_NAME_NOT_VALID): case uint32_t(kSqlEntry): setToken(ca, kSqlEntry, function); break;
        case uint32_t(SQLO_MODULE_NO_MEMORY): case uint32_t(SQLO_MODULE_NO_ROOM): case uint32_t(kSqlResources):
            setToken(ca, kSqlResources, lib);
            break;
        case uint32_t(SQLO_NOT_FOUND): case uint32_t(SQLO_PATH_NOT_FOUND): case uint32_t(kSqlMissing):
            setToken(ca, kSqlMissing, lib);
            break;
        // Whatever is not listed ends here as -1108, even 0, so the function always returns a
        // negative code.
        default: setToken(ca, kSqlLoad, function); break;
    }
    return ca->sqlcode;
}

extern "C" int32_t sqluSortLibCheckFile(const char* path) {
    struct stat st {};
    // The order matters: the path is dereferenced only after the null test, and the mode is read
    // only once stat has filled it. stat follows symbolic links, so the checks below concern the
    // link's target.
    if (!path || path[0] != '/' || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kSqlMissing;
    if (st.st_uid != geteuid() && st.st_uid != 0) return kSqlMissing;
    // Mode 0755 passes; 0775 is refused for its group write bit.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return kSqlMissing;
    return 0;
}

extern "C" int sqluSortSelect(int32_t, struct sqlucacb* cacb, struct sqlca* ca) {
    sqlulacb* acb = cacb->pLoadACB;
    // Emptied first, so a refused file or failed load leaves no entry pointers from an earlier
    // selection.
    acb->sortFuncs = SQLU_SORT_FUNCS{};
    acb->sortChoice = 0;
    const char* value = nullptr;
    (void)sqloGetEnvInternal(kVarDuvodav, &value);
    if (!usable(value)) {
        useDataManagerSort(acb);
        return 0;
    }
    // This is settled before the library file is looked at: a collation type outside 0 to 2 gives
    // a message and the data-manager sort, and the load goes on.
    if (acb->collateType < 0 || acb->collateType > 2) {
        (void)sqlulumw(cacb, kMsgCollation, 0, nullptr, nullptr, "SQLUSORT", ca, 1);
        useDataManagerSort(acb);
        return 0;
    }
    // Stays 1 on the failing returns below, so a caller must stop on a nonzero result.
    acb->sortChoice = 1;
    const std::string line = std::string("DUVODAV=") + value;
    info(line.c_str(), 1);
    if (sqluSortLibCheckFile(value) != 0) {
        (void)sqluReportErrToDiag("Sort library refused: not an absolute path to a file only its owner may write",
                                  kSqlMissing, 0, __LINE__, kModule);
        return sqluSortLibErrToSqlca(kSqlMissing, value, "", ca);
    }
    SQLO_MODULE* module = nullptr;
    if (const int rc = loadLibrary(value, &module)) {
        const std::string text = std::string("Failed to load sort lib ") + value;
        (void)sqluReportErrToDiag(text.c_str(), rc, 0, __LINE__, kModule);
        return sqluSortLibErrToSqlca(rc, value, "", ca);
    }
    // Borrowed from the process-wide list, which keeps ownership; the control block must not free
    // it.
    acb->sortModule = module;
    // The position is the contract: slot 0 is the level check, and slots 1 to 5 are init, add,
    // complete, fetch and terminate, as assigned after the loop.
    static const char* const names[] = SQLU_SORT_ENTRY_NAMES;
    void* entries[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (const int rc = sqloResolveAddress(0, module, names[i], &entries[i])) {
            (void)sqluReportErrToDiag(names[i], rc, i + 1, __LINE__, kModule);
            // A missing entry is the library's fault, not the loader's.
            return sqluSortLibErrToSqlca(rc == int(SQLO_ENTRY_NOT_FOUND) ? kSqlLoad : rc, value, names[i], ca);
        }
        // The level is asked before the other names are resolved, so a library of another level is
        // reported as such and not for an entry it lacks.
        if (i == 0) {
            acb->sortFuncs.checkLvl = reinterpret_cast<SQLU_SORT_CHECK_LVL_FN>(entries[0]);
            // Zero accepts the level. Another answer is translated like a loader code: 5 becomes
            // -1108.
            if (const int answer = acb->sortFuncs.checkLvl(SQLU_SORT_LEVEL)) {
                char text[600];
                std::snprintf(text, sizeof text, "Incorrect version of %s%c", value, '\xFF');
                // Translated before the diagnostic entry is written, because that entry carries
                // the resulting code.
                const int32_t sqlcode = sqluSortLibErrToSqlca(answer, value, names[0], ca);
                (void)sqluReportErrToDiag(text, answer, sqlcode, __LINE__, kModule);
                return sqlcode;
            }
        }
    }
    // Stored only once all six names are resolved, so a failure midway leaves at most the level
    // check set.
    acb->sortFuncs.init = reinterpret_cast<SQLU_SORT_INIT_FN>(entries[1]);
    acb->sortFuncs.add = reinterpret_cast<SQLU_SORT_ADD_FN>(entries[2]);
    acb->sortFuncs.complete = reinterpret_cast<SQLU_SORT_COMPLETE_FN>(entries[3]);
    acb->sortFuncs.fetch = reinterpret_cast<SQLU_SORT_FETCH_FN>(entries[4]);
    acb->sortFuncs.terminate = reinterpret_cast<SQLU_SORT_TERMINATE_FN>(entries[5]);
    return 0;
}

extern "C" int32_t sqluSortEncodeType(uint32_t codepage) {
    const int32_t cls = sqluGetCodepageClass(codepage, 1);
    // Only classes 0 to 4 are handed on; 5 or -1 is logged with its value and becomes the internal
    // error code.
    if (cls >= 0 && cls <= 4) return cls;
    (void)sqluReportErrToDiag("Unexpected encode type", SQLU_SQLCODE_INTERNAL, cls, __LINE__, kModule);
    return SQLU_SQLCODE_INTERNAL;
}
