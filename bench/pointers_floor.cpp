// The cost floor for one run of tolmsg-pointers: read the whole image and
// sum it as 32-bit words. Nothing is walked, compared or looked up.
//
//   pointers_floor IMAGE

#include <cstdint>
#include <cstring>

#include "platform/native_files.h"

int main(int argc, char* argv[])
{
    if (argc != 2) return 2;
    const FileBytes image = read_file_bytes(argv[1]);
    if (!image.error.empty()) return 1;
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at + 4 <= image.bytes.size(); at += 4) {
        std::uint32_t word;
        std::memcpy(&word, image.bytes.data() + at, 4);
        sum += word;
    }
    return sum == 0x12345678 ? 1 : 0;
}
