// The completion scripts of bash, zsh and fish, written from a tool's option table.
#pragma once

#include "cli/common/option_table.h"

#include <string>
#include <string_view>

namespace completion {

// "bash", "zsh" or "fish"; empty for another shell.
[[nodiscard]] std::string script(std::string_view shell, const cli::CommandTable& table);

}  // namespace completion
