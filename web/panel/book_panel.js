// The book panel (#side): one book beside the library, with the player's
// controls when it is the book in the player, else the buttons that start it;
// then its chapters or bookmarks. Drawn anew as one piece of markup; the live
// texts are refreshed by time_display.js.
//
// In a narrow window the panel covers the window and shows only while the
// body has "side-open"; in a wide one it shows whenever there is a book for it.

import { audio, playback_rate } from '../core/audio_element.js';
import { html, isolated, raw } from '../core/escape_html.js';
import { format_clock, format_length, format_speed } from '../core/formatters.js';
import { icon_svg } from '../core/icons.js';
import { is_narrow } from '../core/layout.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { settings } from '../core/ui_settings.js';
import { attach_covers, cover_markup } from '../library/covers.js';
import { book_length, chapter_at } from '../player/book_time.js';
import { sleep_label, sleep_timer } from '../player/playback_tick.js';
import { book_position, is_finished, is_started, progress_of } from '../player/progress.js';
import { panel_book_of, shows_current } from './panel_book.js';
import { render_panel_list } from './panel_list.js';
import { display, update_time_display } from './time_display.js';


const panel_element = () => document.getElementById('side');

// The one way a book comes into the panel: from now on it shows `book`, or,
// given none, the book in the player. Drawn at once, unless the caller
// redraws the views next anyway (`draw` false).
export function show_in_panel(book, { draw = true } = {}) {
  state.panel_book = book || null;
  if (draw) render_panel();
}

export function showBook(book) {
  if (!book) return;
  state.panel_tab = 'ch';
  document.body.classList.add('side-open');
  show_in_panel(book);
}

export function close_panel() {
  document.body.classList.remove('side-open');
  if (is_narrow()) {
    const panel = panel_element();
    if (panel) panel.classList.add('hidden');
    return;
  }
  show_in_panel(state.current_book);
}

const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function facts_line(book) {
  const parts = [format_length(book_length(book))];
  const chapters = (book.chapters || []).filter((c) => c.auto === false).length;
  const files = (book.files || []).length;
  if (chapters > 0) parts.push(plural(chapters, 'chapter'));
  else if (files > 1) parts.push(`${files} parts`);
  const p = progress_of(book);
  if (p && Number.isFinite(p.heard) && p.heard !== 0) parts.push('listened ' + format_length(p.heard));
  let line = parts.join(' \u00b7 ');
  const hidden = book.hidden_copies;
  if (Number.isFinite(hidden) && hidden !== 0) line += ` \u00b7 ${hidden} second copies left out`;
  return line;
}

function head_of(book) {
  const now_playing = state.current_book && !shows_current()
    ? html`<button id="tonow" class="small">NOW PLAYING</button>` : '';
  const series = book.series && book.series !== book.author ? html`<div class="series">${isolated(book.series)}</div>` : '';
  return html`<div class="top"><button id="sback" class="icon-btn back" title="Back to the library">${icon_svg('left')}</button><div class="grow"></div>${
    now_playing}<button id="reveal" class="icon-btn" title="Show in folder">${icon_svg('folder')}</button></div>` +
    html`<div class="bk"><div class="cover">${cover_markup(book)}</div><div class="title">${isolated(book.title)}</div>${
      book.author ? html`<div class="author">${isolated(book.author)}</div>` : ''}${series}<div class="facts">${facts_line(book)}</div>`;
}

function player_block() {
  const paused = !audio || audio.paused;
  const vol = Math.round(settings.vol * 100);
  return html`<div id="chapname" class="chap"></div><div id="chapn" class="chapn"></div>` +
    html`<div class="seek"><span id="cpos">0:00</span><input type="range" id="cseek" min="0" max="1000" value="0"><span id="cleft">-0:00</span></div>` +
    html`<div class="bookbar"><i id="bbar"></i></div><div class="booktime"><span id="bpos"></span><span id="bleft"></span></div>` +
    html`<div class="ctl"><button id="prevch" title="Previous chapter (Shift+Left)">${icon_svg('prevch')}</button>` +
    html`<button id="bk" class="skip" title="Back (Left arrow)">${icon_svg('back')}<span class="n">${settings.back}</span></button>` +
    html`<button id="pp" class="play" title="Play / pause (Space)">${icon_svg(paused ? 'play' : 'pause')}</button>` +
    html`<button id="fw" class="skip" title="Forward (Right arrow)">${icon_svg('fwd')}<span class="n">${settings.fwd}</span></button>` +
    html`<button id="nextch" title="Next chapter (Shift+Right)">${icon_svg('nextch')}</button></div>` +
    html`<div id="tools" class="tools"></div>` +
    html`<div class="vol">${icon_svg('vol')}<input type="range" id="vol" min="0" max="100" value="${vol}" style="--p:${vol}%"></div>`;
}

// The label of the start button of a book that is not in the player.
export function start_label(book) {
  if (is_finished(book)) return 'LISTEN AGAIN';
  if (is_started(book)) return `CONTINUE \u00b7 ${format_length(book_length(book) - book_position(book))} LEFT`;
  return 'PLAY';
}

function start_block(book) {
  let place_line = '';
  if (is_started(book) && !is_finished(book)) {
    const at = book_position(book);
    const chapter = (book.chapters || [])[chapter_at(book, at)];
    place_line = html`<div class="facts">${chapter ? isolated(chapter.title) : ''} \u00b7 ${format_clock(at)} of ${format_clock(book_length(book))}</div>`;
  }
  return html`<div class="startbtns"><button id="startplay" class="big">${start_label(book)}</button>${place_line}</div>`;
}

function tail_of(book) {
  const p = progress_of(book);
  const marks = p && Array.isArray(p.marks) ? p.marks.length : 0;
  const restart = is_started(book) ? html`<button id="restart" class="small">START OVER</button>` : '';
  const on = (tab) => raw(state.panel_tab === tab ? ' class="on"' : '');
  return html`<div class="startbtns"><div class="row">${restart}<button id="finbtn" class="small">${
    is_finished(book) ? 'MARK NOT FINISHED' : 'MARK FINISHED'}</button></div></div>` +
    html`<div class="tabs"><button data-tab="ch"${on('ch')}>CHAPTERS</button><button data-tab="bm"${on('bm')}>BOOKMARKS${
      marks ? ` (${marks})` : ''}</button></div><div id="list" class="list"></div></div>`;
}

export function render_panel() {
  const panel = panel_element();
  if (!panel) return;
  const book = panel_book_of();
  if (!book || (is_narrow() && !document.body.classList.contains('side-open'))) {
    panel.classList.add('hidden');
    return;
  }
  panel.classList.remove('hidden');
  // A slider drawn anew is not held, and the old one will send no change.
  display.seek_dragging = false;
  const current = shows_current();
  panel.innerHTML = String(head_of(book)) + String(current ? player_block() : start_block(book)) + String(tail_of(book));
  attach_covers(panel);
  render_panel_list();
  if (current) {
    render_tools();
    update_time_display();
  }
}

export function render_tools() {
  const tools = document.getElementById('tools');
  if (!tools || !state.current_book) return;
  const sleeping = sleep_timer.mode !== 'off';
  const tv = page_parts.pc.joined()
    ? html`<button id="ontv" class="tool" title="Play this book on the TV (TAVRO Books on the TV must be open)">${icon_svg('tv')}PLAY ON TV</button>`
    : '';
  tools.innerHTML = String(
    html`<button id="spd" class="tool" title="Speed ( [ and ] )">${icon_svg('speed')}${format_speed(playback_rate())}</button>` +
    html`<button id="slp" class="tool${sleeping ? ' on' : ''}" title="Sleep timer">${icon_svg('moon')}${sleep_label()}</button>` +
    html`<button id="addmk" class="tool" title="Bookmark this spot (B)">${icon_svg('mark')}BOOKMARK</button>${tv}`,
  );
}
