// Rows as JSON objects with iproute2's key names, written straight into the output buffer: each
// row goes out as it comes, so that memory stays the same whatever the number of rows.
#pragma once

#include "cli/common/renderer.h"

#include <string>
#include <string_view>

namespace cli {

class JsonRenderer final : public RowRenderer {
public:
    // lines: one object a line (JSON Lines) instead of one array.
    JsonRenderer(Schema schema, OutputBuffer& out, bool lines);

    void write(Row row) override;
    void takeBack() override;
    void finish() override;

private:
    Schema schema_;
    OutputBuffer& out_;
    bool lines_;
    bool started_ = false;
};

// text as a JSON string, quotes included: valid UTF-8 (every other byte as U+FFFD), with '"' and
// '\\' escaped, and every character that printable() escapes as a \u escape.
void appendJsonString(std::string& out, std::string_view text);

// One row as a JSON object.
void appendJsonObject(std::string& out, Schema schema, Row row);

}  // namespace cli
