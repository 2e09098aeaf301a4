// JSON strings from names that files and resolvers hand us, which need not be UTF-8.
#include "cli/common/json_stream.h"

namespace cli {

void JsonStream::grow(std::size_t count)
{
    large_ = std::make_unique<char[]>(count);
    chunk_ = large_.get();
    capacity_ = count;
}

void writeString(JsonWriter& writer, std::string_view text)
{
    if (isAscii(text)) {
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return;
    }
    const std::string valid = validUtf8(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

void writeKey(JsonWriter& writer, std::string_view key)
{
    // Keys are our own names.
    writer.plainString(key);
}

}  // namespace cli
