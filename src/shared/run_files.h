#pragma once

#include <string>
#include <vector>

// The files a run reads and writes, as its command line names them. Among
// the inputs "-" is standard input; among the outputs, standard output.

// What keeps a run from starting, checked before anything is read: an
// output that is one of the inputs (by identity: the same file under any
// name, standard input included when it is a file), or two outputs that
// are one file. The error, naming both, for a wrong command line; empty
// when there is none. A character device (a terminal, /dev/null) is no
// file to lose: it may be named more than once.
std::string outputs_clash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// Whether an output goes to standard output: "-", or a name that leads to
// what standard output is open on (/dev/stdout, /proc/self/fd/1, the file
// standard output was sent to).
bool is_standard_output(const std::string& output);

// Whether bytes sent to `output` would reach a terminal: it goes to standard
// output, and that is a terminal. An image, a patch or a table is refused
// there, as gzip refuses to write its data on one.
bool binary_to_terminal(const std::string& output);
