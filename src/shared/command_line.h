#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// What the companion programs' command lines share: operands and options of
// the GNU form, "--name value" or "--name=value", in any order, "--" ending
// the options so that an operand may start with '-' ("-" alone is an operand:
// standard input or output).

// The arguments after the program's name, as UTF-8: on Windows from the
// wide ones (the program's entry is wmain), elsewhere the bytes as given.
#ifdef _WIN32
std::vector<std::string> arguments_of(int argc, wchar_t* argv[]);
#else
std::vector<std::string> arguments_of(int argc, char* argv[]);
#endif

// Whether args[k] is an operand: after "--", "-", empty, or not starting '-'.
bool is_operand(const std::string& arg, bool options_ended);

// The option at args[k], which takes a value: its name and value, moving `k`
// past what it took; or an error ("--name needs a value").
struct OptionWithValue {
    std::string name, value, error;
};
OptionWithValue option_with_value(const std::vector<std::string>& args, std::size_t& k);

// A file operand as messages name it: "<stdin>" for "-".
std::string shown_file_name(const std::string& operand);

// Every run of a companion program ends here: output that could not be
// written turns any status into 1, said on `err` as "PROGRAM: write error: ...".
int finish_output(const char* program, int status, std::FILE* out, std::FILE* err);
