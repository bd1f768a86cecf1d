#include "secrettext.h"

#include <string.h>

namespace kvt::cli {

SecretText::SecretText(size_t room) : text_(std::make_unique<std::string>()) { text_->reserve(room); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
    }
    return *this;
}

void SecretText::append(std::string_view text) {
    if (!text_) return;  // moved from
    // Never past the room: growing would leave the old bytes in freed memory.
    text_->append(text.substr(0, text_->capacity() - text_->size()));
}

void SecretText::wipe() {
    if (!text_) return;
    explicit_bzero(text_->data(), text_->capacity());
    text_->clear();
}

}  // namespace kvt::cli
