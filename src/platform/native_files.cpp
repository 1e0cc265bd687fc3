/*
 * Reads whole files or streams into FileBytes, and writes files through StagedFile, leaning on the
 * platform's stage_target, replace_target, write_directly and forget_temporary. A StagedFile goes
 * through stage_file or stage_standard_output, then commit_staged_file or discard_staged_file, and
 * ends unstaged either way. The destructor and move assignment discard whatever is still staged,
 * so a temporary file is removed unless a commit put it in place.
 */
#include "platform/native_files.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/native_files_writing.h"

// A failed read that left errno at 0 still gets a readable reason.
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

} // namespace

FileBytes read_file_bytes(const std::string& utf8_name)
{
    // Cleared so that a stale errno from an earlier call is not reported as this failure's reason.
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

std::filesystem::path temporary_name_beside(const std::filesystem::path& target)
{
    static std::random_device random;
    std::filesystem::path temporary = target;
    // For example "data.bin" becomes "data.bin.tmp-3141592"; a name already taken is retried by
    // the exclusive-create loops that use this.
    temporary += ".tmp-" + std::to_string(random());
    return temporary;
}

StagedFile::~StagedFile() { discard_staged_file(*this); }

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        // This object's own temporary goes first, or it would be left on disk.
        discard_staged_file(*this);
        target = std::move(other.target);
        temporary = std::move(other.temporary);
        direct = other.direct;
        direct_bytes = std::move(other.direct_bytes);
        descriptor = other.descriptor;
        staged = other.staged;
        // Cleared so that the moved-from object's destructor does not remove the file now owned
        // here.
        other.temporary.clear();
        other.staged = false;
    }
    return *this;
}

void discard_staged_file(StagedFile& staged)
{
    if (!staged.temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(staged.temporary, ignored);
        forget_temporary(staged.temporary);
        staged.temporary.clear();
    }
    staged.direct_bytes.clear();
    staged.staged = false;
}

std::string stage_file(const std::string& utf8_name, std::string_view bytes, StagedFile& staged)
{
    discard_staged_file(staged);
    const std::string error = stage_target(path_from_utf8(utf8_name), bytes, staged);
    if (!error.empty()) {
        // stage_target may have set fields before failing; this leaves nothing staged.
        discard_staged_file(staged);
        return error;
    }
    // A regular file's bytes already sit in the temporary file.
    if (staged.direct) staged.direct_bytes.assign(bytes);
    staged.staged = true;
    return "";
}

void stage_standard_output(std::string_view bytes, StagedFile& staged)
{
    discard_staged_file(staged);
    staged.target = "-";
    staged.direct = true;
    // With stdout's descriptor, write_directly flushes stdout first, so these bytes follow what
    // was printed.
    staged.descriptor = fileno(stdout);
    staged.direct_bytes.assign(bytes);
    staged.staged = true;
}

std::string commit_staged_file(StagedFile& staged)
{
    if (!staged.staged) return cannot_write("nothing staged");
    const std::string error = staged.direct ? write_directly(staged) : replace_target(staged);
    // Once renamed, the temporary file is the target: nothing to remove.
    if (error.empty() && !staged.temporary.empty()) {
        forget_temporary(staged.temporary);
        staged.temporary.clear();
    }
    // After a failed rename this removes the temporary still there.
    discard_staged_file(staged);
    return error;
}

std::string write_file_atomically(const std::string& utf8_name, const std::string& bytes)
{
    StagedFile staged;
    const std::string error = stage_file(utf8_name, bytes, staged);
    return error.empty() ? commit_staged_file(staged) : error;
}
