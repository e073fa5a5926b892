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
 * The line records of a file or of a whole disc come by a callback, one
 * call per line, in order, during the read (see morva_read_lines below);
 * the disc's tables and catalogue come as JSON text.
 *
 *     static int print_line(const morva_line *line, void *context)
 *     {
 *         printf("%s\t%s\n", morva_line_urn(line), morva_line_text(line, NULL));
 *         return 0;   (nonzero: no more lines)
 *     }
 *     morva_line_options how = MORVA_LINE_OPTIONS_INIT;
 *     how.tables = "disc";   (the directory of AUTHTAB.DIR, for the names)
 *     if (morva_read_lines("disc/TLG0012.TXT", &how, print_line, NULL) != MORVA_OK)
 *         fprintf(stderr, "%s\n", morva_error_message());
 *
 * Thread safety: any thread may call any function; conversions run one at
 * a time per process (a second caller waits, also while a callback of
 * another thread's read runs: a callback must not start a conversion).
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
    MORVA_ERROR_ARGUMENT = 5, /* a null pointer where one is needed, or a value out of range */
    MORVA_STOPPED = 6         /* the line callback returned nonzero: no more lines were passed */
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

/* ---- Line records ----
 * A line of a corpus file, the fields of the JSON Lines export of
 * `morva-export --format jsonl`: its CTS URN, author and work ids and
 * names, its citation (the work's levels, outermost first: a name such as
 * "Book" and a value such as "1"), its passage (the values joined by "."),
 * whether it is a heading, and its text (UTF-8). A morva_line and every
 * string it gives are valid only during the callback that receives it. */
typedef struct morva_line morva_line;

const char *morva_line_urn(const morva_line *line);       /* "urn:cts:greekLit:tlg0012.tlg001:1.1" */
const char *morva_line_author_id(const morva_line *line); /* "0012" */
const char *morva_line_author_name(const morva_line *line); /* "" when the tables lack it */
const char *morva_line_work_id(const morva_line *line);   /* "001" */
const char *morva_line_title(const morva_line *line);     /* "" when the tables lack it */
const char *morva_line_passage(const morva_line *line);   /* "1.1" */
int morva_line_head(const morva_line *line);              /* 1 for a heading, else 0 */
/* The text, NUL-terminated; *size (when size is not NULL) its length. */
const char *morva_line_text(const morva_line *line, size_t *size);
/* The citation's levels: their number, and level i's name and value
 * (NULL for an i past the last). */
size_t morva_line_level_count(const morva_line *line);
const char *morva_line_level_name(const morva_line *line, size_t i);
const char *morva_line_level_value(const morva_line *line, size_t i);

/* Called with every line; a nonzero return passes no more lines (the file
 * is still read to its end, and the read returns MORVA_STOPPED). */
typedef int (*morva_line_callback)(const morva_line *line, void *context);

enum { MORVA_LANGUAGE_FROM_NAME = 0, MORVA_GREEK = 1, MORVA_LATIN = 2 };
enum { MORVA_FORM_NFC = 0, MORVA_FORM_NFD = 1, MORVA_FORM_RAW = 2 };

typedef struct morva_line_options {
    /* MORVA_LANGUAGE_FROM_NAME: as morva-corpus chooses it, by the
     * tables' AUTHTAB.DIR, else the name (TLG Greek, LAT and CIV Latin),
     * else the text, else Greek; "-r" among the options makes it Latin
     * (beside MORVA_GREEK: MORVA_ERROR_OPTIONS) */
    int language;
    int form;                   /* MORVA_FORM_NFC, MORVA_FORM_NFD or MORVA_FORM_RAW */
    const char *const *options; /* the program's option words (no --nfc, --nfd) */
    size_t option_count;
    const char *tables;         /* the disc directory for the names, or NULL */
    /* NULL: a record per line; a level ("chapter", or its letter "y"): a
     * record per citable unit of it, its lines joined (see morva.h) */
    const char *unit;
} morva_line_options;
#define MORVA_LINE_OPTIONS_INIT {MORVA_LANGUAGE_FROM_NAME, MORVA_FORM_NFC, NULL, 0, NULL, NULL}

/* Reads the lines of the corpus file at path (options NULL: the defaults
 * of MORVA_LINE_OPTIONS_INIT). MORVA_ERROR_FILE for a path that is no
 * readable file or tables that are no directory, MORVA_ERROR_OPTIONS for
 * the options, MORVA_ERROR_FAILED when the
 * conversion failed. What the read would have printed (a report of the
 * tables, text before the first citation) is morva_read_messages(). */
int morva_read_lines(const char *path, const morva_line_options *options, morva_line_callback each,
                     void *context);
/* The lines of every text file of the disc directory, in the order of
 * their names, with the disc's tables (options->tables is not used). */
int morva_disc_read_lines(const char *directory, const morva_line_options *options, morva_line_callback each,
                          void *context);
/* The messages of the calling thread's last read, NUL-terminated. */
const char *morva_read_messages(void);

/* ---- The disc's tables and catalogue ----
 * As JSON text in *json, to be freed with morva_free_text: the tables
 * (AUTHTAB.DIR and the ID tables, the listing of `morva-corpus --list
 * --json`) and the catalogue (the rows of morva-corpus's catalogue.json,
 * with "outputs" empty, and its problems). MORVA_ERROR_FILE for a
 * directory that is none. */
int morva_disc_tables_json(const char *directory, char **json);
int morva_disc_catalogue_json(const char *directory, char **json);
void morva_free_text(char *text);

/* Why the calling thread's last call failed; "" after a success. */
const char *morva_error_message(void);
/* The converter's version, "1.9". */
const char *morva_version(void);

#ifdef __cplusplus
}
#endif

#endif
