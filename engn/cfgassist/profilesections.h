// The lookups in the session's profile that its readers share: a section
// by its full name, a key of a section, and the full names that the
// readers join from parts, each within the 256 bytes of a section name.
#pragma once

#include <cstring>
#include <string>

#include "cfgatrace.h"
#include "cfgprofile.h"
#include "cfgrecords.h"
#include "cfgsession.h"

namespace cfga {

// The width of a section name and of the part buffers.
inline constexpr size_t kSectionWidth = 256;

// "kind>part2" or, with part3, "kind>part2:part3", cut on a character
// boundary within a section name's width.
inline std::string sectionName(const char* kind, const char* part2, const char* part3 = nullptr) {
    std::string joined = std::string(kind) + ">" + part2;
    if (part3) joined += std::string(":") + part3;
    char name[kSectionWidth] = {};
    cfgSetText(name, sizeof name, joined.c_str());
    return name;
}

// The first section of the session's profile of that name (without regard
// to case), or null.
inline cfgGroup* sectionOf(cfgSession& session, const char* name) {
    return session.profile && name && *name ? session.profile->ini.findGroup(name) : nullptr;
}
inline cfgGroup* sectionOf(cfgSession& session, const std::string& name) { return sectionOf(session, name.c_str()); }

// The value of a key, or null when the section or the key is missing.
inline const char* valueOf(const cfgGroup* section, const char* key) {
    return section && section->params ? section->value(key) : nullptr;
}

// Sets a text field (`Width` bytes with its NUL) from the value of `key`
// when the section has the key, cut on a character boundary; a value that
// does not fit is written to the diagnostic log with its section and key
// ("Profile value cut:"), so that a cut never passes unseen.
template <size_t Width>
void take(const cfgGroup& section, const char* key, char (&field)[Width], TraceFunction function) {
    constexpr uint32_t kCutProbe = 10;
    const char* value = valueOf(&section, key);
    if (!value) return;
    cfgSetText(field, Width, value);
    const size_t written = std::strlen(value);
    if (written < Width) return;
    const std::string text = std::string("[") + section.name + "] " + key + ": " + std::to_string(written) +
                             " bytes cut to " + std::to_string(std::strlen(field));
    sqlt_logerr_string(kLogComponent, function, kCutProbe, "Profile value cut:\n", text.c_str(), SQLT_LEVEL_WARNING);
}

// Whether the session's profile has a section flag set.
inline bool flagSet(const cfgSession& session, int flag) { return session.profile && session.profile->flags[flag]; }

}  // namespace cfga
