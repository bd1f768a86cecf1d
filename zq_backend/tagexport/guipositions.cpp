/*
 * Rewrites stored modeler positions, which refer to steps and tables by id, into entries that give
 * their names. Rewrite goes through the blank-separated entries once, looks up each id in the
 * control database and collects text and warnings side by side for the result. An id that is no
 * longer found affects only its own entry, whereas an entry of unknown kind discards the whole
 * text. Other read failures are thrown.
 */
#include "guipositions.h"

#include <optional>
#include <string_view>

#include "BusinessView.h"
#include "DIRId.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "tagcodes.h"
#include "tagvalues.h"

namespace {

constexpr char16_t kIgnored[] = u"Error : Ignoring modeler position for this Process";
// The length of a marker, "S:" or "D:"; the id starts right after it.
constexpr std::size_t kMarker = 2;

ZQSTRING quoted(const ZQSTRING& name) { return tag_encode(name, ValueForm::Text); }

// The step of the id; none when no step has it.
std::optional<ZQSTRING> stepName(const ZQSTRING& id) {
    BusinessView step;
    DIRId key(id);
    const ZQRC rc = step.retrieveId(key);
    if (DIRBase::isNotFound(rc)) return std::nullopt;
    throwIfFailed(rc);
    return step.getName();
}

// The table of the id as its entry names it; none when no table has it or
// its source is not in the control database.
std::optional<ZQSTRING> tableNames(const ZQSTRING& id) {
    DataResource table;
    DIRId key(id);
    ZQRC rc = table.retrieveId(key);
    if (DIRBase::isNotFound(rc)) return std::nullopt;
    throwIfFailed(rc);
    const InformationResource* source = table.getInformationResource(rc);
    // A null source with a zero code counts as missing too. Any other failure is thrown by the
    // next line, so source can be followed after it.
    if (source == nullptr && (rc == 0 || DIRBase::isNotFound(rc))) return std::nullopt;
    throwIfFailed(rc);
    return "DBNAME(" + quoted(source->getName()) + ") OWNER(" + quoted(table.getSchemaName()) + ") TABLES(" +
           quoted(table.getTableName()) + ")";
}

class Rewrite {
public:
    // Keeps only a view, so the stored string must outlive the object.
    explicit Rewrite(std::u16string_view stored) : stored_(stored) {}

    // Moves the text and the warnings out of the object, so it can run only once for each
    // instance.
    RewrittenPositions run() {
        for (std::size_t at = 0; at < stored_.size();) {
            // substr clips at the end of the text, so a lone "S" is compared as it stands and
            // counts as an unknown kind.
            const std::u16string_view marker = stored_.substr(at, kMarker);
            if (marker != u"S:" && marker != u"D:") {
                warn("the entry \"" + ZQSTRING(std::u16string(entryAt(at))) + "\" is of no kind the modeler has",
                     "written as ignored");
                // The text gathered in out_ is dropped, but the warnings so far are kept.
                return {ZQSTRING(kIgnored), std::move(warnings_)};
            }
            const std::size_t blank = stored_.find(u' ', at);
            entry(marker, entryAt(at));
            if (blank == std::u16string_view::npos) break;
            out_ += u' ';
            // After a trailing blank this equals the size and the loop ends, leaving that blank in
            // the output.
            at = blank + 1;
        }
        return {std::move(out_), std::move(warnings_)};
    }

private:
    // The entry from at up to the next blank or the end.
    std::u16string_view entryAt(std::size_t at) const {
        const std::size_t blank = stored_.find(u' ', at);
        return stored_.substr(at, blank == std::u16string_view::npos ? std::u16string_view::npos : blank - at);
    }

    void entry(std::u16string_view marker, std::u16string_view whole) {
        const bool isStep = marker == u"S:";
        const ZQSTRING text{std::u16string(whole)};
        const std::u16string_view rest = whole.substr(kMarker);
        if (rest.size() < DIRId::kLength) {
            warn("the entry \"" + text + "\" is cut short", "written without its value");
            return malformed(isStep);
        }
        const ZQSTRING id{std::u16string(rest.substr(0, DIRId::kLength))};
        // Whatever follows the id is passed on unread: "xy" becomes VALU(xy), and nothing at all
        // becomes VALU().
        const ZQSTRING value{std::u16string(rest.substr(DIRId::kLength))};
        if (isStep) {
            const std::optional<ZQSTRING> name = stepName(id);
            // A missing step still keeps its value, unlike a missing table below, which goes
            // through malformed and loses it.
            if (!name) warn("the entry \"" + text + "\" names no step", "written with NAME()");
            out_ += "OHDR(S:) NAME(" + (name ? quoted(*name) : ZQSTRING()) + ") VALU(" + value + ")";
            return;
        }
        const std::optional<ZQSTRING> names = tableNames(id);
        if (!names) {
            warn("the entry \"" + text + "\" names no table whose source can be read", "written without its value");
            return malformed(false);
        }
        out_ += "OHDR(D:) " + *names + " VALU(" + value + ")";
    }

    // An entry without its value: the import's placeholder takes its place.
    void malformed(bool isStep) { out_ += isStep ? u"OHDR(S:) NAME()" : u"OHDR(D:) DBNAME() OWNER() TABLES()"; }

    void warn(const ZQSTRING& what, const char* outcome) {
        warnings_.push_back("the modeler position " + what + ": " + outcome);
    }

    std::u16string_view stored_;
    ZQSTRING out_;
    std::vector<ZQSTRING> warnings_;
};

}  // namespace

RewrittenPositions rewrite_positions(const ZQSTRING& stored) { return Rewrite(stored).run(); }
