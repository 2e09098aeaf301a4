// rapidjson's streaming writer over our output buffer.
#pragma once

#include "cli/common/output_buffer.h"

#include <rapidjson/writer.h>

#include <string_view>

namespace cli {

// The stream concept rapidjson's Writer takes: characters in, nothing read back. They gather in a
// chunk of our own and go to the output buffer a chunk at a time; call flush() before writing to
// the output buffer directly.
class JsonStream {
public:
    using Ch = char;
    explicit JsonStream(OutputBuffer& out) : out_(out) {}
    ~JsonStream() { flush(); }
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    void Put(char c)
    {
        if (used_ == sizeof chunk_)
            flush();
        chunk_[used_++] = c;
    }
    // rapidjson's own flush, at the end of each top-level value.
    void Flush() { flush(); }
    void flush()
    {
        out_.append(std::string_view(chunk_, used_));
        used_ = 0;
    }
    // After a whole value: hands what was written on, and writes it out once it is large.
    void flushIfLarge()
    {
        flush();
        out_.flushIfLarge();
    }

private:
    OutputBuffer& out_;
    char chunk_[4096];
    std::size_t used_ = 0;
};

using JsonWriter = rapidjson::Writer<JsonStream>;

// A string member from text of unknown origin: made valid UTF-8 first.
void writeString(JsonWriter& writer, std::string_view text);
void writeKey(JsonWriter& writer, std::string_view key);

}  // namespace cli
