// DIRString: one long text of one metadata object, a row of the control
// table RZTSTRINGS keyed by the text name and the owner's id. It reads the
// text on first use, keeps changes in memory, writes a changed text when the
// owner is stored (store) and deletes it when the owner is deleted
// (removeDB). Statements run on the process's control-database connection
// in its current unit of work. Not thread-safe; threaded callers hold
// DIRBase::semaphore.
#pragma once

#include <cstddef>

#include "DIRId.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class DIRBase;

class DIRString {
public:
    // The text column holds at most this many bytes of the text's 8-bit form.
    static constexpr std::size_t kMaxBytes = 128000;
    static constexpr std::size_t kNameSize = 20;  // the name's buffer, terminator included

    DIRString() = default;

    // Set by the owning class's constructor before any database use; the
    // owner must have its stored id when the text is read or written.
    void setName(const char* textName);
    void setOwner(DIRBase* owner) { owner_ = owner; }
    const char* getName() const { return name_; }

    // The text, read from the database on first use (all rows of the name
    // and owner, by sequence number). On failure an empty text, with the
    // failure and the comment "DIRString::getValue" in rc.
    ZQSTRING getValue(ZQRC& rc);
    // Replaces the text in memory; an empty text changes nothing.
    void setValue(const ZQSTRING& text);
    // Empties the text and marks it changed, so that the next store deletes
    // the stored text (setValue leaves the holder alone on an empty text).
    void clear();
    // Writes a changed text as one row (sequence number 1) after deleting the
    // old rows (an emptied text: the delete alone); success without a
    // statement when nothing changed. A text
    // whose 8-bit form exceeds kMaxBytes is refused with 3110 before anything
    // is deleted.
    ZQRC store() const;
    // What store does for the text of that name and owner, on the caller's
    // connection: for a writer that holds no owner object.
    static ZQRC write(ZQOdbcConnect& c, const char* textName, const DIRId& owner, const ZQSTRING& text);
    // 3110 when text's 8-bit form exceeds kMaxBytes (name: the text name, in
    // the failure's tokens); store checks every text with it, and a writer
    // of many texts at once before it writes any.
    static ZQRC checkLength(const ZQSTRING& text, const char* name);
    // Deletes the text's rows; none is no failure.
    ZQRC removeDB() const;
    // Forgets the text, so that the next getValue reads it again (for an
    // owner that loads another row).
    void unload();
    // true: the text counts as read, so getValue gives what the holder has
    // without a statement (a new owner's text); false: unload.
    void setResolved(bool resolved);

    bool isLoaded() const { return loaded_ != 0; }
    bool isChanged() const { return changed_ != 0; }

private:
    ZQSTRING value_;
    int loaded_ = 0;
    int changed_ = 0;
    char name_[kNameSize] = {};
    DIRBase* owner_ = nullptr;
};
