// The page script. Each piece of the page joins by giving its members to
// `with_parts` (see parts.js).

import { boot } from './boot.js';
import { with_parts } from './parts.js';

boot(with_parts({}));
