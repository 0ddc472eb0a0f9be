// Costs of reading a player layout: the parse with its nesting scan, the
// base-64 reader and the picture decoders (ours against JUCE's loader on the
// largest built-in picture).

#include "data/editor/BuiltInImages.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "editor/LayoutBase64.h"
#include "editor/LayoutImage.h"
#include "editor/LayoutXml.h"
#include "editor/PlayerLayoutDocument.h"

#include <benchmark/benchmark.h>

namespace
{
// Returns the built-in VU image's bytes as base-64 text. The benchmarks below call it outside
// their timing loops.
juce::String vuImageAsBase64()
{
    return juce::MemoryBlock(kDefaultVuImage, kDefaultVuImageSize).toBase64Encoding();
}

void readDefaultLayout(benchmark::State& state)
{
    // Parses the built-in default layout from its byte array and length.
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLayoutDocument::read(kDefaultPlayerLayout, kDefaultPlayerLayoutLength));
}
BENCHMARK(readDefaultLayout);

// A layout carrying the VU strip as an image: most of its text is base-64.
void readLayoutWithImage(benchmark::State& state)
{
    // The text is built once before timing. Converting it to std::string gives read a byte pointer
    // and a size.
    const auto text = ("<Player><Images><1>" + vuImageAsBase64() + "</1></Images><vu 1=\"1\"/></Player>").toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLayoutDocument::read(text.data(), text.size()));
    // Counting the whole layout text per pass makes the reported throughput bytes of layout per
    // second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(readLayoutWithImage)->Unit(benchmark::kMicrosecond);

void nestingScan(benchmark::State& state)
{
    // This is the same wrapping without the vu element, and only the depth scan is timed.
    const auto text = "<Player><Images><1>" + vuImageAsBase64() + "</1></Images></Player>";
    for (auto _ : state)
        benchmark::DoNotOptimize(layout::elementNestingDepth(text, layout::kMaxNestingDepth));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.getNumBytesAsUTF8());
}
BENCHMARK(nestingScan)->Unit(benchmark::kMicrosecond);

void decodeBase64(benchmark::State& state)
{
    const auto text = vuImageAsBase64();
    // out is reused across iterations, so its allocation is not repeated inside the loop.
    juce::MemoryBlock out;
    for (auto _ : state)
        benchmark::DoNotOptimize(layout::decodeBase64(text, out));
    // Throughput counts decoded bytes, not the base-64 text, which is about 4/3 as long.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDefaultVuImageSize));
}
BENCHMARK(decodeBase64)->Unit(benchmark::kMicrosecond);

void decodeVuStripChecked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(layout::decodeImage(kDefaultVuImage, kDefaultVuImageSize));
}
BENCHMARK(decodeVuStripChecked)->Unit(benchmark::kMillisecond);

void decodeVuStripWithJuce(benchmark::State& state)
{
    // JUCE's loader runs on the same bytes as decodeVuStripChecked, for comparison.
    for (auto _ : state)
        benchmark::DoNotOptimize(juce::ImageFileFormat::loadFrom(kDefaultVuImage, kDefaultVuImageSize));
}
BENCHMARK(decodeVuStripWithJuce)->Unit(benchmark::kMillisecond);
} // namespace
