// One interface over the three output formats, so that every mode writes its rows once.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/row.h"

#include <memory>

namespace cli {

enum class Format {
    Text,       // aligned columns for people
    Json,       // one JSON array of objects
    JsonLines,  // one JSON object a line, for streams of events
    Csv,        // RFC 4180, a header row of the data columns' keys
};

class RowRenderer {
public:
    virtual ~RowRenderer() = default;
    // Text aligns its columns on every row measured before the first write; rows that are written
    // without having been measured widen the columns from there on. The other formats need no
    // measuring and stream each row as it comes.
    [[nodiscard]] virtual bool wantsMeasure() const { return false; }
    virtual void measure(Row row) { (void)row; }
    virtual void write(Row row) = 0;
    // A row of a set that is aligned as a whole: text keeps it, aligned on every row kept, for
    // finish() to write; the other formats write it at once.
    virtual void writeAligned(Row row) { write(row); }
    // Forgets every row that has not gone to the stream yet, kept or buffered, and starts the
    // output afresh (a dump that starts again before anything went out).
    virtual void takeBack() = 0;
    // The end of the output ("]" of a JSON array; a CSV header when there was no row).
    virtual void finish() = 0;
};

// The renderer of format for rows of schema, writing to out; schema must outlive it.
[[nodiscard]] std::unique_ptr<RowRenderer> makeRenderer(Format format, Schema schema, OutputBuffer& out);

}  // namespace cli
