/*
 * Checks that version, ABI version and ping all return the same pointer to one four-character
 * version string.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nolva_render.h"

TEST(Identity, OneStaticVersionText) {
    EXPECT_STREQ(nolva_render_version(), "3A.0");
    EXPECT_EQ(std::strlen(nolva_render_version()), 4u);
    EXPECT_EQ(nolva_ravuzo_abi_version(), nolva_render_version());
    EXPECT_EQ(nolva_ravuzo_ping(), nolva_render_version());
}
