// The cost floor for one run of tolmsg-insert with --output and --patch: read
// the whole image, write a copy of it the way the project writes every file
// (a temporary file beside it, handed to the disk, renamed into place), and
// compute a CRC-32 over it twice (the patch holds the source's and the
// target's). Nothing is decoded, walked or encoded.
//
//   insert_floor IMAGE COPY

#include <cstdio>

#include "shared/crc32.h"
#include "platform/native_files.h"

int main(int argc, char* argv[])
{
    if (argc != 3) return 2;
    const FileBytes image = read_file_bytes(argv[1]);
    if (!image.error.empty()) return 1;
    if (!write_file_atomically(argv[2], image.bytes).empty()) return 1;
    const std::uint32_t crc = crc32(image.bytes) ^ crc32(image.bytes);
    return crc == 0 ? 0 : 1;
}
