#include "MapFixtures.h"
