// The server's kind: its product family by its type text, and its version.
#include <cstdlib>
#include <iterator>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlotext.h"

using namespace drda;

namespace {

// One row pairs a server type text with its family. Several texts share a family, so kindOf needs
// a case per family, not per text.
struct FamilyRow {
    const char* type;
    DrdaFamily family;
};

// Compared whole, in this order; the first match wins.
constexpr FamilyRow kFamilies[] = {
    {"KVT/ZJ", kFamilyWorkstation},   {"KVT/XJW", kFamilyWorkstation}, {"KVT/NT", kFamilyWorkstation},
    {"KVT/SUN", kFamilyWorkstation},  {"KVT/HP", kFamilyWorkstation},  {"KVT/HPUX", kFamilyWorkstation},
    {"KVT/UXJ", kFamilyWorkstation},  {"KVT/TRUX", kFamilyWorkstation}, {"KVT/YX", kFamilyWorkstation},
    {"KVT/YVU", kFamilyWorkstation},  {"KVT/SCO", kFamilyWorkstation}, {"KVT/LINUX", kFamilyWorkstation},
    {"KVT/JXK", kFamilyWorkstation},  {"KVT/2", kFamilyWorkstation},   {"KVT/KWB", kFamilyMainframe},
    {"KVT/VYR", kFamilyMainframe},    {"KVT/WGX", kFamilyMainframe},   {"KVT/YJ", kFamilyMerwo},
    {"KVT/WXB", kFamilyMerwo},        {"Merrow", kFamilyMerwo},        {"KVT/JWV", kFamilyMidrange},
};

int kindOf(int family, long major, long minor) {
    switch (family) {
    case kFamilyWorkstation: return major >= 7 ? 1 : 0;
    case kFamilyMainframe: return major == 5 ? 2 : major == 6 ? 3 : major >= 7 ? 4 : 0;
    case kFamilyMerwo: return major >= 6 ? 5 : 0;
    case kFamilyMidrange: return major >= 5 || (major == 4 && minor >= 4) ? 6 : 0;
    default: return 0;
    }
}

}  // namespace

// On failure *family stays untouched, so the result must be tested before the family is used.
int sqlqg_drda_server::get_server_family(const char* type, int* family) {
    Trace trace(kFnServerFamily);
    if (!type) return trace.result(-1);
    for (const FamilyRow& row : kFamilies) {
        if (sqlomcpi(type, row.type, 0) == 0) {
            *family = row.family;
            return trace.result(0);
        }
    }
    return trace.result(-1);
}

int sqlqg_drda_server::get_server_kind(const char* version, const char* type) {
    Trace trace(kFnServerKind);
    // Zero-filled, so a part left unwritten reads as an empty text, which strtol turns into 0.
    char major[8] = {}, minor[8] = {}, fix[8] = {};
    // A version that can't be taken apart and an unknown type both end as kind 0, the same answer
    // as a version below the thresholds; callers can't tell these apart.
    if (deconstruct_version(version, major, minor, fix) != 0) return 0;
    int family = -1;
    if (get_server_family(type, &family) != 0) return 0;
    const int kind = kindOf(family, std::strtol(major, nullptr, 10), std::strtol(minor, nullptr, 10));
    trace.data(1, &kind, sizeof kind);
    return kind;
}
