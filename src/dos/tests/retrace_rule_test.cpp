// When video stores wait for horizontal retrace, and what CGASNOWCHK says.
#include <gtest/gtest.h>

#include "dos/retrace_rule.h"

namespace sentrik::dos {
namespace {

TEST(RetraceRule, CgasnowchkValues) {
  // The first two rows tell an unset variable from an empty one, with the same result. 'N' is not
  // a way to forbid waiting: it falls through to no override, as '1' does.
  const struct {
    bool set;
    char first;
    RetraceOverride expected;
  } cases[] = {
      {false, 0, RetraceOverride::kNone},   {true, 0, RetraceOverride::kNone},
      {true, 'Y', RetraceOverride::kForce}, {true, 'y', RetraceOverride::kForce},
      {true, 'T', RetraceOverride::kForce}, {true, 't', RetraceOverride::kForce},
      {true, 'F', RetraceOverride::kForbid}, {true, 'f', RetraceOverride::kForbid},
      {true, 'N', RetraceOverride::kNone},  {true, '1', RetraceOverride::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(retrace_override(c.set, c.first), c.expected) << c.set << " '" << c.first << "'";
}

TEST(RetraceRule, OnlyAPlainCgaIn80ColumnsWaitsUnlessTold) {
  // Mode 1 on a CGA shows that the adapter alone does not decide, and mode 3 on the other colour
  // adapters that the mode alone does not either.
  const struct {
    Adapter adapter;
    uint8_t mode;
    bool waits;
  } cases[] = {
      {Adapter::kCga, 3, true},         {Adapter::kCga, 2, true},
      {Adapter::kCga, 1, false},        {Adapter::kEga, 3, false},
      {Adapter::kVga, 3, false},        {Adapter::kMcga, 3, false},
      {Adapter::kMonochrome, 7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waits_for_retrace(c.adapter, c.mode, RetraceOverride::kNone), c.waits)
        << static_cast<int>(c.adapter) << " mode " << int{c.mode};
    // Trying both overrides on each row covers forcing where the rule says no and forbidding where
    // it says yes.
    EXPECT_TRUE(waits_for_retrace(c.adapter, c.mode, RetraceOverride::kForce));
    EXPECT_FALSE(waits_for_retrace(c.adapter, c.mode, RetraceOverride::kForbid));
  }
}

}  // namespace
}  // namespace sentrik::dos
