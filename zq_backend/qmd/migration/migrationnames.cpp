#include "migrationnames.h"

#include <string>

#include "BusinessView.h"
#include "utf8.h"

namespace qmd {
namespace {

std::size_t bytesOf(const ZQSTRING& text) { return rw::utf8Length(text); }

ZQSTRING within(const ZQSTRING& text, std::size_t bytes) {
    return ZQSTRING(std::u16string(rw::prefixWithinUtf8Bytes(text, bytes)));
}

}  // namespace

ZQSTRING fitText(const ZQSTRING& head, const ZQSTRING& tail, std::size_t bytes) {
    const std::size_t tailBytes = bytesOf(tail);
    if (tailBytes >= bytes) return within(tail, bytes);
    return within(head, bytes - tailBytes) + tail;
}

ZQSTRING fitName(const ZQSTRING& head, const ZQSTRING& tail) { return fitText(head, tail, kMigratedNameBytes); }

ZQSTRING triggerStepName(const ZQSTRING& owner, const ZQSTRING& trigger) {
    const ZQSTRING separator(" - ");
    if (bytesOf(separator + trigger) >= kMigratedNameBytes) return within(trigger, kMigratedNameBytes);
    return fitName(owner, separator + trigger);
}

ZQSTRING unusedStepName(const ZQSTRING& name, ZQRC& rc) {
    ZQSTRING candidate = name;
    for (int number = 2;; ++number) {
        BusinessView probe;
        rc = probe.retrieve(candidate);
        if (DIRBase::isNotFound(rc)) {
            rc = ZQRC();
            return candidate;
        }
        if (rc != 0) return ZQSTRING();
        candidate = fitName(name, " (" + std::to_string(number) + ")");
    }
}

}  // namespace qmd
