/*
 * Reads a text through the item reader, then through the two password rewriters, and compares the
 * item lists that come back. The items' positions are checked first, and a gap there ends the
 * check before any rewriting. Both rewritten texts are then read again with the same reader and
 * held against the items of the input. An empty failure text means that all the comparisons
 * agreed.
 */
#include "connectitemscheck.h"

#include <string_view>
#include <vector>

#include "connectitems.h"

namespace {

// The items of text as key and value, the password items marked.
struct Seen {
    bool password;
    std::u16string key, value;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(std::u16string_view text) {
    std::vector<Seen> out;
    for (const ConnectItem& item : connectItems(text)) out.push_back({isPasswordItem(item), item.key, item.value});
    return out;
}

std::string coverage(std::u16string_view text) {
    // For a text of 5 units, items at [0,3) and [3,5) move this from 0 to 3 to 5 and pass. An
    // empty text passes with no items.
    std::size_t at = 0;
    for (const ConnectItem& item : connectItems(text)) {
        if (item.begin != at) return "an item does not begin where the one before ends";
        if (item.end <= item.begin || item.end > text.size()) return "an empty item or one beyond the text";
        if (item.hasKey && (item.valueBegin < item.begin || item.valueEnd > item.end || item.valueBegin > item.valueEnd))
            return "a value outside its item";
        at = item.end;
    }
    return at == text.size() ? "" : "the items do not reach the text's end";
}

}  // namespace

ConnectItemsCheck checkConnectItemsInput(const std::uint8_t* data, std::size_t size) {
    ConnectItemsCheck result;
    const std::u16string text(data, data + size);
    if (std::string gap = coverage(text); !gap.empty()) {
        result.failure = gap;
        return result;
    }
    std::vector<Seen> others;
    for (const Seen& item : seen(text)) {
        if (item.password) ++result.passwordItems;
        else others.push_back(item);
    }
    const ZQSTRING cut = withoutPasswords(ZQSTRING(text));
    if (seen(std::u16string(cut)) != others) result.failure = "the cut text has other items, or a password item";
    else if (withoutPasswords(cut) != cut) result.failure = "a second cut changes the text";
    if (!result.failure.empty()) return result;
    const std::vector<Seen> masked = seen(std::u16string(maskedPasswords(ZQSTRING(text))));
    const std::vector<Seen> given = seen(text);
    // The sizes must agree before the loop below, which indexes both lists by the same i.
    if (masked.size() != given.size()) {
        result.failure = "the masked text has another number of items";
        return result;
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        const bool same = given[i].password ? masked[i].password && masked[i].value == u"xxxxx" : masked[i] == given[i];
        if (!same) result.failure = "an item of the masked text is not the given one or its mask";
    }
    return result;
}
