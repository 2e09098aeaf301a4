// Rows as RFC 4180 CSV: a header row of the data columns' keys, CRLF line ends, each field
// through the escaping of text output (no control byte, line breaks included, is left raw) and
// quoted where it holds a comma or a quote.
#pragma once

#include "cli/common/renderer.h"

#include <string>
#include <string_view>

namespace cli {

class CsvRenderer final : public RowRenderer {
public:
    CsvRenderer(Schema schema, OutputBuffer& out);

    void write(Row row) override;
    void takeBack() override;
    void finish() override;

private:
    void header();

    Schema schema_;
    OutputBuffer& out_;
    bool started_ = false;
    std::string field_;
    std::string scratch_;
};

}  // namespace cli
