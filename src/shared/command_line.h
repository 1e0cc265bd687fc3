#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// What the companion programs' command lines share besides reading the
// options (shared/option_reader.h): the arguments, and how messages and
// errors are reported.

// The arguments after the program's name, as UTF-8: on Windows from the
// wide ones (the program's entry is wmain), elsewhere the bytes as given.
#ifdef _WIN32
std::vector<std::string> arguments_of(int argc, wchar_t* argv[]);
#else
std::vector<std::string> arguments_of(int argc, char* argv[]);
#endif

// Where a message points: a file, and a line of it (0 for none).
struct FilePlace {
    std::string file;
    std::size_t line = 0;
};

// A message on `err` in the GNU form: "FILE:LINE: message" where it points
// at a line, "PROGRAM: FILE: message" where it does not.
void report_at(std::FILE* err, const char* program, const FilePlace& place, const std::string& message);

// A wrong command line, on `err`: what is wrong, and where to read more.
void report_command_line_error(std::FILE* err, const char* program, const std::string& error);

// Binary data refused on a terminal, on `err`: "PROGRAM: standard output is
// a terminal: WHAT is not written to one; ...".
void report_binary_to_terminal(std::FILE* err, const char* program, const char* what);

// A file operand as messages name it: "<stdin>" for "-".
std::string shown_file_name(const std::string& operand);

// Every run of a companion program ends here: output that could not be
// written turns any status into 1, said on `err` as "PROGRAM: write error: ...".
int finish_output(const char* program, int status, std::FILE* out, std::FILE* err);

// --help: the usage, then the body, on `out`; the run finished as above.
int print_help(const char* program, const char* usage, const char* body, std::FILE* out, std::FILE* err);

// --version: "PROGRAM VERSION" on `out`; the run finished as above.
int print_version(const char* program, const char* version, std::FILE* out, std::FILE* err);
