/* A C program on libmorva's installed header alone: converts the file of
 * its first argument with the option words after it and writes the text
 * to standard output; a failure's message goes to standard error. */
#include <stdio.h>

#include <morva/morva_c.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: convert_file FILE [OPTION...]\n");
        return 2;
    }
    morva_conversion *conversion = NULL;
    const int code = morva_convert_file(argv[1], (const char *const *)(argv + 2), (size_t)(argc - 2), &conversion);
    if (code != MORVA_OK) {
        fprintf(stderr, "error %d: %s\n", code, morva_error_message());
        morva_free(conversion);
        return 1;
    }
    size_t size = 0;
    const char *text = morva_text(conversion, &size);
    const int written = fwrite(text, 1, size, stdout) == size;
    morva_free(conversion);
    return written ? 0 : 1;
}
