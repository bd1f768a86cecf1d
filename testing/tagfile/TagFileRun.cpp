/*
 * Reads a tag file to its end or first failure and records the course as text that a test can
 * compare. readTagFile() drives the reader, whose checkpoint callback writes to the same event
 * list as the loop, so commits and tag sets stand in the order they happened. The describe
 * functions build the text from the parameter level upwards.
 */
#include "TagFileRun.h"

#include <sstream>

#include "Euit_Tagfile.h"

namespace zqtest {

namespace {

// Calls itself for nested parameters: NEST with the parts A=1 and B=2 becomes "NEST{A(1) B(2)}".
std::string describeParm(const Euit_Parm& parm) {
    std::string text = parm.name().toAscii();
    if (parm.get_parm_type() != Nested) return text + "(" + parm.value().toAscii() + ")";
    text += "{";
    for (std::size_t i = 0; i < parm.subparm_count(); ++i)
        text += (i ? " " : "") + describeParm(parm.get_ith_subparm(i));
    return text + "}";
}

// Indexed by tag.kind(), so the order must match the values of the kinds, 0 to 8; a new kind needs
// its name here.
constexpr const char* kKindNames[] = {"DISKCNTL", "COMMENT",  "ACTION", "OBJECT", "RELTYPE",
                                      "INSTANCE", "PROPERTY", "COMMIT", "UNNAMED"};

std::string typeOf(const Euit_Tagset& set) {
    try {
        return std::to_string(set.get_tagset_type());
    } catch (const ZQRC& rc) {
        // The type can be refused by an exception; its code then takes the type's place, and the
        // reading goes on.
        return std::to_string(rc.GetCode());
    }
}

}  // namespace

std::string describeParms(const Euit_ParmList& parms) {
    std::string text;
    for (const Euit_Parm& parm : parms) text += (text.empty() ? "" : " ") + describeParm(parm);
    return text;
}

std::string describeTagset(const Euit_Tagset& set) {
    std::string text;
    for (const Euit_Tag& tag : set) {
        if (!text.empty()) text += " | ";
        text += kKindNames[tag.kind()];
        if (tag.parm_count() > 0) text += " " + describeParms(tag.parms());
    }
    return text;
}

TagFileRun readTagFile(const std::string& path, const std::string& logDir, Chkpid restart) {
    TagFileRun run;
    std::ostringstream progress;
    Euit_Tagfile reader(
        [&run](Chkpid n) {
            run.events.push_back("commit " + std::to_string(n));
            // Reports success, so that the reader carries on after each checkpoint.
            return ZQRC();
        },
        progress);
    try {
        if ((run.end = reader.init(path.c_str(), logDir.c_str())) != 0) return run;
        reader.readFirst(restart);
        Euit_Tagset set;
        // The end of the file also arrives as a nonzero code, so it stops the loop just as a
        // failure does and stays in run.end.
        while ((run.end = reader.get_next_tagset(set)) == 0) {
            run.events.push_back("set " + typeOf(set) + " " + describeTagset(set));
            ++run.sets;
            // Comes last because the move empties the set, which the line above still describes.
            run.tagsets.push_back(std::move(set));
        }
    } catch (const ZQRC& rc) {
        // Events recorded before the exception stay in the result.
        run.end = rc;
    }
    return run;
}

}  // namespace zqtest
