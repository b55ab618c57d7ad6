// The page script. Each piece of the page joins by replacing its group in the
// parts given to `boot`.

import { boot } from './boot.js';
import { absent_parts } from './parts.js';

boot(absent_parts());
