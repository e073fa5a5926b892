// Prints one group of morva's options from the option table, blank-
// separated, so that the completion check holds packaging/morva.bash to it:
//   letters          the one-letter options that convert
//   tracing          the one-letter options that trace
//   long             every long option
//   long-converting  the long options that set a flag (morva-corpus passes
//                    them on after "--")
#include <cstdio>
#include <cstring>

#include "option_table.h"

namespace {

bool in_group(const option_row &row, const char *group)
{
    const bool traces = (row.traits & OPTION_TRACES) != 0;
    if (std::strcmp(group, "letters") == 0)
        return !is_long_option(row) && !traces;
    if (std::strcmp(group, "tracing") == 0)
        return !is_long_option(row) && traces;
    if (std::strcmp(group, "long") == 0)
        return is_long_option(row);
    if (std::strcmp(group, "long-converting") == 0)
        return is_long_option(row) && row.kind == option_kind::flag;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: option_words letters|tracing|long|long-converting\n", stderr);
        return 2;
    }
    const char *separator = "";
    for (const option_row &row : morva_options)
        if (in_group(row, argv[1])) {
            std::printf("%s%s", separator, row.word);
            separator = " ";
        }
    std::puts("");
    return 0;
}
