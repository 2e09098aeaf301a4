// quistral-cli's answers for HOSTs as rows of the neighbour row type, in any output format.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/quistral/host_answer.h"

#include <memory>
#include <vector>

namespace quistral {

// Every answer as a row. In text, HOSTs that did not resolve or are not host names go to
// standard error instead, one message each; the data formats hold them as rows with an error.
// Sets the error of an OUI answer whose vendor is not known, after the vendor lookup (or none).
void explainPrefix(HostAnswer& answer, bool looked);

void writeAnswers(const std::vector<HostAnswer>& answers, cli::Format format, cli::OutputBuffer& out);

// Answers one by one as they come, each written out at once (text widens its columns as it goes).
class AnswerStream {
public:
    AnswerStream(cli::Format format, cli::OutputBuffer& out);
    ~AnswerStream();
    AnswerStream(const AnswerStream&) = delete;
    AnswerStream& operator=(const AnswerStream&) = delete;

    // false when the output cannot be written (out.error() says why).
    [[nodiscard]] bool write(const HostAnswer& answer);
    void finish();

private:
    std::unique_ptr<cli::RowRenderer> renderer_;
    cli::OutputBuffer& out_;
    bool text_;
};

}  // namespace quistral
