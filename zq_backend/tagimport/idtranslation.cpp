#include "idtranslation.h"

#include <optional>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "Euit_Tag.h"
#include "Process.h"
#include "importrun.h"
#include "indexlookup.h"
#include "rulefailures.h"
#include "tagescapes.h"

namespace {

// What stands for the id of an object that is not in this control database.
constexpr char16_t kPlaceholder[] = u"8888888888:8";

ZQSTRING textForm(ZQSTRING value) { return unquote_parens(value); }

// The id of the step of the name (in tag form), if it is here.
std::optional<ZQSTRING> stepId(const ZQSTRING& name) {
    BusinessView step;
    if (step.retrieve(textForm(name)) != 0) return std::nullopt;
    return step.getDIRId().toString();
}

// The id of the table, if it is here, under any spelling of its name.
std::optional<ZQSTRING> tableId(const ZQSTRING& source, const ZQSTRING& owner, const ZQSTRING& table) {
    DataResource found;
    if (retrieveTable(found, textForm(source), owner, textForm(table)) != 0) return std::nullopt;
    return found.getDIRId().toString();
}

// One pass over the entries of one process's positions.
class PositionsWalk {
public:
    PositionsWalk(const Euit_ParmList& parms, const ZQSTRING& processName) : parms_(parms), process_(processName) {}

    // The translated text.
    ZQSTRING run() {
        while (at_ < parms_.entries()) {
            if (!named(at_, u"OHDR")) break;  // not an entry: the translation ends here
            const ZQSTRING& marker = parms_[at_].value();
            if (marker == u"S:") {
                if (!stepEntry()) break;
            } else if (marker == u"D:") {
                tableEntry();
            } else {
                import_log(" Unknown header in Process modeler string for Process: " + process_);
                break;
            }
        }
        return result_;
    }

private:
    bool named(std::size_t i, const char16_t* name) const { return parms_[i].name() == name; }

    // The entry's parameters from at_: count of them when they are all
    // there and none of them begins the next entry.
    bool complete(std::size_t count) const {
        for (std::size_t i = at_ + 1; i < at_ + count; ++i)
            if (i >= parms_.entries() || named(i, u"OHDR")) return false;
        return true;
    }

    // The entry as the file wrote it, for the log: its parameters up to the next entry.
    ZQSTRING entryText(std::size_t count) const {
        ZQSTRING text;
        for (std::size_t i = at_; i < at_ + count && i < parms_.entries(); ++i) {
            if (i > at_ && named(i, u"OHDR")) break;
            text += parms_[i].toString();
        }
        return text;
    }

    void placeholder(const ZQSTRING& marker, const char* why, const ZQSTRING& entry) {
        result_ += marker + kPlaceholder + u" ";
        import_log(" Process Modeler position entry " + ZQSTRING(why) + " for Process: " + process_ + ": " + entry);
    }

    // Past a malformed entry: at the next one, or at the end.
    void skipEntry() {
        ++at_;
        while (at_ < parms_.entries() && !named(at_, u"OHDR")) ++at_;
    }

    // "OHDR(S:) NAME(step) VALU(rest)"; false when NAME is missing.
    bool stepEntry() {
        constexpr std::size_t kParms = 3;
        if (at_ + 1 < parms_.entries() && !named(at_ + 1, u"NAME")) return false;
        const ZQSTRING entry = entryText(kParms);
        if (!complete(kParms)) {
            placeholder(u"S:", "malformed", entry);
            skipEntry();
            return true;
        }
        const std::optional<ZQSTRING> id = stepId(parms_[at_ + 1].value());
        if (id)
            result_ += u"S:" + *id + parms_[at_ + 2].value() + u" ";
        else
            placeholder(u"S:", "not found", entry);
        at_ += kParms;
        return true;
    }

    // "OHDR(D:) DBNAME(source) OWNER(owner) TABLES(table) VALU(rest)", the
    // parameters after OHDR taken by position.
    void tableEntry() {
        constexpr std::size_t kParms = 5;
        const ZQSTRING entry = entryText(kParms);
        if (!complete(kParms)) {
            placeholder(u"D:", "malformed", entry);
            skipEntry();
            return;
        }
        const std::optional<ZQSTRING> id =
            tableId(parms_[at_ + 1].value(), parms_[at_ + 2].value(), parms_[at_ + 3].value());
        if (id)
            result_ += u"D:" + *id + parms_[at_ + 4].value() + u" ";
        else
            placeholder(u"D:", "not found", entry);
        at_ += kParms;
    }

    const Euit_ParmList& parms_;
    const ZQSTRING& process_;
    std::size_t at_ = 0;
    ZQSTRING result_;
};

void positionsError(const ZQSTRING& processName) {
    import_log(" Process Modeler position string error for Process: " + processName);
}

}  // namespace

ZQRC translate_procRZTIDs(Process& this_process) {
    const ZQSTRING name = this_process.getName();
    ZQRC rc;
    const ZQSTRING text = this_process.getGUIPositions(rc);
    if (rc != 0 || text.empty()) {
        positionsError(name);
        return ZQRC();
    }
    Euit_Tag entries(u":INSTANCE. " + text);
    try {
        entries.build_parm_list();
    } catch (const ZQRC&) {
        // Text that does not parse as parameters holds no entry to translate.
        positionsError(name);
        return ZQRC();
    }
    this_process.setGUIPositions(PositionsWalk(entries.parms(), name).run());
    (void)this_process.update();
    return ZQRC();
}

bool inNameForm(const ZQSTRING& positions) {
    const std::size_t first = positions.find_first_not_of(u' ');
    return first != ZQSTRING::npos && positions.compare(first, 4, u"OHDR") == 0;
}

// The names of the processes whose positions are still in the file's
// name form: imported by a run that ended before its translation (a cut
// file, a killed or failed run), since no stored form of the modeler's
// begins so.
std::vector<ZQSTRING> untranslatedProcesses() {
    std::vector<ZQSTRING> names;
    Process listed;
    ZQRC rc = listed.listFirst();
    for (; rc == 0; rc = listed.listNext()) {
        ZQRC read;
        if (inNameForm(listed.getGUIPositions(read)) && read == 0) names.push_back(listed.getName());
    }
    throwUnlessEnd(rc);
    return names;
}

ZQRC translate_rztids() {
    const Euit_List& index = Euit_List::instance();
    Process process;
    Euit_ParmList keys;
    long pos = 0;
    for (index.nextTranslatable(pos, keys); pos != -1; index.nextTranslatable(pos, keys)) {
        ZQSTRING name = keys.getValue("NAME");
        throwIfFailed(process.retrieve(decode_name(name)));
        (void)translate_procRZTIDs(process);
    }
    // What an earlier run left in name form, this one completes.
    for (const ZQSTRING& name : untranslatedProcesses()) {
        throwIfFailed(process.retrieve(name));
        (void)translate_procRZTIDs(process);
    }
    return ZQRC();
}
