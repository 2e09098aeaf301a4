// Network namespaces that a test creates and removes itself, and running `ip` inside them.
#pragma once

#include <string>
#include <vector>

namespace qntest {

struct CommandResult {
    int status;  // exit status, -1 when the command did not run or ended by a signal
    std::string output;
};

// Runs a shell command line, capturing its standard output.
[[nodiscard]] CommandResult run(const std::string& command);

// A named namespace made with `ip netns add`; removed on destruction and, should the test
// die of a signal, from the signal handler.
class TestNamespace {
public:
    // Fails the process with a message when the namespace cannot be made.
    explicit TestNamespace(const std::string& tag);
    ~TestNamespace();
    TestNamespace(const TestNamespace&) = delete;
    TestNamespace& operator=(const TestNamespace&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    // `ip -n <name> <arguments>`; a failure fails the calling test.
    CommandResult ip(const std::string& arguments) const;
    // Feeds lines to `ip -n <name> -batch -`.
    void ipBatch(const std::vector<std::string>& lines) const;

private:
    std::string name_;
};

// The calling thread inside a namespace for the guard's lifetime.
class InNamespace {
public:
    explicit InNamespace(const TestNamespace& ns);
    ~InNamespace();
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;

private:
    int home_ = -1;
};

// Exits 77 with a message unless this process may create network namespaces; call first.
void requireNamespaces();

}  // namespace qntest
