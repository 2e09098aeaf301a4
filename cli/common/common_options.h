// The options both command-line tools take, as rows of their option tables.
#pragma once

#include "cli/common/option_table.h"
#include "cli/common/renderer.h"

#include <string>

namespace cli {

// -j/--json, --csv, --vendor-data DIR, --vendor-cache DIR, --no-vendor; each tool's Options derive from it.
struct CommonOptions {
    Format format = Format::Text;
    bool vendors = true;
    std::string vendorDirectory;
    std::string vendorCache;  // --vendor-cache DIR; empty: the system's, then the user's
};

// Two output formats at once cannot both be written: the second is refused, whichever comes first.
[[nodiscard]] inline Taken chooseFormat(CommonOptions& options, Format format)
{
    if (options.format != Format::Text && options.format != format)
        return refused("-j/--json and --csv exclude each other");
    options.format = format;
    return taken();
}

template <class O>
constexpr Option<O> kJsonOption{{"json", 'j', nullptr, "JSON output"},
                                [](O& o, std::string_view) { return chooseFormat(o, Format::Json); }};

template <class O>
constexpr Option<O> kCsvOption{{"csv", 0, nullptr, "CSV output (RFC 4180) with a header row"},
                               [](O& o, std::string_view) { return chooseFormat(o, Format::Csv); }};

template <class O>
constexpr Option<O> kVendorDataOption{
    {"vendor-data", 0, "DIR", "the ieee-data folder (default /var/lib/ieee-data, else /usr/share/ieee-data)", Completion::Directory},
    [](O& o, std::string_view value) {
        if (value.empty())
            return refused("--vendor-data needs a folder");
        o.vendorDirectory = value;
        return taken();
    }};

template <class O>
constexpr Option<O> kVendorCacheOption{
    {"vendor-cache", 0, "DIR",
     "where the vendor index is kept (default: the system's /var/cache/quistral-nembrin, else "
     "~/.cache/quistral-nembrin)",
     Completion::Directory},
    [](O& o, std::string_view value) {
        o.vendorCache = value;
        return taken();
    }};

template <class O>
constexpr Option<O> kNoVendorOption{{"no-vendor", 0, nullptr, "no vendor names"}, [](O& o, std::string_view) {
                                        o.vendors = false;
                                        return taken();
                                    }};

template <class O>
constexpr Option<O> kHelpOption{{"help", 'h', nullptr, "this help"},
                                [](O&, std::string_view) { return Taken{ParseOutcome::Help, {}}; }};

template <class O>
constexpr Option<O> kVersionOption{{"version", 'V', nullptr, "the version"},
                                   [](O&, std::string_view) { return Taken{ParseOutcome::Version, {}}; }};

}  // namespace cli
