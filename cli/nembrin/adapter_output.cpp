// Adapters through the one renderer of the format asked for.
#include "cli/nembrin/adapter_output.h"

#include "cli/nembrin/adapter_rows.h"

namespace nembrin {

void writeAdapters(const std::vector<Adapter>& adapters, cli::Format format, cli::OutputBuffer& out)
{
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, adapterSchema(), out);
    AdapterRow row;
    for (const Adapter& adapter : adapters) {
        row.set(adapter);
        renderer->writeAligned(row.row());
    }
    renderer->finish();
}

}  // namespace nembrin
