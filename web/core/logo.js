// The logo: an amber peak with a lightning bolt on a dark rounded square.

import { raw } from './escape_html.js';

export function logo() {
  return raw(
    '<svg class="logo" viewBox="0 0 128 128">' +
      '<defs><linearGradient id="logo-g" x1="0" y1="0" x2="0.4" y2="1">' +
      '<stop offset="0" stop-color="#ffd27a"/><stop offset="1" stop-color="#f08a24"/></linearGradient></defs>' +
      '<rect x="4" y="4" width="120" height="120" rx="26" fill="#15151d" stroke="#3a3a50" stroke-width="3"/>' +
      '<path d="M18 98 Q42 88 64 98 Q86 88 110 98 V106 Q86 96 64 106 Q42 96 18 106 Z" fill="#ffd27a" opacity="0.85"/>' +
      '<path d="M64 14 L102 92 H82 L64 52 L46 92 H26 Z" fill="url(#logo-g)"/>' +
      '<path d="M72 48 L50 76 H63 L55 96 L82 66 H68 Z" fill="#fff" stroke="#09090d" stroke-width="3.5" stroke-linejoin="round"/>' +
      '</svg>',
  );
}
