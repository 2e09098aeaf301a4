// quistral-cli's answers for HOSTs as aligned text or as a JSON array.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/quistral/host_answer.h"

#include <vector>

namespace quistral {

// Answers with an address go to out, one aligned line each; HOSTs that did not resolve or are not
// host names go to standard error, one message each.
void writeAnswersText(const std::vector<HostAnswer>& answers, cli::OutputBuffer& out);

void writeAnswersJson(const std::vector<HostAnswer>& answers, cli::OutputBuffer& out);

}  // namespace quistral
