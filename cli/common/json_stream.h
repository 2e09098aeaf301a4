// rapidjson's streaming writer over our output buffer.
#pragma once

#include "cli/common/output_buffer.h"

#include <rapidjson/writer.h>

#include <string_view>

namespace cli {

// The stream concept rapidjson's Writer takes: characters in, nothing read back.
class JsonStream {
public:
    using Ch = char;
    explicit JsonStream(OutputBuffer& out) : out_(out) {}
    void Put(char c) { out_.push(c); }
    void Flush() {}

private:
    OutputBuffer& out_;
};

using JsonWriter = rapidjson::Writer<JsonStream>;

// A string member from text of unknown origin: made valid UTF-8 first.
void writeString(JsonWriter& writer, std::string_view text);
void writeKey(JsonWriter& writer, std::string_view key);

}  // namespace cli
