#include "records/book.h"
