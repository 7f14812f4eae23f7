#pragma once

// Every operating-system service of the platform layer at once, for code that uses several; code that
// needs one facility includes its header.

#include "core/platform/files.h"
#include "core/platform/machine.h"
#include "core/platform/process.h"
#include "core/platform/text_codec.h"
#include "core/platform/time_locale.h"
