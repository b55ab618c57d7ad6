// Status and Result are header-only; this file gives the module a translation
// unit so it builds as a library like every other folder.
#include "base/status.h"
