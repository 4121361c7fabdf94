/* A minimal check macro for the C API programs: counts failures and reports
 * each on standard output (standard error may be under test). */
#ifndef NOLVA_C_API_CHECK_H
#define NOLVA_C_API_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stdout, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

#endif
