// The driver of a fuzz target outside libFuzzer: runs every file named on the command line,
// and every regular file of each directory named there (not recursing, in name order), through
// LLVMFuzzerTestOneInput once. Exits non-zero when an argument cannot be read or when nothing
// was run, so that a test pointed at a missing corpus fails instead of passing empty.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "%s: cannot read the file\n", path.c_str());
        return false;
    }
    // A copy of exactly the input's size, so that a read past its end is a heap overflow the
    // sanitizers see, not a read into a bigger buffer.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
        return 2;
    }
    int runs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
            if (error) {
                std::fprintf(stderr, "%s: cannot list the directory: %s\n", argv[i], error.message().c_str());
                ok = false;
                continue;
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                ok = runFile(file) && ok;
                ++runs;
            }
        } else if (std::filesystem::exists(arg, error)) {
            ok = runFile(arg) && ok;
            ++runs;
        } else {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
            ok = false;
        }
    }
    if (runs == 0) {
        std::fprintf(stderr, "%s: no inputs to run\n", argv[0]);
        return 1;
    }
    std::printf("%d inputs run\n", runs);
    return ok ? 0 : 1;
}
