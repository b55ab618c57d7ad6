// Texts for times and speeds. Pure functions.

const seconds_or_zero = (s) => (Number.isFinite(s) && s > 0 ? s : 0);
const two = (n) => String(n).padStart(2, '0');

// A position or length as a clock: "0:59", "1:02:05".
export function format_clock(seconds) {
  const whole = Math.floor(seconds_or_zero(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

// A length in hours and minutes: "1h 31m", "0m". Minutes are rounded and not
// carried into the hours, so 7170 s reads "1h 60m"; any length above 0 shows
// at least "1m".
export function format_length(seconds) {
  const s = seconds_or_zero(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s - h * 3600) / 60 + 0.5);
  if (h > 0) return `${h}h ${m}m`;
  return `${s > 0 ? Math.max(1, m) : m}m`;
}

// A playback speed: "1.0x", "1.25x".
export function format_speed(speed) {
  const rounded = Math.floor(Number(speed) * 100 + 0.5) / 100;
  let text = String(rounded);
  if (/^\d$/.test(text)) text += '.0';
  return text + 'x';
}
