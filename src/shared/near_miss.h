#pragma once

#include <string>
#include <vector>

// The characters a translator may have meant by a character that the table
// cannot write, closest first, each as UTF-8 (the ellipsis's is three
// characters): the other case of a letter (e, E), the full-width or
// half-width form (Ａ and A, ｶ and カ, the ideographic space and a space),
// and the plain form of a typographic quote, apostrophe, dash or ellipsis
// (’ and ', “ and ", — and -, … and ...) or the other way round. The
// encoder names the first that the table writes in its error, and
// `tolmsg-insert --fold` writes it.
std::vector<std::string> near_misses(char32_t point);
