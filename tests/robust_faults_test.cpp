// Placeholder while the file is written.
#include <gtest/gtest.h>
