// Loading the module under test with dlopen, as the programs do.
#include "bench/support/bench_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace qnbench {

// Ties a shared library's lifetime to an object, so pointers obtained from entry() are usable only
// while it lives. The path is kept as a pointer, not copied, and must live as long. RTLD_NOW binds
// functions at load, keeping that cost out of timed calls.
BenchModule::BenchModule(const char* path)
    : path_(path), handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr)
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
}

BenchModule::~BenchModule()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

void* BenchModule::entry(const char* name) const
{
    if (handle_ == nullptr)
        return nullptr;
    void* address = dlsym(handle_, name);
    if (address == nullptr)
        std::fprintf(stderr, "%s has no %s\n", path_, name);
    return address;
}

}  // namespace qnbench
