// The renderer for each output format.
#include "cli/common/renderer.h"

#include "cli/common/csv_renderer.h"
#include "cli/common/json_renderer.h"
#include "cli/common/text_renderer.h"

namespace cli {

// Picks the renderer class by format. Both JSON formats share one class, told apart by its last
// argument; Text leaves the switch for the return at the end, so every path yields a renderer.
std::unique_ptr<RowRenderer> makeRenderer(Format format, Schema schema, OutputBuffer& out)
{
    switch (format) {
    case Format::Json:
        return std::make_unique<JsonRenderer>(schema, out, false);
    case Format::JsonLines:
        return std::make_unique<JsonRenderer>(schema, out, true);
    case Format::Csv:
        return std::make_unique<CsvRenderer>(schema, out);
    case Format::Text:
        break;
    }
    return std::make_unique<TextRenderer>(schema, out);
}

}  // namespace cli
