#include "family.h"
