// The option list of a catalog record and the texts of its attributes.
#include <cstring>
#include <new>

#include "qgtrace.h"
#include "sqlomem.h"
#include "sqlqgcatalog.h"

using kvt::qg::raise;

// Keeps two linked lists owned by a Catalog_Info: named options in the order added, and copied
// attribute texts. An option is a single block with its name and value behind it, and add_option
// refuses a name already present, so replacing means dropping first, as merge_options does. Both
// kinds of block are wiped before they are freed, and pointers handed out to either die with their
// block.
const char* Catalog_Option::get_name() const { return m_name; }
int Catalog_Option::get_name_length() const { return m_nameLength; }
const char* Catalog_Option::get_value() const { return m_value; }
int Catalog_Option::get_value_length() const { return m_valueLength; }
int Catalog_Option::get_action() const { return m_action; }
Catalog_Option* Catalog_Option::get_next_option() const { return m_next; }

// A copied attribute text: this head, then the text and its terminator.
struct Catalog_Info::Text {
    Text* next;
    size_t size;  // bytes after the head
    // The text starts right behind the head, so one allocation holds both and the address alone
    // identifies the text in release_text.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

Catalog_Info::Catalog_Info(int*) {}

// Attribute pointers set by copy_set_valid_and_terminate point into these blocks and are invalid
// afterwards.
Catalog_Info::~Catalog_Info() {
    clear_options();
    while (m_texts) {
        Text* next = m_texts->next;
        // A plain memset just before a free may be optimized away; explicit_bzero is not.
        explicit_bzero(m_texts->bytes(), m_texts->size);
        sqlofmblkEx(m_texts);
        m_texts = next;
    }
}

namespace {

// A name or value the list can hold: present, of an allowed length, and
// without a zero byte inside (it would end the text for every reader).
bool acceptable(const char* text, int length, int limit) {
    // Null is refused even with length 0, so an empty value still needs a pointer. The sign is
    // checked before the cast, which would turn -1 into a huge size.
    return text != nullptr && length >= 0 && length <= limit &&
           std::memchr(text, '\0', static_cast<size_t>(length)) == nullptr;
}

}  // namespace

int Catalog_Info::add_option(const char* name, int name_length, const char* value, int value_length, int action,
                             const char*) {
    kvt::qg::TraceCall trace(kvt::qg::kFnAddOption);
    // An empty name is refused here, while an empty value is allowed.
    if (!acceptable(name, name_length, SQLQG_MAX_OPTION_NAME) || name_length == 0)
        return trace.result(raise("add_option", "bad option name"));
    if (!acceptable(value, value_length, SQLQG_MAX_OPTION_VALUE))
        return trace.result(raise("add_option", "bad option value"));
    // The name goes to the trace, the value does not.
    trace.data(1, name, static_cast<size_t>(name_length));
    Catalog_Option* found = nullptr;
    if (get_option(name, name_length, &found) == 0) return trace.result(raise("add_option", "option already defined"));
    // One block: the option, its name and its value, each terminated.
    const size_t size = sizeof(Catalog_Option) + static_cast<size_t>(name_length) + static_cast<size_t>(value_length) + 2;
    // Taken through the class's operator new so that the delete in release_option keeps the live
    // count balanced.
    void* block = Sqlqg_Base_Class::operator new(size, nullptr);
    if (block == nullptr) return trace.result(raise("add_option", "no memory for option", kvt::qg::kNoMemory));
    auto* option = ::new (block) Catalog_Option;
    option->m_name = static_cast<char*>(block) + sizeof(Catalog_Option);
    std::memcpy(option->m_name, name, static_cast<size_t>(name_length));
    option->m_name[name_length] = '\0';
    option->m_nameLength = name_length;
    option->m_value = option->m_name + name_length + 1;
    std::memcpy(option->m_value, value, static_cast<size_t>(value_length));
    option->m_value[value_length] = '\0';
    option->m_valueLength = value_length;
    option->m_action = action;
    // Kept in the order added.
    Catalog_Option** tail = &m_first;
    while (*tail) tail = &(*tail)->m_next;
    *tail = option;
    ++m_count;
    return trace.result(0);
}

// Frees the block but neither unlinks it nor lowers m_count; the callers do that. Name and value
// lie back to back, so one wipe starting at the name covers both and their terminators.
void Catalog_Info::release_option(Catalog_Option* option) {
    // Values may be passwords: wiped before the block goes back.
    explicit_bzero(const_cast<char*>(option->get_name()),
                   static_cast<size_t>(option->get_name_length() + option->get_value_length() + 2));
    option->~Catalog_Option();
    Sqlqg_Base_Class::operator delete(option);
}

int Catalog_Info::drop_option(const char* name, int name_length) {
    // Walking the links rather than the options lets the first one be removed like any other.
    for (Catalog_Option** at = &m_first; *at; at = &(*at)->m_next) {
        Catalog_Option* option = *at;
        // Comparing lengths first keeps memcmp inside both names.
        if (option->m_nameLength == name_length && std::memcmp(option->m_name, name, static_cast<size_t>(name_length)) == 0) {
            *at = option->m_next;
            release_option(option);
            --m_count;
            return 0;
        }
    }
    return SQLQG_NOT_PRESENT;
}

void Catalog_Info::clear_options() {
    while (m_first) {
        // Read before the release, which frees the block holding the link.
        Catalog_Option* next = m_first->m_next;
        release_option(m_first);
        m_first = next;
    }
    m_count = 0;
}

// Hands out a pointer into the list, which keeps ownership. A missing name returns
// SQLQG_NOT_PRESENT without raising an error and leaves *option untouched; bad arguments do raise.
int Catalog_Info::get_option(const char* name, int name_length, Catalog_Option** option) const {
    if (name == nullptr || option == nullptr || name_length < 0 || name_length > SQLQG_MAX_OPTION_NAME)
        return raise("get_option", "bad option lookup");
    for (Catalog_Option* o = m_first; o; o = o->m_next) {
        if (o->m_nameLength == name_length && std::memcmp(o->m_name, name, static_cast<size_t>(name_length)) == 0) {
            *option = o;
            return 0;
        }
    }
    return SQLQG_NOT_PRESENT;
}

Catalog_Option* Catalog_Info::get_first_option() const { return m_first; }
int Catalog_Info::get_number_of_options() const { return m_count; }

// The other list's options win, and a replaced one moves to the end: A=1, B=2 merged with A=3
// gives B=2, A=3. The first failing add stops the merge, and options merged before it stay.
int Catalog_Info::merge_options(const Catalog_Info* other) {
    if (other == nullptr) return raise("merge_options", "no options to merge");
    for (const Catalog_Option* o = other->m_first; o; o = o->m_next) {
        drop_option(o->m_name, o->m_nameLength);
        if (int rc = add_option(o->m_name, o->m_nameLength, o->m_value, o->m_valueLength, o->m_action, ""); rc != 0)
            return rc;
    }
    return 0;
}

int Catalog_Info::get_timestamp_option(Catalog_Option** option) const {
    static constexpr char kName[] = "TIMESTAMP";
    // The length leaves out the terminator: 10 bytes of array, 9 of name.
    return get_option(kName, sizeof kName - 1, option);
}

int Catalog_Info::get_drop_pending_option(Catalog_Option** option) const {
    static constexpr char kName[] = "DROP_PENDING";
    return get_option(kName, sizeof kName - 1, option);
}

// A pointer that is not one of this object's texts matches nothing and is left alone.
void Catalog_Info::release_text(char* text) {
    for (Text** at = &m_texts; *at; at = &(*at)->next) {
        if ((*at)->bytes() == text) {
            Text* gone = *at;
            *at = gone->next;
            explicit_bzero(gone->bytes(), gone->size);
            sqlofmblkEx(gone);
            return;
        }
    }
}

int Catalog_Info::copy_set_valid_and_terminate(const char* source, int length, char** attribute, bool* is_set) {
    kvt::qg::TraceCall trace(kvt::qg::kFnCopySetValid);
    if (source == nullptr || attribute == nullptr || is_set == nullptr || length < 0)
        return trace.result(raise("copy_set_valid_and_terminate", "bad attribute text"));
    // length is an upper bound, as the copy ends at the first zero byte: "AB", a zero and "CD"
    // with length 5 give n = 2 and a size of 3.
    const size_t n = strnlen(source, static_cast<size_t>(length));
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(Text) + n + 1, 0, &block) != 0)
        return trace.result(raise("copy_set_valid_and_terminate", "no memory for text", kvt::qg::kNoMemory));
    auto* text = static_cast<Text*>(block);
    text->size = n + 1;
    std::memcpy(text->bytes(), source, n);
    text->bytes()[n] = '\0';
    // The old text goes only after the copy is made, so source may point into it, and a failed
    // allocation leaves the attribute as it was.
    if (*attribute) release_text(*attribute);
    text->next = m_texts;
    m_texts = text;
    *attribute = text->bytes();
    *is_set = true;
    return trace.result(0);
}
