// The configuration class library's texts and lists (libkvtcfg.so): the
// owned text `cfgString` and the list `cfgList` whose layout the library,
// the configuration library and their callers share. Lists travel both
// ways across the library boundary, so every record, list, list node and
// text is allocated and freed by the library's one allocator, whichever
// side makes or releases it. C++ only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus

extern "C" {

// The library's allocator: null when memory runs out (the layer's
// allocation fault hook can make it run out on purpose).
void* cfgAllocate(size_t size);
void cfgFree(void* block);

}  // extern "C"

// The base of every class whose objects cross the library boundary: `new`
// and `delete` go to the library's allocator, and `new` answers null, never
// throws, when memory runs out. The base is a template of the class it
// serves, so that a record whose first field is another such class (a
// cfgString) still has that field at its start: two bases of one type could
// not share an address.
template <class T>
struct cfgAllocated {
    static void* operator new(size_t size) noexcept { return cfgAllocate(size); }
    static void operator delete(void* block) noexcept { cfgFree(block); }
};

// An owned text: NUL-terminated, never null (a new one holds the empty
// text), with its length. Copies share nothing.
class cfgString : public cfgAllocated<cfgString> {
public:
    cfgString();
    cfgString(const char* text);
    cfgString(const cfgString& other);
    ~cfgString();
    cfgString& operator=(const cfgString& other);
    cfgString& operator=(const char* text);

    // Takes a copy of `text` (null: empty): false, leaving the text as it
    // was, when memory runs out.
    bool assign(const char* text);

    const char* text() const { return m_text; }
    int32_t length() const { return m_length; }

private:
    char* m_text;
    int32_t m_length;
};

// The text form of a class (cfgtext.h): toString appends nothing and
// answers CFG_RC_TEXT_NOT_CARRIED when a value holds the field separator,
// else 0 with `text` the record's fields; toObject reads one record from
// `text` (up to `end`, or its NUL when `end` is null) and answers where it
// stopped, or null, leaving the record untouched, when the text is cut
// short or malformed.
#define CFG_TEXT_FORM                                \
    int toString(cfgString& text) const;             \
    const char* toObject(const char* text, const char* end); \
    const char* toObject(const char* text) { return toObject(text, nullptr); }

// A list node: the next and previous nodes and the element it owns.
struct cfgListNode : cfgAllocated<cfgListNode> {
    cfgListNode* next;
    cfgListNode* previous;
    void* element;
};

// The list header. `cursor` is the node a walk stands on (null before the
// first step and after the last); `removePending` is 1 while the node under
// the cursor is removed but not yet unlinked; `count` is the number of
// elements logically in the list. An empty list is all zeros.
struct cfgListHeader : cfgAllocated<cfgListHeader> {
    cfgListNode* head = nullptr;
    cfgListNode* tail = nullptr;
    cfgListNode* cursor = nullptr;
    uint8_t removePending = 0;
    int32_t count = 0;
};

// The layout both sides of the boundary compile against.
static_assert(sizeof(cfgListNode) == 3 * sizeof(void*), "cfgListNode: next, previous, element");
static_assert(offsetof(cfgListHeader, removePending) == 3 * sizeof(void*), "cfgListHeader: the flag after the cursor");
static_assert(offsetof(cfgListHeader, count) == 3 * sizeof(void*) + 4, "cfgListHeader: the count after the flag");

// Releases one element of a list's element class.
typedef void (*cfgReleaseElement)(void* element);

extern "C" {

// The walk: the first element (the node under the cursor unlinked first
// when its removal is pending), the next one, or null at the end.
void* cfgListFirst(cfgListHeader* list, cfgReleaseElement release);
void* cfgListNext(cfgListHeader* list, cfgReleaseElement release);
// Appends a node owning `element`: 0, or -1 when memory runs out or the
// list's tail is not its last node (the element stays the caller's).
int cfgListAppend(cfgListHeader* list, void* element);
// Removes and releases the element under the cursor, and the cursor goes
// back to the head: 0, or -1 when the cursor stands on none or its links
// are broken (nothing changes).
int cfgListRemove(cfgListHeader* list, cfgReleaseElement release);
// Unlinks and releases the node under the cursor when its removal is
// pending; the count is left as the removal set it.
void cfgListPurge(cfgListHeader* list, cfgReleaseElement release);
// Releases every element and node, then the header (null: nothing). A
// broken link ends the walk: nothing is freed twice.
void cfgListRelease(cfgListHeader* list, cfgReleaseElement release);

}  // extern "C"

// The list of one element class.
template <class T>
class cfgList : public cfgListHeader {
public:
    // A new empty list: null when memory runs out.
    static cfgList* create() { return new cfgList; }
    static void release(cfgList* list) { cfgListRelease(list, &releaseElement); }

    T* first() { return static_cast<T*>(cfgListFirst(this, &releaseElement)); }
    T* next() { return static_cast<T*>(cfgListNext(this, &releaseElement)); }

    // Appends a new element with its new-record values, or a copy of
    // `source`: the element, or null when memory runs out.
    T* append() { return adopt(new T); }
    T* append(const T& source) { return adopt(new T(source)); }

    // The first element that `match` accepts, with the cursor on it; null,
    // with the cursor where it was, when none does.
    template <class Match>
    T* find(Match match) {
        purge();
        cfgListNode* was = cursor;
        for (T* element = first(); element; element = next())
            if (match(*element)) return element;
        cursor = was;
        return nullptr;
    }

    bool removeCurrent() { return cfgListRemove(this, &releaseElement) == 0; }
    void purge() { cfgListPurge(this, &releaseElement); }

    // A copy that shares nothing with this list: null when memory runs out.
    cfgList* copy() {
        cfgList* out = create();
        if (!out) return nullptr;
        for (T* element = first(); element; element = next())
            if (!out->append(*element)) {
                release(out);
                return nullptr;
            }
        return out;
    }

    static void releaseElement(void* element) { delete static_cast<T*>(element); }

private:
    T* adopt(T* element) {
        if (element && cfgListAppend(this, element) != 0) {
            delete element;
            return nullptr;
        }
        return element;
    }
};

#endif  // __cplusplus
