#include "base/no_destructor.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro {
namespace {

struct Counted {
  Counted(int* destroyed, std::string name) : destroyed(destroyed), name(std::move(name)) {}
  ~Counted() { ++*destroyed; }
  int* destroyed;
  std::string name;
};

TEST(NoDestructor, BuildsInPlaceAndNeverDestroys) {
  int destroyed = 0;
  {
    NoDestructor<Counted> held(&destroyed, "pool");
    EXPECT_EQ(held->name, "pool");
    held->name += " 2";
    EXPECT_EQ((*held).name, "pool 2");
  }
  // The holder is gone; what it held was never torn down.
  EXPECT_EQ(destroyed, 0);
}

}  // namespace
}  // namespace tavro
