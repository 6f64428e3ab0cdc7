#include "store/XiType.h"
#include <gtest/gtest.h>
