// Runs every corpus file once through a harness's entry point, without libFuzzer: the corpus as a test.
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The named files, and the regular files directly inside the named folders, in name order.
std::vector<fs::path> inputs(int argc, char** argv)
{
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (fs::is_directory(path)) {
            std::vector<fs::path> folder;
            for (const auto& entry : fs::directory_iterator(path)) {
                if (entry.is_regular_file())
                    folder.push_back(entry.path());
            }
            std::sort(folder.begin(), folder.end());
            paths.insert(paths.end(), folder.begin(), folder.end());
        } else {
            paths.push_back(path);
        }
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE|FOLDER...\n";
        return 2;
    }
    const std::vector<fs::path> paths = inputs(argc, argv);
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << path << '\n';
            return 2;
        }
        const std::vector<char> contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A buffer of exactly the input's size, so that the sanitizer sees a read one byte past it.
        const std::size_t size = contents.size();
        const auto bytes = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(size, 1));
        std::copy(contents.begin(), contents.end(), bytes.get());
        std::cerr << "replaying " << path.filename().string() << '\n';
        LLVMFuzzerTestOneInput(bytes.get(), size);
    }
    std::cout << "replayed " << paths.size() << " inputs\n";
    // A corpus that went missing must not pass as a clean run.
    return paths.empty() ? 1 : 0;
}
