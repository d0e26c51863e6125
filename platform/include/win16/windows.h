// The whole API surface the application sees.
#pragma once

#include "win16/types.h"
#include "win16/kernel.h"
#include "win16/gdi.h"
#include "win16/user.h"
