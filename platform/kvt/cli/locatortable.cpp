#include "locatortable.h"

namespace kvt::cli {

void LocatorTable::setCap(size_t cap) {
    std::lock_guard lock(mutex_);
    cap_ = cap;
}

std::optional<uint32_t> LocatorTable::add(std::string value) {
    std::lock_guard lock(mutex_);
    if (values_.size() >= cap_ || next_ > UINT32_MAX) return std::nullopt;
    const auto locator = static_cast<uint32_t>(next_++);
    values_.emplace(locator, std::make_shared<const std::string>(std::move(value)));
    return locator;
}

std::shared_ptr<const std::string> LocatorTable::find(uint32_t locator) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(locator);
    return found == values_.end() ? nullptr : found->second;
}

bool LocatorTable::free(uint32_t locator) {
    std::lock_guard lock(mutex_);
    return values_.erase(locator) != 0;
}

void LocatorTable::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

}  // namespace kvt::cli
