// Rows as RFC 4180 CSV: a header row of the data columns' keys, CRLF line ends, fields quoted
// where they hold a comma, a quote or a line break.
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
};

// One field, quoted when it must be; text is made valid UTF-8 first unless plain.
void appendCsvField(std::string& out, std::string_view text, bool plain = false);

}  // namespace cli
