// Filled in with the tests of this part of the game.
#include <gtest/gtest.h>
