// The records are plain aggregates; this unit gives the module its archive.
#include "pcbooks/pc_book.h"
