/*
 * Turns the input into a list of parameters, writes them to a tag file in the caller's folder,
 * reads that file back, and compares. A parameter keeps both its source value and its written
 * form, so the expected result is worked out from the source. The parameters that the writer
 * accepts are used twice, as lines of an instance and as two key lists of a relation, the second
 * one reversed. The file must be closed before it is read, and the folder is emptied at the end,
 * whether the comparison held or not.
 */
#include "tagwritercheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "TagFileRun.h"
#include "Tag_File.h"
#include "ZQRC.h"
#include "tagcodes.h"
#include "tagframes.h"
#include "tagsidefiles.h"
#include "tagvalues.h"

namespace {

constexpr int kStepType = 1, kTableType = 5;
// parmOf picks a name with % 8, so that number must change with the length of this list.
constexpr const char* kNames[] = {"NAME", "DBNAME", "OWNER", "TABLES", "COLUMNS", "RZTDESC", "RZTSQL", "SCHTIME"};

struct Parm {
    ZQSTRING name;
    ValueForm form = ValueForm::Raw;
    ZQSTRING text;          // a text form's value, as an exporter has it
    long long number = 0;   // a number's or a flag's
    ZQSTRING written;       // the value in its form
};

// Reads the input front to back without passing its end: next gives 0 once the bytes are used up,
// and take gives what is left. A cut-off parameter is thus still usable, with zeros or a shorter
// text.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    std::uint8_t next() { return atEnd() ? 0 : data_[at_++]; }
    std::string_view take(std::size_t n) {
        n = std::min(n, size_ - at_);
        const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return taken;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The first byte holds both choices: 37 gives form 2 (37 % 5) and name 7 (37 / 5), SCHTIME. Names
// can repeat, so the read-back compares by position.
Parm parmOf(Bytes& in) {
    const std::uint8_t head = in.next();
    Parm parm;
    parm.name = kNames[head / 5 % 8];
    parm.form = static_cast<ValueForm>(head % 5);
    if (parm.form == ValueForm::Number) {
        std::uint64_t n = 0;
        // Low byte first: 1, 2 and six zeros give 513.
        for (int i = 0; i < 8; ++i) n |= std::uint64_t{in.next()} << (8 * i);
        parm.number = static_cast<long long>(n);
        parm.written = tag_decimal(parm.number);
    } else if (parm.form == ValueForm::Flag) {
        parm.number = in.next() % 2;
        parm.written = tag_flag(parm.number != 0);
    } else {
        const std::size_t length = in.next() | in.next() << 8;
        parm.text = RWWString(in.take(length), RWWString::multiByte);
        parm.written = tag_encode(parm.text, parm.form);
    }
    return parm;
}

// What the reader and the decoder give back for a parameter written whole.
TagValue expectedOf(const Parm& parm) {
    if (parm.form == ValueForm::Number || parm.form == ValueForm::Flag) return static_cast<long>(parm.number);
    // Blanks go before the escapes are decoded, in the order of the real path: the parser drops
    // them, then decode_value gets the rest. For a text of blanks alone, min keeps substr in range
    // and the result is empty.
    ZQSTRING text = parm.text.substr(std::min(parm.text.find_first_not_of(u' '), parm.text.size()));
    return parm.form == ValueForm::LongText ? decode_escapes(text) : text;
}

// Only what the grammar cannot carry is refused.
bool refusable(const Parm& parm) {
    if (parm.form == ValueForm::Text) return parm.text.find(u'\n') != ZQSTRING::npos;
    // For the forms not named here this is false, so writeInstance raises a refusal of one again.
    return parm.form == ValueForm::Raw && parm.text.find_first_of(u"()\n") != ZQSTRING::npos;
}

std::string checkInstance(const Euit_Tagset& set, const std::vector<Parm>& written) {
    const Euit_Tag* instance = set.find_tag(Euit_Tag::INSTANCE);
    if (!instance || instance->parm_count() != written.size()) return "the instance has other parameters";
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Euit_Parm& read = instance->get_ith_parm(i);
        if (read.name() != written[i].name || read.get_parm_type() != Plain) return "a parameter reads back renamed";
        if (decode_value(read.value(), written[i].form) != expectedOf(written[i]))
            return "parameter " + std::to_string(i) + " reads back as another value";
    }
    return {};
}

std::string checkKeys(const Euit_Tag& instance, std::size_t at, const Euit_ParmList& keys) {
    const Euit_Parm& read = instance.get_ith_parm(at);
    // An empty list has no subparameters to compare; it must come back as a plain parameter with
    // an empty value.
    if (keys.empty()) return read.get_parm_type() == Plain && read.value().empty() ? "" : "an empty key list reads back";
    if (read.subparm_count() != keys.entries()) return "a key list reads back with other keys";
    for (std::size_t i = 0; i < keys.entries(); ++i) {
        const ZQSTRING& value = keys[i].value();
        const ZQSTRING kept = value.substr(std::min(value.find_first_not_of(u' '), value.size()));
        if (read.get_ith_subparm(i).name() != keys[i].name() || read.get_ith_subparm(i).value() != kept)
            return "key " + std::to_string(i) + " reads back as another value";
    }
    return {};
}

std::string checkRelation(const Euit_Tagset& set, const Euit_ParmList& keys, const Euit_ParmList& reversed) {
    const Euit_Tag* instance = set.find_tag(Euit_Tag::INSTANCE);
    if (!instance || instance->parm_count() != 2) return "the relation has other parameters";
    if (std::string failure = checkKeys(*instance, 0, keys); !failure.empty()) return "SOURCEKEY: " + failure;
    return checkKeys(*instance, 1, reversed);
}

std::string checkSideFile(const std::string& tagPath, std::uint64_t number, std::span<const std::byte> bytes) {
    const std::string path = sideFileName(tagPath, number);
    struct stat st{};
    // The mask drops the file type bits; the mode must be exactly read and write for the owner.
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600) return "the side file is not private";
    const std::vector<std::byte> read =
        readSideData(tagPath, ZQSTRING(std::to_string(number)), bytes.size(), tagx::kObjModule, "check");
    return std::ranges::equal(read, bytes) ? "" : "the side file holds other bytes";
}

// Writes the parameters that the writer takes; those it refuses are counted.
std::vector<Parm> writeInstance(Tag_File& file, const std::vector<Parm>& parms, TagWriterCheck& result) {
    std::vector<Parm> written;
    export_objHeader(file, kStepType);
    for (const Parm& parm : parms) {
        try {
            file.write_parm(parm.name, parm.written);
            // Added only after write_parm returns, so this list is what the file should hold. A
            // refused line that was partly written could show in checkInstance as an extra or
            // changed parameter.
            written.push_back(parm);
        } catch (const ZQRC& rc) {
            if (rc.GetCode() != tagcode::kValueNotWritable || !refusable(parm)) throw;
            ++result.refused;
        }
    }
    export_objFooter(file, kStepType);
    result.written = static_cast<int>(written.size());
    return written;
}

std::string check(const std::vector<Parm>& parms, std::span<const std::byte> input, const std::string& tagPath,
                  const std::string& folder, TagWriterCheck& result) {
    Tag_File file;
    if (ZQRC rc = file.init(tagPath)) return "the tag file cannot be written";
    export_header(file, "db");
    const std::vector<Parm> written = writeInstance(file, parms, result);
    Euit_ParmList keys, reversed;
    // Built from written and not from parms, so that no refused value reaches export_relation.
    for (const Parm& parm : written) keys.insertElem(parm.name, parm.written);
    for (auto parm = written.rbegin(); parm != written.rend(); ++parm) reversed.insertElem(parm->name, parm->written);
    export_relation(file, kStepType, keys, kTableType, reversed, true);
    file.write_chkpid();
    const std::uint64_t side = file.write_side_file(input);
    export_footer(file);
    if (ZQRC rc = file.clean_up()) return "the tag file cannot be closed";

    const zqtest::TagFileRun run = zqtest::readTagFile(tagPath, folder);
    // One set is the instance and the other the relation; the checkpoint and the side file add
    // none.
    if (run.end != tagcode::kTagFileEnd || run.tagsets.size() != 2)
        return "the tag file reads back as " + std::to_string(run.tagsets.size()) + " tag sets, ending with " +
               std::to_string(run.end.GetCode());
    if (std::string failure = checkInstance(run.tagsets[0], written); !failure.empty()) return failure;
    if (std::string failure = checkRelation(run.tagsets[1], keys, reversed); !failure.empty()) return failure;
    return checkSideFile(tagPath, side, input);
}

}  // namespace

TagWriterCheck checkTagWriterInput(const std::uint8_t* data, std::size_t size, const std::string& folder) {
    TagWriterCheck result;
    std::vector<Parm> parms;
    // parmOf takes at least one byte while any is left, so the loop ends. Empty input gives an
    // empty list, which still goes through the whole write and read-back.
    for (Bytes in(data, size); !in.atEnd();) parms.push_back(parmOf(in));
    const std::string tagPath = folder + "/check.tag";
    try {
        result.failure = check(parms, std::as_bytes(std::span(data, size)), tagPath, folder, result);
    } catch (const ZQRC& rc) {
        result.failure = "the writer raised " + std::to_string(rc.GetCode());
    }
    // Removes whatever the folder holds, so the caller must give one that is used for nothing
    // else.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    return result;
}
