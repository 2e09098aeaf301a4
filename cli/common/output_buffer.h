// Standard output through one buffer that is written out in large pieces, with the write errors kept.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

class OutputBuffer {
public:
    explicit OutputBuffer(std::FILE* stream = stdout);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void append(std::string_view text) { text_.append(text); }
    void push(char c) { text_.push_back(c); }
    [[nodiscard]] std::string& text() { return text_; }
    // Writes what is held once it passes a size worth a write.
    void flushIfLarge();
    // Writes everything; false with errno kept when the stream refused it.
    [[nodiscard]] bool flush();
    [[nodiscard]] int error() const { return error_; }
    // Whether anything has gone to the stream yet.
    [[nodiscard]] bool written() const { return written_; }
    // Forgets what is buffered and not yet written.
    void discardPending() { text_.clear(); }

private:
    std::FILE* stream_;
    std::string text_;
    int error_ = 0;
    bool written_ = false;
};

}  // namespace cli
