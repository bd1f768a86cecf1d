/*
 * Turns type numbers, names and key lists into the comment, action and instance lines that frame a
 * tag file's content. The export functions hand finished lines to Tag_File::write_line one at a
 * time and keep no state between calls, so the order of blocks rests with the caller: an
 * instance's parameter lines go between export_objHeader and export_objFooter. Relation keys pass
 * checkKeys before any line goes out.
 */
#include "tagframes.h"

#include <ctime>

#include "NameNType.h"
#include "RuntimeClock.h"
#include "tagcodes.h"
#include "tagvalues.h"

namespace {

const ZQSTRING kSeparator(":COMMENT.------------------------------");
// Stands for "no name": tag_type_name turns to its second table on it, and export_relation refuses
// it.
const ZQSTRING kNone("None");

// A name on a comment line: one line whatever it holds.
ZQSTRING commentText(ZQSTRING text) { return tag_escape_newlines(text); }

// Every key value reads back whole, or the record is refused before a line
// of it is written, naming the key, the type and the key list.
void checkKeys(const ZQSTRING& type, const Euit_ParmList& keys) {
    // Stops at the first key that fails, so the failure names one key even when several are
    // unwritable.
    for (const Euit_Parm& key : keys)
        if (!tag_writable(key.value()))
            throw tagFailure(tagcode::kValueNotWritable, tagx::kObjModule, "export_relation",
                             {key.name(), type, keys.toString()});
}

}  // namespace

// The object type table wins when both tables know the number.
ZQSTRING tag_type_name(int type) {
    const ZQSTRING name = NameNType::objTypeToTypeName(type);
    return name == kNone ? NameNType2::relobjTypeToTypeName(type) : name;
}

ZQSTRING tag_time_stamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(RuntimeClock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The text takes 17 of the 32 characters; strftime returns that count without the closing
    // null, and it sets the string's length.
    const std::size_t length = std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    return ZQSTRING(std::string(text, length));
}

void export_header(Tag_File& file, const ZQSTRING& metaDbName) {
    file.write_line(":DISKCNTL.SEQUENCE( 1,-)");
    file.write_line(":COMMENT.SYSTEM(V8.1.0)");
    file.write_line(kSeparator);
    file.write_line(":COMMENT. KVT Palimerax 8.1 ");
    file.write_line(":COMMENT. Source Database name: " + commentText(metaDbName));
    file.write_line(":COMMENT. Output File name: " + commentText(ZQSTRING(file.tagfile_name())));
    file.write_line(":COMMENT. Time: " + tag_time_stamp());
    file.write_line(kSeparator);
}

void export_footer(Tag_File& file) {
    file.write_line(kSeparator);
    file.write_line(":COMMENT. End of Tag file: " + commentText(ZQSTRING(file.tagfile_name())));
    file.write_line(":COMMENT. Time:  " + tag_time_stamp());
    file.write_line(kSeparator);
}

void export_objHeader(Tag_File& file, int objType) {
    const ZQSTRING name = tag_type_name(objType);
    file.write_line(kSeparator);
    file.write_line(":COMMENT.  Begin " + name + " Instance");
    file.write_line(":COMMENT.");
    file.write_line(":ACTION.OBJINST(MERGE)");
    file.write_line(":OBJECT.TYPE(" + name + ")");
    file.write_line(":INSTANCE.");
}

// Looks the name up again, so objType must be the one given to export_objHeader or the Begin and
// End lines disagree.
void export_objFooter(Tag_File& file, int objType) {
    file.write_line(":COMMENT.");
    file.write_line(":COMMENT.  End " + tag_type_name(objType) + " Instance");
    file.write_line(kSeparator);
}

void export_relation(Tag_File& file, int srcType, const Euit_ParmList& srcKeys, int targType,
                     const Euit_ParmList& targKeys, bool isContain) {
    const ZQSTRING source = tag_type_name(srcType), target = tag_type_name(targType);
    if (source == kNone || target == kNone)
        throw tagFailure(tagcode::kUnnamedRelationType, tagx::kObjModule, "export_relation");
    // Both lists are checked ahead of the first write_line; a bad target key found later would
    // leave a partial record in the file.
    checkKeys(source, srcKeys);
    checkKeys(target, targKeys);
    file.write_line(kSeparator);
    file.write_line(":COMMENT.  Relation: " + source + " to " + target);
    file.write_line(":COMMENT.");
    file.write_line(":ACTION.RELATION(ADD)");
    // The leading ZQSTRING is needed because two plain character pointers cannot be added.
    file.write_line(ZQSTRING(":RELTYPE.TYPE(") + (isContain ? "CONTAIN" : "LINK") + ") SOURCETYPE(" + source +
                    ") TARGETYPE(" + target + ")");
    file.write_line(":INSTANCE.");
    file.write_line("    SOURCEKEY(" + srcKeys.toString() + ")");
    file.write_line("    TARGETKEY(" + targKeys.toString() + ")");
    file.write_line(kSeparator);
}
