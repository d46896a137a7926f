#include "Toolkit/List/LogicalId.hpp"
