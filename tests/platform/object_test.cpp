/*
 * Checks that a Ref reads false once its object's scope has ended.
 */
#include <gtest/gtest.h>

#include "vexa/platform/scene/ref.h"

namespace {
TEST(RefTest, ReadsAbsentAfterFree) {
  platform::Ref<platform::Object> ref;
  {
    platform::Object o("a");
    ref = &o;
    EXPECT_TRUE(ref);
  }
  EXPECT_FALSE(ref);
}
}  // namespace
