// The CRC-32's speed over 64 KiB and 16 MiB, in bytes a second.

#include <benchmark/benchmark.h>

#include <string>

#include "shared/crc32.h"

namespace {

void BM_crc32(benchmark::State& state)
{
    std::string bytes(static_cast<std::size_t>(state.range(0)), '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 2654435761u >> 24);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_crc32)->Arg(64 << 10)->Arg(16 << 20);

} // namespace
