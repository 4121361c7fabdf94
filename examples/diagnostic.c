/* The diagnostics example of the README: an error at line 12, column 14 of
 * src/m.q (the end of "let x = 1", where the ';' is missing), with a
 * suggestion. Run it in examples/diagnostics:
 *
 *     cd examples/diagnostics && nolva_diagnostic_example
 *
 * The printer reads line 12 back from src/m.q for the snippet. The record
 * has one suggestion field, which the printer shows twice: as the
 * suggestion and as the hint. */
#include <qel_diagnostic.h>

int main(void) {
    qel_diagnostic_set_colors(false);
    qel_error_at_location_with_suggestion(QEL_ERR_SYNTAX, "src/m.q", 12, 14, "expected ';'",
                                          "add ';' after the expression");
    return 0;
}
