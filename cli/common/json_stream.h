// rapidjson's streaming writer over our output buffer.
#pragma once

#include "cli/common/output_buffer.h"

#include <rapidjson/stream.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace cli {
class JsonStream;
}
namespace rapidjson {
inline void PutReserve(cli::JsonStream& stream, std::size_t count);
inline void PutUnsafe(cli::JsonStream& stream, char c);
}  // namespace rapidjson

#include <rapidjson/writer.h>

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
        if (used_ == capacity_)
            flush();
        chunk_[used_++] = c;
    }
    // rapidjson reserves room for a whole value (six bytes a character for a string) and then
    // writes it unchecked: the check is made once per value instead of once per byte.
    void reserve(std::size_t count)
    {
        if (capacity_ - used_ >= count)
            return;
        flush();
        if (count > capacity_)
            grow(count);
    }
    void putUnchecked(char c) { chunk_[used_++] = c; }
    void putUnchecked(std::string_view text)
    {
        std::memcpy(chunk_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    // Forgets what was written and not yet handed on.
    void discard() { used_ = 0; }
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
        if (used_ >= kFlushAt)
            flush();
        out_.flushIfLarge();
    }

private:
    static constexpr std::size_t kFlushAt = 3072;
    void grow(std::size_t count);

    OutputBuffer& out_;
    char own_[4096];
    std::unique_ptr<char[]> large_;
    char* chunk_ = own_;
    std::size_t capacity_ = sizeof own_;
    std::size_t used_ = 0;
};

}  // namespace cli

namespace rapidjson {
inline void PutReserve(cli::JsonStream& stream, std::size_t count)
{
    stream.reserve(count);
}
inline void PutUnsafe(cli::JsonStream& stream, char c)
{
    stream.putUnchecked(c);
}
}  // namespace rapidjson

namespace cli {

// rapidjson's writer, which also takes text that is known to need no escaping (keys, addresses,
// names checked once) without looking at each of its characters.
class JsonWriter : public rapidjson::Writer<JsonStream> {
public:
    using rapidjson::Writer<JsonStream>::Writer;
    // text must be printable ASCII without '"' or '\\'.
    void plainString(std::string_view text)
    {
        Prefix(rapidjson::kStringType);
        os_->reserve(text.size() + 2);
        os_->putUnchecked('"');
        os_->putUnchecked(text);
        os_->putUnchecked('"');
        (void)EndValue(true);
    }
};

// A string member from text of unknown origin: made valid UTF-8 first.
void writeString(JsonWriter& writer, std::string_view text);
// A key of our own: printable ASCII without quotes or backslashes.
void writeKey(JsonWriter& writer, std::string_view key);

}  // namespace cli
