/* libmorva's plain C interface, for C and for other languages' foreign
 * function interfaces. The same conversions as the C++ interface
 * (morva/morva.h, whose first comment says what they do); nothing is
 * thrown across it.
 *
 * Every function that can fail returns MORVA_OK or an error code; the
 * calling thread's last error message (morva_error_message) then says
 * why, naming the option word or the file. A conversion's result is an
 * opaque handle: read it with the accessors, free it with morva_free.
 *
 *     morva_conversion *c;
 *     const char *options[] = {"-y", "-z", "--nfc"};
 *     if (morva_convert_file("tlg0012.txt", options, 3, &c) != MORVA_OK) {
 *         fprintf(stderr, "%s\n", morva_error_message());
 *         return 1;
 *     }
 *     size_t size;
 *     const char *text = morva_text(c, &size);
 *     fwrite(text, 1, size, stdout);
 *     morva_free(c);
 *
 * Thread safety: any thread may call any function; conversions run one at
 * a time per process (a second caller waits).
 */
#ifndef MORVA_MORVA_C_H
#define MORVA_MORVA_C_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    MORVA_OK = 0,
    MORVA_ERROR_OPTIONS = 1, /* an option word that the library does not take */
    MORVA_ERROR_FILE = 2,    /* the input file cannot be opened or is no file */
    MORVA_ERROR_FAILED = 3,  /* the conversion failed: its messages say why */
    MORVA_ERROR_MEMORY = 4,  /* out of memory or another system failure */
    MORVA_ERROR_ARGUMENT = 5 /* a null pointer where one is needed */
};

typedef struct morva_conversion morva_conversion;

/* Converts size bytes of Beta Code at data with option_count option words
 * (the program's, e.g. "-r", "-y", "--nfc"; options may be NULL when
 * option_count is 0). On MORVA_OK or MORVA_ERROR_FAILED *result holds the
 * conversion, to be freed with morva_free; otherwise *result is NULL. */
int morva_convert(const char *data, size_t size, const char *const *options, size_t option_count,
                  morva_conversion **result);

/* The same for the file at path. */
int morva_convert_file(const char *path, const char *const *options, size_t option_count,
                       morva_conversion **result);

/* The converted UTF-8 text (not NUL-terminated inside: use *size, which
 * may be NULL; a NUL byte follows the text). */
const char *morva_text(const morva_conversion *conversion, size_t *size);
/* What the program would have printed, NUL-terminated; "" for nothing. */
const char *morva_messages(const morva_conversion *conversion);
/* The program's exit status: 0, or 1 after a failure. */
int morva_status(const morva_conversion *conversion);
void morva_free(morva_conversion *conversion);

/* Why the calling thread's last call failed; "" after a success. */
const char *morva_error_message(void);
/* The converter's version, "1.9". */
const char *morva_version(void);

#ifdef __cplusplus
}
#endif

#endif
