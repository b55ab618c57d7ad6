// The icon set: one SVG path each in a 24 x 24 box. Filled icons take their
// colour from the style sheet; `left` is the one line icon and draws in the
// current text colour.

import { raw } from './escape_html.js';

const PATHS = {
  play: 'M7 4l13 8-13 8z',
  pause: 'M6 4h4v16H6zM14 4h4v16h-4z',
  prevch: 'M6 5h2v14H6zM20 5v14L9 12z',
  nextch: 'M16 5h2v14h-2zM4 5l11 7-11 7z',
  back: 'M12 5V1L7 6l5 5V7a6 6 0 11-6 6H4a8 8 0 108-8z',
  fwd: 'M12 5V1l5 5-5 5V7a6 6 0 106 6h2a8 8 0 11-8-8z',
  // A ring of outer radius 8 round (10, 10); the inner circle winds the other
  // way, which leaves the hole. The handle winds with the ring.
  search: 'M10 2a8 8 0 1 0 0 16a8 8 0 1 0 0-16zm0 2a6 6 0 1 1 0 12a6 6 0 1 1 0-12zM15.9 14.5l-1.4 1.4 5.8 5.8 1.4-1.4z',
  // Eight teeth round (12, 12) and a round hole wound the other way.
  gear:
    'M19.64 9.64L22.29 9.91L22.29 14.09L19.64 14.36L19.08 15.73L20.75 17.8L17.8 20.75L15.73 19.08L14.36 19.64' +
    'L14.09 22.29L9.91 22.29L9.64 19.64L8.27 19.08L6.2 20.75L3.25 17.8L4.92 15.73L4.36 14.36L1.71 14.09L1.71 9.91' +
    'L4.36 9.64L4.92 8.27L3.25 6.2L6.2 3.25L8.27 4.92L9.64 4.36L9.91 1.71L14.09 1.71L14.36 4.36L15.73 4.92L17.8 3.25' +
    'L20.75 6.2L19.08 8.27zM15.2 12a3.2 3.2 0 1 0-6.4 0a3.2 3.2 0 1 0 6.4 0z',
  tv: 'M3 4h18a1 1 0 011 1v11a1 1 0 01-1 1h-8v2h4v2H7v-2h4v-2H3a1 1 0 01-1-1V5a1 1 0 011-1zm1 2v9h16V6z',
  moon: 'M12.3 2a8 8 0 108.7 11.5A9 9 0 0112.3 2z',
  mark: 'M6 2h12a1 1 0 011 1v19l-7-4-7 4V3a1 1 0 011-1z',
  speed: 'M2 15a10 10 0 0120 0h-2a8 8 0 00-16 0zM11 14l6-6-4 8zM14 15a2 2 0 11-4 0 2 2 0 114 0z',
  vol: 'M3 9h4l5-4v14l-5-4H3zM14 8.8a4 4 0 010 6.4v-2.2a2 2 0 000-2zM15 5.3a7.5 7.5 0 010 13.4v-2.3a5.3 5.3 0 000-8.8z',
  left: 'M15 5l-7 7 7 7',
  folder: 'M3 6a2 2 0 012-2h4l2 2h8a2 2 0 012 2v10a2 2 0 01-2 2H5a2 2 0 01-2-2z',
};

export const ICON_NAMES = Object.keys(PATHS);

// The markup of one icon; an unknown name gives no markup. `style` is the
// page's own inline style for the svg element, never outside text.
export function icon_svg(name, style = '') {
  const d = Object.hasOwn(PATHS, name) ? PATHS[name] : null;
  if (!d) return raw('');
  const line = name === 'left' ? ' fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"' : '';
  // The line icon's paint sits on the path, where the style sheet's fill for
  // icons (set on the svg) cannot reach it.
  const styled = style ? ` style="${style}"` : '';
  return raw(`<svg viewBox="0 0 24 24"${styled}><path d="${d}"${line}/></svg>`);
}
