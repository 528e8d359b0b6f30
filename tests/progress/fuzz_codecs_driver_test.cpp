// Runs the codec fuzz entry point on seeded random inputs where libFuzzer is not available.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ProgressCodecFuzz, SeededRandomInputs) {
    // Mostly the characters the encodings care about, with any byte now and then.
    const std::string common = "/////0123456789--+ aZ\xc3\xa4";
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> inCommon(0, common.size() - 1);
    for (int i = 0; i < 5000; ++i) {
        const std::size_t length = (i % 50 == 0) ? 4096 : rng() % 48;
        std::string input;
        for (std::size_t k = 0; k < length; ++k)
            input += pick(rng) < 85 ? common[inCommon(rng)] : static_cast<char>(anyByte(rng));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
