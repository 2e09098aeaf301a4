// The built IP Helper module, loaded for a benchmark and released at the end.
#pragma once

namespace qnbench {

class BenchModule {
public:
    explicit BenchModule(const char* path);
    ~BenchModule();
    BenchModule(const BenchModule&) = delete;
    BenchModule& operator=(const BenchModule&) = delete;

    // The named entry point, or null after saying on stderr what is missing.
    [[nodiscard]] void* entry(const char* name) const;

private:
    const char* path_;
    void* handle_;
};

}  // namespace qnbench
