/*
 * Helpers the companion programs share for reading their arguments and reporting on standard error
 * in one style. Each print ends in finish_output, which turns a failed flush or a stream error
 * into exit status 1 with a message.
 */
#include "shared/command_line.h"

#include <cerrno>

#include "platform/native_files.h"

#ifdef _WIN32
std::vector<std::string> arguments_of(int argc, wchar_t* argv[])
{
    std::vector<std::string> args;
    // Wide arguments are converted to UTF-8; on both platforms argv[0], the program itself, is
    // skipped.
    for (int i = 1; i < argc; ++i) args.push_back(utf8_from_wide(argv[i]));
    return args;
}
#else
std::vector<std::string> arguments_of(int argc, char* argv[]) { return {argv + 1, argv + argc}; }
#endif

void report_at(std::FILE* err, const char* program, const FilePlace& place, const std::string& message)
{
    // A place with a line number is reported as file:line; without one the program name leads,
    // then the file.
    if (place.line > 0) {
        std::fprintf(err, "%s:%zu: %s\n", place.file.c_str(), place.line, message.c_str());
    } else {
        std::fprintf(err, "%s: %s: %s\n", program, place.file.c_str(), message.c_str());
    }
}

void report_command_line_error(std::FILE* err, const char* program, const std::string& error)
{
    std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", program, error.c_str(), program);
}

void report_binary_to_terminal(std::FILE* err, const char* program, const char* what)
{
    std::fprintf(err, "%s: standard output is a terminal: %s is not written to one; send it to a file or a pipe\n",
                 program, what);
}

std::string shown_file_name(const std::string& operand) { return operand == "-" ? "<stdin>" : operand; }

int finish_output(const char* program, int status, std::FILE* out, std::FILE* err)
{
    // errno is cleared first, so the error text reported belongs to this flush and not to an
    // earlier call.
    errno = 0;
    // ferror also catches a failure from an earlier write to the stream, even when the flush
    // itself succeeds.
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "%s: write error: %s\n", program, error_text(errno).c_str());
    return 1;
}

int print_help(const char* program, const char* usage, const char* body, std::FILE* out, std::FILE* err)
{
    std::fputs(usage, out);
    std::fputs(body, out);
    return finish_output(program, 0, out, err);
}

int print_version(const char* program, const char* version, std::FILE* out, std::FILE* err)
{
    std::fprintf(out, "%s %s\n", program, version);
    return finish_output(program, 0, out, err);
}
