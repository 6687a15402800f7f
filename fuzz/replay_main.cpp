// Feeds files to a fuzz target without libFuzzer, so that any build, GCC's included, replays the
// seed corpus and every kept crash input as an ordinary test.
//
// Usage: fuzz_replay_<name> PATH...   (a folder is read recursively; a missing path is skipped,
// since a target without kept crashes has no crash folder; no input at all is an error)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Optional in a target, as with libFuzzer.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

// Dot files are git's bookkeeping (.gitattributes, .gitkeep), not inputs.
bool isInput(const fs::directory_entry &entry)
{
    return entry.is_regular_file() && !entry.path().filename().string().starts_with('.');
}

// The path as UTF-8 for messages; a path's own characters are wide on Windows.
std::string shown(const fs::path &path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto &entry : fs::recursive_directory_iterator(path)) {
                if (isInput(entry))
                    inputs.push_back(entry.path());
            }
        } else if (fs::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "skipping %s: no such file or folder\n", shown(path).c_str());
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no input to replay\n");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());

    for (const fs::path &path : inputs) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", shown(path).c_str());
            return 1;
        }
        const std::vector<char> content{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
        // A buffer of exactly the input's size, as libFuzzer passes it, so that AddressSanitizer
        // catches a read past the end.
        const std::size_t size = content.size();
        const auto data = std::make_unique<std::uint8_t[]>(size);
        std::copy(content.begin(), content.end(), data.get());
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", shown(path).c_str(), size);
        LLVMFuzzerTestOneInput(data.get(), size);
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
