/* Drives the diagnostics API from C11 through the shared library. Standard
 * error is pointed at a temporary file for the printing part. */
#define _POSIX_C_SOURCE 200809L
#include <qel_diagnostic.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "check.h"

/* Writes `text` to a fresh temporary file; its path goes to `path`. */
static int make_file(char *path, size_t size, const char *text) {
    /* mkstemp replaces the XXXXXX and needs the template in writable memory, so size must hold it
       whole; callers pass 64 bytes. */
    snprintf(path, size, "/tmp/nolva-c-diag-XXXXXX");
    int fd = mkstemp(path);
    if (fd < 0) return -1;
    size_t len = strlen(text);
    /* A short write counts as failure; empty text writes nothing and succeeds, which printing()
       relies on. */
    int ok = write(fd, text, len) == (ssize_t)len;
    close(fd);
    return ok ? 0 : -1;
}

/* The whole contents of `path` in `out`, cut at `size` - 1 bytes. */
static void slurp(const char *path, char *out, size_t size) {
    FILE *f = fopen(path, "rb");
    size_t got = 0;
    if (f) {
        /* Reads at most size - 1 bytes to leave room for the terminator; a file that cannot be
           opened gives an empty string. */
        got = fread(out, 1, size - 1, f);
        fclose(f);
    }
    out[got] = '\0';
}

static void tables(void) {
    CHECK(strcmp(qel_error_string(QEL_ERR_SYNTAX), "Syntax error") == 0);
    /* Out-of-range codes fall back to fixed texts instead of failing. */
    CHECK(strcmp(qel_error_string(5), "Unknown error") == 0);
    CHECK(strcmp(qel_diagnostic_level_text(QEL_DIAG_NOTE), "note") == 0);
    CHECK(strcmp(qel_diagnostic_level_text(9), "diagnostic") == 0);
}

static void source_lines(const char *src) {
    char *line = qel_read_source_line(src, 2);
    CHECK(line != NULL && strcmp(line, "let x = 1") == 0);
    free(line);
    CHECK(qel_read_source_line(src, 9) == NULL);
    CHECK(qel_read_source_line(NULL, 1) == NULL);
}

static void printing(const char *src) {
    char err_path[64];
    if (make_file(err_path, sizeof err_path, "") != 0) {
        CHECK(0);
        return;
    }
    /* Flushed before the swap so nothing written earlier lands in the capture file. */
    fflush(stderr);
    /* The duplicate of descriptor 2 is what restores standard error afterwards. */
    int saved = dup(STDERR_FILENO);
    FILE *sink = fopen(err_path, "wb");
    CHECK(sink != NULL && saved >= 0);
    if (!sink || saved < 0) return;
    dup2(fileno(sink), STDERR_FILENO);

    /* Colour off keeps the output to plain bytes that compare exactly with the expected text. */
    qel_diagnostic_set_colors(false);
    CHECK(!qel_diagnostic_colors_enabled());
    qel_diagnostic d;
    /* Zeroing leaves every field not set below empty. */
    memset(&d, 0, sizeof d);
    d.level = QEL_DIAG_WARNING;
    d.message = "unused binding";
    d.file = src;
    d.line = 2;
    d.column = 5;
    d.code_text = "W1";
    qel_diagnostic_emit(&d);
    qel_error_printf(QEL_ERR_FILE_READ, "cannot read %s (%d)", "x.q", 2);
    qel_hint(NULL);

    /* Flushed again before restoring, so all the library wrote reaches the file. */
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    fclose(sink);

    /* The caret sits under column 5 of the quoted line, and a null hint prints as the word "hint". */
    char expected[1024];
    snprintf(expected, sizeof expected,
             "qel: %s:2:5: warning: unused binding [W1]\n"
             "  --> %s:2:5\n"
             "     |\n"
             "   2 | let x = 1\n"
             "     |     ^\n"
             "qel: error: cannot read x.q (2) [Error reading file]\n"
             "qel: hint: hint\n",
             src, src);
    char got[1024];
    slurp(err_path, got, sizeof got);
    CHECK(strcmp(got, expected) == 0);
    /* Shows both texts on mismatch, on standard output as the check macro does. */
    if (strcmp(got, expected) != 0) printf("got:\n%s\nexpected:\n%s\n", got, expected);
    remove(err_path);
}

int main(void) {
    char src[64];
    if (make_file(src, sizeof src, "fn main\r\nlet x = 1\r\n") != 0) {
        printf("cannot create a temporary file\n");
        return 1;
    }
    tables();
    source_lines(src);
    printing(src);
    remove(src);
    if (failures) printf("%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
