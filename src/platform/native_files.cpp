#include "platform/native_files.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

std::string error_text(int error) { return error != 0 ? std::strerror(error) : "input/output error"; }

namespace {

std::string read_all(std::FILE* file)
{
    std::string bytes;
    char chunk[64 * 1024];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    return bytes;
}

// A name for the temporary file beside `target` that no file has yet.
std::filesystem::path temporary_beside(const std::filesystem::path& target)
{
    std::random_device random;
    for (;;) {
        std::filesystem::path temporary = target;
        temporary += ".tmp-" + std::to_string(random());
        std::error_code ignored;
        if (!std::filesystem::exists(temporary, ignored)) return temporary;
    }
}

} // namespace

FileBytes read_file_bytes(const std::string& utf8_name)
{
    errno = 0;
    std::FILE* file = open_file(path_from_utf8(utf8_name), "rb");
    if (file == nullptr) return {"", "cannot open: " + error_text(errno)};
    FileBytes read{read_all(file), ""};
    if (std::ferror(file)) read.error = "cannot read: " + error_text(errno);
    std::fclose(file);
    return read;
}

FileBytes read_stream_bytes(std::FILE* stream)
{
    use_binary_mode(stream);
    errno = 0;
    FileBytes read{read_all(stream), ""};
    if (std::ferror(stream)) read.error = "cannot read: " + error_text(errno);
    return read;
}

std::string write_file_atomically(const std::string& utf8_name, const std::string& bytes)
{
    const std::filesystem::path target = path_from_utf8(utf8_name);
    const std::filesystem::path temporary = temporary_beside(target);
    errno = 0;
    std::FILE* file = open_file(temporary, "wb");
    if (file == nullptr) return "cannot write: " + error_text(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && flush_to_disk(file);
    int error_number = errno;
    const bool closed = std::fclose(file) == 0;
    if (error_number == 0) error_number = errno;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write: " + error_text(error_number);
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write: " + error.message();
    }
    return "";
}
