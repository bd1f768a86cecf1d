/*
 * Reads a text into a record or list, writes it out, reads that text again and compares the two
 * writings. Records are compared only through their written form, so a difference that the writer
 * does not show goes unseen. Classes go through one template, and list tasks through a function
 * that also releases the lists.
 */
#include "cfgtextformcheck.h"

#include <string>

#include "cfgtext.h"

namespace {

// The readers are given this end explicitly, since a NUL byte in the input does not end the text.
const char* endOf(const std::string& text) { return text.data() + text.size(); }

template <class T>
std::string written(const T& record, bool& ok) {
    cfgString text;
    // On failure the text is still returned, so callers that depend on it must look at ok.
    ok = record.toString(text) == 0;
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

template <class T>
TextFormCheck checkClass(const std::string& text) {
    TextFormCheck check;
    T record;
    // Where the class has a name, a mark is set in it, so a refused reading that resets the record
    // shows as a change.
    if constexpr (requires { record.setName(""); }) record.setName("UNTOUCHED");
    bool ok = false;
    const std::string before = written(record, ok);
    const char* stop = record.toObject(text.data(), endOf(text));
    if (!stop) {
        if (written(record, ok) != before) check.failure = "a refused text changed the record";
        return check;
    }
    check.accepted = true;
    if (stop < text.data() || stop > endOf(text)) return {true, "the reader stopped outside the text"};
    const std::string first = written(record, ok);
    if (!ok) return {true, "an accepted record cannot be written"};
    T again;
    // Stopping anywhere but at the exact end counts as failure, even when the record was read.
    if (again.toObject(first.data(), endOf(first)) != endOf(first)) return {true, "a written record does not read back whole"};
    if (written(again, ok) != first) check.failure = "a written record reads back as another";
    return check;
}

// A task's list as its text; task 50 carries it in its record.
bool writeList(int task, cfgListHeader* list, cfgString& text) {
    if (task != 50) return cfgToString(task, &list, text) == 0;
    // Task 50 is written from a record that holds the list pointer; the other tasks take the
    // address of the pointer itself.
    cfgLocalDbDirRecord record{{}, static_cast<cfgList<cfgDB>*>(list)};
    return cfgToString(task, &record, text) == 0;
}

TextFormCheck checkList(int task, const std::string& text) {
    TextFormCheck check;
    // Starts as null, so any other value after a refusal shows that the reader moved it.
    const char* rest = nullptr;
    cfgListHeader* list = cfgToObjectList(task, text.data(), &rest, endOf(text));
    if (!list) {
        if (rest) check.failure = "a refused list moved the rest";
        return check;
    }
    check.accepted = true;
    cfgString first, second;
    if (rest < text.data() || rest > endOf(text)) check.failure = "the list reader stopped outside the text";
    else if (!writeList(task, list, first)) check.failure = "an accepted list cannot be written";
    const char* again = nullptr;
    cfgListHeader* read = check.failure.empty() ? cfgToObjectList(task, first.text(), &again) : nullptr;
    if (check.failure.empty() && (!read || again != first.text() + first.length()))
        check.failure = "a written list does not read back whole";
    else if (check.failure.empty() && (!writeList(task, read, second) || std::string(second.text()) != first.text()))
        check.failure = "a written list reads back as another";
    // Both lists are released here whether or not a check failed; read is null when the second
    // reading was skipped or refused.
    cfgReleaseObjectList(task, list);
    cfgReleaseObjectList(task, read);
    return check;
}

using ClassCheck = TextFormCheck (*)(const std::string&);
const ClassCheck kClasses[] = {
    checkClass<cfgODBC>,  checkClass<cfgDsnName>, checkClass<cfgDsn>,   checkClass<cfgCliDsn>,
    checkClass<cfgDB>,    checkClass<cfgNode>,    checkClass<cfgNodeName>, checkClass<cfgDCS>,
    checkClass<cfgDcsName>, checkClass<cfgReg>,   checkClass<cfgINIparam>, checkClass<cfgInst>,
    checkClass<cfgbODBC>, checkClass<cfgbADO>,    checkClass<cfgbOLEDB>,
};
const int kTasks[] = {2, 3, 14, 25, 41, 46, 50, 62, 67, 68, 90, 94, 111, 115, 116, 130, 131, 132, 133, 152, 153,
                      203, 205, 206, 209, 217, 218};

}  // namespace

TextFormCheck checkTextFormInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t classes = sizeof kClasses / sizeof kClasses[0];
    // With 15 classes and 27 tasks the byte is taken modulo 42: 21 is past the classes and picks
    // kTasks[6], task 50. Adding an entry to either table changes which reader an existing input
    // reaches.
    const size_t choice = data[0] % (classes + sizeof kTasks / sizeof kTasks[0]);
    if (choice < classes) return kClasses[choice](text);
    return checkList(kTasks[choice - classes], text);
}
