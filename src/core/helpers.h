// The shared text, amount and date routines, for files that use both.
#pragma once

#include "core/amounttext.h"
#include "core/daycount.h"
