// In place of libFuzzer where it is not there (a g++ build): runs the
// target once on each file named, as libFuzzer replays a reproducer, so
// that a seed can be tried under another compiler. A target that finds a
// fault aborts, as it does under libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace sorv::fuzz {
namespace {

// libFuzzer's own bound on an input it replays is far above any max_len here.
constexpr std::uintmax_t TailleMaxEntree = 64u << 20;

bool Lire(const char* AChemin, std::vector<uint8_t>& AOctets)
{
    std::error_code e;
    if (!std::filesystem::is_regular_file(AChemin, e) || std::filesystem::file_size(AChemin, e) > TailleMaxEntree || e)
        return false;
    std::ifstream f(AChemin, std::ios::binary);
    AOctets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

} // namespace
} // namespace sorv::fuzz

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::vector<uint8_t> octets;
        if (!sorv::fuzz::Lire(argv[i], octets)) {
            std::fprintf(stderr, "%s: not a regular file that can be read\n", argv[i]);
            return 2;
        }
        std::fprintf(stderr, "Running: %s (%zu bytes)\n", argv[i], octets.size());
        LLVMFuzzerTestOneInput(octets.data(), octets.size());
    }
    std::fprintf(stderr, "Executed %d inputs\n", argc - 1);
    return 0;
}
