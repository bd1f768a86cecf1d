// Text that holds a password: it lives in one buffer of a room fixed when
// it is made, never moved (a move hands the buffer over), and is wiped when
// the text goes, so no copy of the password stays behind in freed memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kvt::cli {

class SecretText {
public:
    // An empty text with room for `room` bytes.
    explicit SecretText(size_t room = 0);
    explicit SecretText(std::string_view text) : SecretText(text.size()) { append(text); }
    SecretText(SecretText&& other) noexcept = default;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText() { wipe(); }

    // Adds what fits of `text` into the room.
    void append(std::string_view text);
    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    const char* c_str() const { return text_ ? text_->c_str() : ""; }
    // Zeroes the bytes and empties the text.
    void wipe();

private:
    std::unique_ptr<std::string> text_;
};

}  // namespace kvt::cli
