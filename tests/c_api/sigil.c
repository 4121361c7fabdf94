/* Drives the sigil API from C11 through the shared library. */
#define _POSIX_C_SOURCE 200809L

#include <qel_sigil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "check.h"

static const char kText[] =
    "# written by the c api test\n"
    "format = qel.sigil.v1\n"
    "ravuzo_scope = local\n"
    "semantic_hash = 0123456789abcdef\n"
    "[web_routes]\n"
    "route_count = 1\n"
    "[web_route.1]\n"
    "route_id = home\n"
    "method = get\n"
    "path = /\n"
    "handler = index\n"
    "module = web\n"
    "route_hash = fedcba9876543210\n";

static void sigil_api(const char *path) {
    qel_sigil_document doc;
    /* Lenient: the lower-case method is a warning. */
    CHECK(qel_sigil_parse_file(path, QEL_SIGIL_MODE_LENIENT, &doc));
    CHECK(strcmp(doc.source_path, path) == 0);
    CHECK(strcmp(doc.format, "qel.sigil.v1") == 0);
    CHECK(doc.has_web_routes && doc.route_count == 1);
    CHECK(doc.entries.count == 10 && doc.entries.items[9].line == 13);
    CHECK(doc.routes.count == 1 && doc.routes.items[0].index == 1);
    CHECK(strcmp(doc.routes.items[0].route_id, "home") == 0);
    CHECK(doc.diagnostics.count == 1);
    if (doc.diagnostics.count == 1) {
        const qel_sigil_diag *d = &doc.diagnostics.items[0];
        CHECK(d->severity == QEL_SIGIL_SEVERITY_WARNING && d->kind == QEL_SIGIL_DIAG_TYPE);
        CHECK(strcmp(qel_sigil_diag_kind_str(d->kind), "type") == 0);
    }
    CHECK(!qel_sigil_document_has_errors(&doc));

    /* The same document judged strictly, into a caller's table. */
    static qel_sigil_validation_table table;
    /* Strict judging of the same document turns the method warning into an error; collect puts it
       into the caller's table, while validate adds it to the document, raising its diagnostics
       from 1 to 2. */
    CHECK(qel_sigil_validate_collect(&doc, QEL_SIGIL_MODE_STRICT, &table));
    CHECK(table.count == 1 && table.results[0].severity == QEL_SIGIL_SEVERITY_ERROR);
    CHECK(strncmp(table.results[0].message, "web route has invalid method", 28) == 0);
    CHECK(!qel_sigil_validate(&doc, QEL_SIGIL_MODE_STRICT));
    CHECK(doc.diagnostics.count == 2 && qel_sigil_document_has_errors(&doc));

    qel_sigil_document_dispose(&doc);
    CHECK(doc.entries.items == NULL && doc.diagnostics.count == 0);
    /* A second dispose on an already emptied document must be harmless. */
    qel_sigil_document_dispose(&doc);

    /* Strict parsing rejects the same file, and the document is still disposed after the failed
       parse. */
    CHECK(!qel_sigil_parse_file(path, QEL_SIGIL_MODE_STRICT, &doc));
    qel_sigil_document_dispose(&doc);
    CHECK(!qel_sigil_parse_file(NULL, 0, &doc));
    CHECK(strcmp(qel_sigil_diag_kind_str(99), "unknown") == 0);
}

int main(void) {
    /* A writable array, because mkstemp rewrites the XXXXXX in place. */
    char path[] = "/tmp/nolva-sigil-capi-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        perror("mkstemp");
        return 1;
    }
    /* Writes the text without the array's terminating NUL. */
    size_t len = sizeof kText - 1;
    if (write(fd, kText, len) != (ssize_t)len) {
        perror("write");
        close(fd);
        unlink(path);
        return 1;
    }
    close(fd);
    sigil_api(path);
    unlink(path);
    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    puts("c api sigil: ok");
    return 0;
}
