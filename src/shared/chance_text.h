#pragma once

#include <string>

// A chance given as its natural logarithm, shown in one significant digit:
// "3e-12", "1e-2"; chances of 1 and more show as "1". What tolmsg-table find
// and tolmsg-pointers show as a finding's chance.
std::string chance_text(double ln_chance);
