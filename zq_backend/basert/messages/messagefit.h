// Cutting a payload list of a message so that the message fits one send:
// a message over ZQBaseMessage::kMaxMessageBytes cannot be sent at all
// (9148), so a reply that would pass it keeps the entries that fit, whole,
// and says so, rather than leaving its requester without an answer.
#pragma once

#include <cstddef>

#include "RWTValSlist.h"
#include "ZQBaseMessage.h"

namespace messagefit {

// Keeps the first entries of list, a list of message, as many as let the
// whole message pack within limit bytes (none when even the rest does not
// fit). True when it cut anything. onCount, when given, is called with the
// number kept before each size is measured (for a count field that goes
// with the list, such as DataRowsReceived with ResultSet).
template <class T, class OnCount>
bool cutToFit(const ZQBaseMessage& message, RWTValSlist<T>& list, OnCount onCount,
              unsigned long limit = ZQBaseMessage::kMaxMessageBytes) {
    if (message.PackedSize() <= limit) return false;
    RWTValSlist<T> whole;
    whole.swap(list);
    const auto keepFirst = [&](std::size_t count) {
        list.clear();
        for (std::size_t i = 0; i < count; ++i) list.append(whole[i]);
        onCount(count);
    };
    // The largest count that fits: fits(low) holds or low is 0, fits(high) does not.
    std::size_t low = 0, high = whole.entries();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        keepFirst(middle);
        if (message.PackedSize() <= limit) low = middle;
        else high = middle;
    }
    keepFirst(low);
    return true;
}

template <class T>
bool cutToFit(const ZQBaseMessage& message, RWTValSlist<T>& list,
              unsigned long limit = ZQBaseMessage::kMaxMessageBytes) {
    return cutToFit(message, list, [](std::size_t) {}, limit);
}

}  // namespace messagefit
