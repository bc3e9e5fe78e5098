// The page's script: it starts the viewer (compiled to WebAssembly, in the
// page), draws its 80 x 25 screen on the canvas with the screen's text in a
// layer above it (for selecting, copying, the browser's find and screen
// readers), turns key events, the wheel, touches and the key bar into the
// viewer's keys, and does what the viewer asks of the browser: wait, beep,
// offer a file, print. Nothing here is fetched: the program and the document
// are in the page.
(function () {
  'use strict';

  const kColumns = 80;
  const kRows = 25;
  const kCells = kColumns * kRows;
  // The glyphs are drawn on a grid of 9 x 16 points per cell, as the VGA's
  // text mode draws them; the cell keeps that shape at every size.
  const kGridWidth = 9;
  const kGridHeight = 16;
  const kBlinkMs = 270;  // half a period of the blink (the cursor's mask shows 270 ms, then not)
  const kWheelStep = 50; // pixels of wheel movement per line
  const kTapSlop = 10;   // pixels a finger may move in a tap
  const kTapMs = 500;    // the longest tap; a longer touch is the browser's (selection)
  const kModifierShift = 1;
  const kModifierCtrl = 2;
  const kModifierAlt = 4;
  const kModifierMeta = 8;

  // A test sets window.foliantTest before the page's scripts run: the clock
  // then moves only when the test says, and with deferStart the document
  // starts when the test has typed the keys that are typed ahead.
  const testing = typeof window.foliantTest === 'object' && window.foliantTest !== null;
  const deferStart = testing && window.foliantTest.deferStart === true;
  const stage = document.getElementById('stage');
  const frame = document.getElementById('frame');
  const pixels = document.getElementById('pixels');
  const canvas = document.getElementById('screen');
  const blinkCanvas = document.getElementById('blinking');
  const blinkLayer = document.getElementById('blink');
  const cursorBox = document.getElementById('cursor');
  const textLayer = document.getElementById('text');
  const note = document.getElementById('note');
  const keyBar = document.getElementById('keys');
  const typing = document.getElementById('typing');
  const printArea = document.getElementById('print');
  const context = canvas.getContext('2d', { alpha: false });
  const blinkContext = blinkCanvas.getContext('2d');

  let viewer = null;
  // The glyph of each code page 437 character and the VGA palette, which the
  // page carries as JSON.
  const { glyphs, palette } = JSON.parse(document.getElementById('foliant-screen').textContent);
  const screen = new Uint8Array(kCells * 2).fill(0);
  const drawn = new Int32Array(kCells).fill(-1);       // what the canvas shows of each cell
  const blinkDrawn = new Int32Array(kCells).fill(-1);  // and the blinking glyphs' canvas
  let cursor = [0, 0];
  let firstScreenMs = null;
  let outcome = { ended: false, exitCode: null };
  let phase = 'loading';  // then 'running', 'ended' or 'stopped'
  // When each step of the start was done, in milliseconds of the page's time.
  const timings = {};

  // --- Waiting: the viewer's one wait, and what ends it --------------------

  let resume = null;  // the viewer's wakeUp while it waits
  let timer = 0;

  function suspend(milliseconds, wakeUp) {
    resume = wakeUp;
    if (milliseconds >= 0) {
      timer = setTimeout(wake, milliseconds);
    }
  }

  function wake() {
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    const wakeUp = resume;
    resume = null;
    if (wakeUp) {
      wakeUp();
    }
  }

  function microseconds() {
    const now = new Date();
    const seconds = (now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds();
    return seconds * 1e6 + now.getMilliseconds() * 1000;
  }

  // --- Glyphs ----------------------------------------------------------------

  // The box-drawing characters B3h-DAh by their arms (up, down, left, right;
  // 0 none, 1 single, 2 double), drawn to the cell's edges so that rows and
  // columns of them join.
  const kBoxArms = ('1100 1110 1120 2210 0210 0120 2220 2200 0220 2020 2010 1020 0110 1001 ' +
                    '1011 0111 1101 0011 1111 1102 2201 2002 0202 2022 0222 2202 0022 2222 ' +
                    '1022 2011 0122 0211 2001 1002 0102 0201 2211 1122 1010 0101').split(' ');
  const kSingleColumn = 4;
  const kSingleRow = 8;
  const kDoubleColumns = [2, 6];
  const kDoubleRows = [6, 10];

  // The points of a box-drawing glyph on the 9 x 16 grid: a double line is
  // the outline of a band (so corners and crossings of double lines come out
  // as the PC draws them), a single line runs to the middle and stops at a
  // band it meets unless it goes on through the other side.
  function boxPoints(arms) {
    const [up, down, left, right] = arms.split('').map(Number);
    const band = new Uint8Array(kGridWidth * kGridHeight);
    const inBand = (x, y) => band[y * kGridWidth + x] === 1;
    const fill = (x0, x1, y0, y1) => {
      for (let y = y0; y <= y1; ++y) {
        for (let x = x0; x <= x1; ++x) {
          band[y * kGridWidth + x] = 1;
        }
      }
    };
    const verticalDouble = up === 2 || down === 2;
    const horizontalDouble = left === 2 || right === 2;
    const [top, bottom] = kDoubleRows;
    const [leftColumn, rightColumn] = kDoubleColumns;
    if (up === 2) fill(leftColumn, rightColumn, 0, horizontalDouble ? bottom : kSingleRow);
    if (down === 2) fill(leftColumn, rightColumn, horizontalDouble ? top : kSingleRow, kGridHeight - 1);
    if (left === 2) fill(0, verticalDouble ? rightColumn : kSingleColumn, top, bottom);
    if (right === 2) fill(verticalDouble ? leftColumn : kSingleColumn, kGridWidth - 1, top, bottom);
    // A point of a band is drawn where the band ends beside it; beyond the
    // cell's edge the band goes on, into the next cell.
    const points = new Uint8Array(kGridWidth * kGridHeight);
    for (let y = 0; y < kGridHeight; ++y) {
      for (let x = 0; x < kGridWidth; ++x) {
        if (!inBand(x, y)) continue;
        let edge = false;
        for (let dy = -1; dy <= 1 && !edge; ++dy) {
          for (let dx = -1; dx <= 1 && !edge; ++dx) {
            const nx = x + dx;
            const ny = y + dy;
            const outside = nx < 0 || ny < 0 || nx >= kGridWidth || ny >= kGridHeight;
            edge = !outside && !inBand(nx, ny);
          }
        }
        if (edge) points[y * kGridWidth + x] = 1;
      }
    }
    const inside = (x, y) => inBand(x, y) && points[y * kGridWidth + x] === 0;
    const line = (horizontal, from, to, through) => {
      for (let at = from; at <= to; ++at) {
        const x = horizontal ? at : kSingleColumn;
        const y = horizontal ? kSingleRow : at;
        if (through || !inside(x, y)) points[y * kGridWidth + x] = 1;
      }
    };
    if (up === 1) line(false, 0, kSingleRow, down === 1);
    if (down === 1) line(false, kSingleRow, kGridHeight - 1, up === 1);
    if (left === 1) line(true, 0, kSingleColumn, right === 1);
    if (right === 1) line(true, kSingleColumn, kGridWidth - 1, left === 1);
    return points;
  }

  // Shades B0h-B2h and blocks DBh-DFh, point by point on the grid.
  function blockPoint(code, x, y) {
    switch (code) {
      case 0xB0: return x % 2 === 0 && y % 2 === 0;
      case 0xB1: return (x + y) % 2 === 0;
      case 0xB2: return !(x % 2 === 0 && y % 2 === 0);
      case 0xDB: return true;
      case 0xDC: return y >= kGridHeight / 2;
      case 0xDD: return x < 4;
      case 0xDE: return x >= 4;
      case 0xDF: return y < kGridHeight / 2;
      default: return false;
    }
  }

  function drawGrid(target, x0, y0, width, height, isSet) {
    const xs = [];
    const ys = [];
    for (let x = 0; x <= kGridWidth; ++x) xs.push(x0 + Math.floor(x * width / kGridWidth));
    for (let y = 0; y <= kGridHeight; ++y) ys.push(y0 + Math.floor(y * height / kGridHeight));
    for (let y = 0; y < kGridHeight; ++y) {
      for (let x = 0; x < kGridWidth; ++x) {
        if (isSet(x, y)) target.fillRect(xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]);
      }
    }
  }

  // Symbols that some systems draw as coloured pictures unless asked for text.
  function glyphText(codePoint) {
    const text = String.fromCodePoint(codePoint);
    const symbol = codePoint === 0x203C || (codePoint >= 0x2190 && codePoint <= 0x27BF);
    return symbol ? text + '\uFE0E' : text;
  }

  const kFontFamily = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
  let cellWidth = 9;   // device pixels
  let cellHeight = 16;
  let ratio = 1;       // device pixels per CSS pixel
  let font = '';
  let advance = 0.6;   // the font's advance at a size of one pixel
  let squeeze = 1;
  let baseline = 12;  // from the cell's top
  let glyphMask = null;
  let sheets = [];

  // The font as large as the cell takes it: its advance no wider than the
  // cell, and the capitals' accents and the descenders within its height
  // (the PC's glyphs reach from the cell's top to its bottom too).
  function chooseFont() {
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = '100px ' + kFontFamily;
    advance = probe.measureText('M').width / 100;
    const reach = probe.measureText('\u00C5\u00C9\u00DCgjy|');
    const ascent = (reach.actualBoundingBoxAscent || 95) / 100;
    const descent = (reach.actualBoundingBoxDescent || 25) / 100;
    const fontSize = Math.max(6, Math.floor(Math.min(cellWidth / advance,
                                                     cellHeight / (ascent + descent))));
    font = fontSize + 'px ' + kFontFamily;
    probe.font = font;
    squeeze = Math.min(1, cellWidth / probe.measureText('M').width);
    baseline = Math.round((cellHeight - fontSize * (ascent + descent)) / 2 + fontSize * ascent);
  }

  // One glyph, in white, at its place on the mask of all of them.
  function drawGlyph(target, code) {
    const x0 = (code % 16) * cellWidth;
    const y0 = Math.floor(code / 16) * cellHeight;
    if (code >= 0xB3 && code <= 0xDA) {
      const points = boxPoints(kBoxArms[code - 0xB3]);
      drawGrid(target, x0, y0, cellWidth, cellHeight, (x, y) => points[y * kGridWidth + x] === 1);
    } else if ((code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF)) {
      drawGrid(target, x0, y0, cellWidth, cellHeight, (x, y) => blockPoint(code, x, y));
    } else if (!isBlank(code)) {
      target.save();
      target.beginPath();
      target.rect(x0, y0, cellWidth, cellHeight);
      target.clip();
      target.translate(x0 + cellWidth / 2, y0 + baseline);
      target.scale(squeeze, 1);
      target.fillText(glyphText(glyphs[code]), 0, 0);
      target.restore();
    }
  }

  // Every glyph in white, drawn once for the cell's size (while the viewer
  // is compiled, at the start).
  function drawGlyphs() {
    glyphMask = document.createElement('canvas');
    glyphMask.width = cellWidth * 16;
    glyphMask.height = cellHeight * 16;
    const target = glyphMask.getContext('2d');
    target.fillStyle = '#fff';
    target.font = font;
    target.textAlign = 'center';
    target.textBaseline = 'alphabetic';
    for (let code = 0; code < 256; ++code) drawGlyph(target, code);
    sheets = [];
  }

  // The glyphs in one of the 16 colours, made from the white ones when the
  // colour is first shown.
  function glyphSheet(colour) {
    if (!sheets[colour]) {
      const sheet = document.createElement('canvas');
      sheet.width = glyphMask.width;
      sheet.height = glyphMask.height;
      const target = sheet.getContext('2d');
      target.drawImage(glyphMask, 0, 0);
      target.globalCompositeOperation = 'source-in';
      target.fillStyle = palette[colour];
      target.fillRect(0, 0, sheet.width, sheet.height);
      sheets[colour] = sheet;
    }
    return sheets[colour];
  }

  // --- The screen ------------------------------------------------------------

  let shown = false;  // whether the viewer has shown a screen yet
  let blinkTimer = 0;
  const stillness = window.matchMedia('(prefers-reduced-motion: reduce)');

  function isBlank(code) {
    return glyphs[code] === 0x20 || glyphs[code] === 0xA0;
  }

  function glyphAt(target, code, attribute, column, row) {
    target.drawImage(glyphSheet(attribute & 0x0F), (code % 16) * cellWidth,
                     Math.floor(code / 16) * cellHeight, cellWidth, cellHeight,
                     column * cellWidth, row * cellHeight, cellWidth, cellHeight);
  }

  // Draws the cells that changed since they were last drawn: each run of
  // them in one background colour is one rectangle, then their glyphs. A
  // cell with attribute bit 7 has its glyph on a canvas of its own above
  // this one, which blinks with the cursor (blinkTimed).
  function paint() {
    let blinking = false;
    for (let row = 0; row < kRows; ++row) {
      let column = 0;
      while (column < kColumns) {
        const first = row * kColumns + column;
        const firstState = screen[first * 2] | (screen[first * 2 + 1] << 8);
        if (drawn[first] === firstState) {
          ++column;
          continue;
        }
        const background = (screen[first * 2 + 1] >> 4) & 0x07;
        let end = column;
        while (end < kColumns) {
          const cell = row * kColumns + end;
          const state = screen[cell * 2] | (screen[cell * 2 + 1] << 8);
          if (drawn[cell] === state || ((screen[cell * 2 + 1] >> 4) & 0x07) !== background) break;
          drawn[cell] = state;
          ++end;
        }
        context.fillStyle = palette[background];
        context.fillRect(column * cellWidth, row * cellHeight, (end - column) * cellWidth,
                         cellHeight);
        for (; column < end; ++column) {
          const cell = row * kColumns + column;
          const character = screen[cell * 2];
          const attribute = screen[cell * 2 + 1];
          if ((attribute & 0x80) === 0 && !isBlank(character)) {
            glyphAt(context, character, attribute, column, row);
          }
        }
      }
    }
    for (let cell = 0; cell < kCells; ++cell) {
      const attribute = screen[cell * 2 + 1];
      const state = (attribute & 0x80) !== 0 ? screen[cell * 2] | (attribute << 8) : -1;
      if (state !== -1) blinking = true;
      if (blinkDrawn[cell] === state) continue;
      const row = Math.floor(cell / kColumns);
      const column = cell % kColumns;
      blinkContext.clearRect(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
      if (state !== -1 && !isBlank(screen[cell * 2])) {
        glyphAt(blinkContext, screen[cell * 2], attribute, column, row);
      }
      blinkDrawn[cell] = state;
    }
    blinkCanvas.hidden = !blinking;
    blinkTimed(blinking && !stillness.matches);
    placeCursor();
  }

  // The cursor blinks by its mask (the style sheet), with no script. While
  // cells blink (attribute bit 7), a timer blinks them and the cursor
  // together, on and off for the mask's 270 ms each; with no blinking cell
  // on the screen there is no timer. A reader who asks for less motion sees
  // no blink at all.
  function blinkTimed(timed) {
    if (timed === (blinkTimer !== 0)) return;
    blinkLayer.classList.toggle('timed', timed);
    blinkLayer.style.visibility = '';
    if (timed) {
      blinkTimer = setInterval(() => {
        blinkLayer.style.visibility = blinkLayer.style.visibility === '' ? 'hidden' : '';
      }, kBlinkMs);
    } else {
      clearInterval(blinkTimer);
      blinkTimer = 0;
    }
  }
  stillness.addEventListener('change', () => { if (shown) paint(); });

  // The cursor: the bottom two lines of its cell in the cell's foreground
  // colour.
  function placeCursor() {
    const [row, column] = cursor;
    const top = row * cellHeight + Math.floor(cellHeight * 14 / kGridHeight);
    cursorBox.style.left = column * cellWidth + 'px';
    cursorBox.style.top = top + 'px';
    cursorBox.style.width = cellWidth + 'px';
    cursorBox.style.height = (row + 1) * cellHeight - top + 'px';
    cursorBox.style.background = palette[screen[(row * kColumns + column) * 2 + 1] & 0x0F];
    cursorBox.style.display = 'block';
  }

  // --- The text layer ----------------------------------------------------------

  // Above the canvas, the screen's text in transparent letters, each cell's
  // glyph in the same place as on the canvas: what the reader selects and
  // copies, the browser's find searches and a screen reader reads. The
  // status row is a live region, which screen readers announce politely when
  // it changes. Only the rows whose characters changed are set again.
  const rowTexts = [];
  const textChars = new Int16Array(kCells).fill(-1);
  let titleText = document.title;

  function makeTextLayer() {
    for (let row = 0; row < kRows; ++row) {
      const line = document.createElement('div');
      if (row === kRows - 1) line.setAttribute('role', 'status');
      const text = document.createTextNode(' '.repeat(kColumns));
      line.appendChild(text);
      textLayer.appendChild(line);
      rowTexts.push(text);
    }
  }

  const glyphStrings = glyphs.map((codePoint) => String.fromCodePoint(codePoint));

  function rowText(row) {
    let text = '';
    for (let cell = row * kColumns; cell < (row + 1) * kColumns; ++cell) {
      text += glyphStrings[screen[cell * 2]];
    }
    return text;
  }

  function updateText() {
    for (let row = 0; row < kRows; ++row) {
      let changed = false;
      for (let cell = row * kColumns; cell < (row + 1) * kColumns; ++cell) {
        if (textChars[cell] !== screen[cell * 2]) {
          textChars[cell] = screen[cell * 2];
          changed = true;
        }
      }
      if (!changed) continue;
      // Setting the text node's data keeps a selection that ends in the row.
      rowTexts[row].data = rowText(row);
      if (row === 0) updateTitle();
    }
  }

  // The tab's title is what the title bar shows, without the blanks around
  // it (as the page's title is made from the stored title line), or
  // "Foliant" when the bar is blank.
  function updateTitle() {
    const title = rowTexts[0].data.replace(/^[ \u00A0]+|[ \u00A0]+$/g, '') || 'Foliant';
    if (title !== titleText) {
      titleText = title;
      document.title = title;
      textLayer.setAttribute('aria-label', title);
    }
  }

  // The layer's letters take the cells' width: a font size at which the
  // font's advance is the cell's, corrected by the row's measured width
  // where the browser draws it otherwise (a minimum font size, another
  // font for a glyph). The width is measured in the next frame, whose
  // layout is needed anyway, so that the start waits for no layout of it.
  function layoutText() {
    const width = cellWidth / ratio;
    const height = cellHeight / ratio;
    textLayer.style.font = `${width / advance}px/${height}px ${kFontFamily}`;
    textLayer.style.width = width * kColumns + 'px';
    textLayer.style.transform = '';
    for (const line of textLayer.children) line.style.height = height + 'px';
    requestAnimationFrame(() => {
      const range = document.createRange();
      range.selectNodeContents(rowTexts[0]);
      const measured = range.getBoundingClientRect().width;
      if (measured > 0 && Math.abs(measured - width * kColumns) > 0.5) {
        textLayer.style.transform = `scaleX(${width * kColumns / measured})`;
        textLayer.style.width = measured + 'px';
      }
    });
  }

  // The layer is drawn only while the reader selects in it (a mouse button
  // held, a selection) or may be using the browser's find (after Ctrl+F,
  // Cmd+F or Ctrl+G, until the viewer takes a key): at other times its
  // transparent letters would only be drawn again at every change of the
  // screen, for nothing. Find, copying and screen readers need no drawing.
  let pressed = false;
  let finding = false;

  function showText() {
    const selection = window.getSelection();
    const selecting = selection !== null && !selection.isCollapsed;
    textLayer.classList.toggle('shown', pressed || finding || selecting);
  }

  document.addEventListener('selectionchange', showText);
  textLayer.addEventListener('pointerdown', () => { pressed = true; showText(); });
  window.addEventListener('pointerup', () => { pressed = false; showText(); });
  window.addEventListener('pointercancel', () => { pressed = false; showText(); });

  function findingBy(event, taken) {
    const findKey = (event.ctrlKey || event.metaKey) && /^[fg]$/i.test(event.key);
    if (finding !== (findKey || (finding && !taken))) {
      finding = !finding;
      showText();
    }
  }

  // --- The layout --------------------------------------------------------------

  let laidOut = '';  // the cell size and pixel ratio the glyphs are drawn for

  // The largest cell of whole device pixels, of the VGA's shape as near as
  // whole pixels make it, that fits the stage (the window above the key
  // bar, `width` x `height` device pixels) 80 x 25 times; the screen in the
  // middle of the stage, on whole device pixels, so that no cell is cut or
  // smeared. The glyphs are drawn again only for another cell.
  function layout(width, height) {
    ratio = window.devicePixelRatio || 1;
    cellHeight = Math.max(1, Math.floor(Math.min(height / kRows,
                                                 (width / kColumns) * kGridHeight / kGridWidth)));
    cellWidth = Math.max(1, Math.min(Math.floor(width / kColumns),
                                     Math.round(cellHeight * kGridWidth / kGridHeight)));
    const screenWidth = cellWidth * kColumns;
    const screenHeight = cellHeight * kRows;
    const left = Math.max(0, Math.floor((width - screenWidth) / 2));
    const top = Math.max(0, Math.floor((height - screenHeight) / 2));
    frame.style.transform = `translate(${left / ratio}px, ${top / ratio}px)`;
    if (laidOut === `${cellWidth} ${cellHeight} ${ratio}`) return;
    laidOut = `${cellWidth} ${cellHeight} ${ratio}`;
    frame.style.width = screenWidth / ratio + 'px';
    frame.style.height = screenHeight / ratio + 'px';
    pixels.style.transform = `scale(${1 / ratio})`;
    pixels.style.width = screenWidth + 'px';
    pixels.style.height = screenHeight + 'px';
    for (const target of [canvas, blinkCanvas]) {
      target.width = screenWidth;
      target.height = screenHeight;
      target.style.width = screenWidth + 'px';
      target.style.height = screenHeight + 'px';
    }
    chooseFont();
    drawGlyphs();
    layoutText();
    drawn.fill(-1);
    blinkDrawn.fill(-1);
    if (shown) paint();
  }

  // The stage's size in device pixels, from its size in CSS pixels: at the
  // start the window's, less the key bar's height on a touch screen (which
  // only a layout tells); then the browser reports the stage's size when it
  // changes (the window resized or zoomed, moved to a screen of another
  // pixel ratio, the key bar come or gone), and the screen is laid out again
  // in that frame.
  function layoutStage() {
    const inDevicePixels = (width, height) => {
      const stageRatio = window.devicePixelRatio || 1;
      layout(Math.floor(width * stageRatio + 0.01), Math.floor(height * stageRatio + 0.01));
    };
    const bar = keyBar.hidden ? 0 : keyBar.getBoundingClientRect().height;
    inDevicePixels(window.innerWidth, window.innerHeight - bar);
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      inDevicePixels(box.width, box.height);
    });
    try {
      // Observing the box in device pixels tells of a new pixel ratio too.
      observer.observe(stage, { box: 'device-pixel-content-box' });
    } catch (error) {
      observer.observe(stage);
    }
  }

  function show(cells, row, column) {
    screen.set(cells);
    cursor = [row, column];
    shown = true;
    paint();
    updateText();
    if (firstScreenMs === null) firstScreenMs = performance.now();
  }

  // --- What the viewer asks of the browser ------------------------------------

  let audio = null;

  function beep() {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      gain.gain.value = 0.04;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (error) {
      // A page without sound has no beep.
    }
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The print dialog, for a page that holds only the text (the browser's
  // own print, at other times, prints the screen's text).
  function print(text) {
    printArea.textContent = text.replace(/\r\n?/g, '\n');
    document.body.classList.add('printing');
    window.addEventListener('afterprint', () => document.body.classList.remove('printing'),
                            { once: true });
    setTimeout(() => window.print(), 0);
  }

  function ended(byItself, exitCode) {
    outcome = { ended: byItself, exitCode: byItself ? exitCode : null };
    phase = byItself ? 'ended' : 'stopped';
    note.hidden = !byItself;
  }

  function restarted() {
    if (phase === 'ended') {
      phase = 'running';
      outcome = { ended: false, exitCode: null };
      note.hidden = true;
    }
  }

  // --- Keys, clicks, the wheel and touches ---------------------------------------

  function modifiersOf(event) {
    return (event.shiftKey ? kModifierShift : 0) | (event.ctrlKey ? kModifierCtrl : 0) |
           (event.altKey ? kModifierAlt : 0) | (event.metaKey ? kModifierMeta : 0);
  }

  const encoder = new TextEncoder();
  let keyText = 0;  // the program's buffer for a key's name and code

  function putText(pointer, text) {
    const bytes = encoder.encode(text).subarray(0, 63);
    viewer.HEAPU8.set(bytes, pointer);
    viewer.HEAPU8[pointer + bytes.length] = 0;
  }

  // KeyboardEvent's key is one character, or the name of a key that types
  // none. Whether the viewer took the key; a key it has no use for is the
  // browser's.
  function pressKey(key, code, modifiers) {
    const characters = [...key];
    const character = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    if (!keyText) keyText = viewer._foliant_key_text();
    putText(keyText, character === 0 ? key : '');
    putText(keyText + 64, code);
    const taken = viewer._foliant_key(character, keyText, keyText + 64, modifiers) !== 0;
    if (taken) {
      restarted();
      wake();
    }
    return taken;
  }

  window.addEventListener('keydown', (event) => {
    if (!viewer || event.isComposing || phase === 'stopped') return;
    const taken = pressKey(event.key, event.code, modifiersOf(event));
    findingBy(event, taken);
    if (taken) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);

  // Alt pressed and let go on its own opens the menu bar of some browsers
  // (Firefox); the page has Alt for the document's Alt keys.
  window.addEventListener('keyup', (event) => {
    if (viewer && event.key === 'Alt') event.preventDefault();
  }, true);

  // A click after the end starts the document again, unless it ended a
  // selection.
  function restartByClick() {
    if (viewer && phase === 'ended') {
      viewer._foliant_click();
      restarted();
      wake();
      return true;
    }
    return false;
  }

  stage.addEventListener('click', () => {
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) return;
    restartByClick();
    if (document.activeElement !== typing) textLayer.focus({ preventScroll: true });
  });

  // The wheel scrolls a line per step; with Ctrl it is the browser's zoom.
  let wheel = 0;
  stage.addEventListener('wheel', (event) => {
    if (!viewer || event.ctrlKey) return;
    event.preventDefault();
    const scale = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    wheel += event.deltaY * scale;
    while (Math.abs(wheel) >= kWheelStep) {
      const down = wheel > 0;
      wheel -= down ? kWheelStep : -kWheelStep;
      const name = down ? 'ArrowDown' : 'ArrowUp';
      pressKey(name, name, 0);
    }
  }, { passive: false });

  // A finger drawn up or down scrolls as the wheel does, a line for each row
  // of the screen it travels; a tap on the upper third of the screen (or
  // above it) is PgUp, on the lower third (or below it) PgDn. Two fingers
  // are the browser's (zoom), and so is a long touch (selection).
  let touch = null;

  function touchOf(event) {
    for (const point of event.changedTouches) {
      if (touch && point.identifier === touch.id) return point;
    }
    return null;
  }

  stage.addEventListener('touchstart', (event) => {
    if (!viewer || event.touches.length !== 1) {
      touch = null;
      return;
    }
    const point = event.changedTouches[0];
    touch = { id: point.identifier, x: point.clientX, y: point.clientY, time: event.timeStamp,
              moved: false, lines: 0 };
  }, { passive: true });

  stage.addEventListener('touchmove', (event) => {
    const point = touchOf(event);
    if (!point || event.touches.length !== 1) {
      if (event.touches.length !== 1) touch = null;
      return;
    }
    const rise = touch.y - point.clientY;
    if (!touch.moved && Math.hypot(point.clientX - touch.x, rise) < kTapSlop) return;
    touch.moved = true;
    const lines = Math.trunc(rise / (cellHeight / ratio));
    for (; touch.lines < lines; ++touch.lines) pressKey('ArrowDown', 'ArrowDown', 0);
    for (; touch.lines > lines; --touch.lines) pressKey('ArrowUp', 'ArrowUp', 0);
  }, { passive: true });

  stage.addEventListener('touchend', (event) => {
    const point = touchOf(event);
    const tap = point && !touch.moved && event.timeStamp - touch.time < kTapMs;
    touch = null;
    if (!tap || !viewer) return;
    event.preventDefault();  // no click after it
    if (restartByClick()) return;
    const box = canvas.getBoundingClientRect();
    if (point.clientY < box.top + box.height / 3) {
      pressKey('PageUp', 'PageUp', 0);
    } else if (point.clientY >= box.top + box.height * 2 / 3) {
      pressKey('PageDown', 'PageDown', 0);
    }
  }, { passive: false });

  stage.addEventListener('touchcancel', () => { touch = null; });

  // --- The key bar -------------------------------------------------------------

  // On a device with a touch screen, a bar of the keys a reader needs most
  // below the screen, and a key that brings up the device's keyboard (for
  // the prompts: find, line number, file name) and puts it away again.
  function showKeyBar() {
    const touchScreen = window.matchMedia('(any-pointer: coarse)').matches ||
                        (navigator.maxTouchPoints || 0) > 0;
    if (keyBar.hidden === !touchScreen) return;
    keyBar.hidden = !touchScreen;
  }

  for (const button of keyBar.querySelectorAll('button')) {
    // The focus stays where it is, so that the device's keyboard stays up.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (!viewer) return;
      if (button.dataset.key) {
        pressKey(button.dataset.key, button.dataset.key, 0);
      } else if (document.activeElement === typing) {
        typing.blur();
      } else {
        typing.focus({ preventScroll: true });
      }
    });
  }

  // What the device's keyboard types arrives as input to the typing field
  // (its key events name no key): each character goes to the viewer as that
  // key, and the field stays empty. Its Enter and Backspace come as keys.
  function typeInput() {
    const text = typing.value;
    typing.value = '';
    for (const character of text) {
      if (character === '\n') {
        pressKey('Enter', 'Enter', 0);
      } else {
        pressKey(character, '', 0);
      }
    }
  }
  typing.addEventListener('input', (event) => {
    if (!event.isComposing) typeInput();
  });
  typing.addEventListener('compositionend', typeInput);
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward' && typing.value === '' && viewer) {
      event.preventDefault();
      pressKey('Backspace', 'Backspace', 0);
    }
  });

  // --- What a test reads and drives ----------------------------------------------

  function hex(bytes, offset) {
    let text = '';
    for (let column = 0; column < kColumns; ++column) {
      text += bytes[offset + column * 2].toString(16).toUpperCase().padStart(2, '0');
    }
    return text;
  }

  // The screen as `foliant shot --format json` gives it.
  function screenState() {
    const chars = [];
    const attrs = [];
    for (let row = 0; row < kRows; ++row) {
      chars.push(hex(screen, row * kColumns * 2));
      attrs.push(hex(screen, row * kColumns * 2 + 1));
    }
    return { chars, attrs, cursor: cursor.slice(), ended: outcome.ended,
             exit_code: outcome.exitCode };
  }

  function hostState() {
    const words = new Uint32Array(viewer.HEAPU8.buffer, viewer._foliant_test_state(), 5);
    return { ticks: words[0], bufferEmpty: words[1] === 1, typed: words[2],
             emptiedAt: words[3], stopped: words[4] === 1, phase,
             waiting: resume !== null && timer === 0 };
  }

  // Resolves once the viewer waits for a key or for the clock (with nothing
  // left to do until one comes), or has ended.
  async function settled() {
    for (;;) {
      if (phase === 'ended' || phase === 'stopped' || (resume !== null && timer === 0)) {
        return hostState();
      }
      await new Promise((done) => setTimeout(done, 0));
    }
  }

  const test = {
    start: run,
    advance(ticks) { viewer._foliant_test_advance(ticks); wake(); },
    // The keys typed after holdKeys stay back until releaseKeys; then they
    // arrive once the buffer is empty and `wait` ticks have passed since it
    // emptied, as a key script's group does.
    holdKeys(wait) { viewer._foliant_test_hold_keys(wait); },
    releaseKeys() { viewer._foliant_test_release_keys(); wake(); },
    // The run ends at the first look for a key that finds none, once `wait`
    // ticks have passed since the buffer emptied.
    stop(wait) { viewer._foliant_test_stop(wait); wake(); },
    state: hostState,
    settled,
  };

  let markReady;
  window.foliant = {
    screen: screenState,
    firstScreenMs: () => firstScreenMs,
    timings,
    ready: new Promise((done) => { markReady = done; }),
    test,
  };

  // --- Start -------------------------------------------------------------------

  function bytesOf(id) {
    const text = atob(document.getElementById(id).textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  async function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function fail(message) {
    document.body.textContent = '';
    const text = document.createElement('pre');
    text.style.color = '#fff';
    text.textContent = message;
    document.body.appendChild(text);
  }

  // The viewer is unpacked and compiled by the browser off the page's
  // thread; the page draws its glyphs meanwhile.
  async function start() {
    timings.start = performance.now();
    const page = { microseconds, suspend, show, beep, download, print, ended };
    const starting = gunzip(bytesOf('foliant-wasm')).then((wasmBinary) => {
      timings.unpacked = performance.now();
      return FoliantViewer({ wasmBinary, page, print: () => {}, printErr: () => {} });
    });
    makeTextLayer();
    showKeyBar();
    window.matchMedia('(any-pointer: coarse)').addEventListener('change', showKeyBar);
    layoutStage();
    timings.laidOut = performance.now();
    viewer = await starting;
    timings.instantiated = performance.now();
    if (testing) viewer._foliant_test_manual_clock();
    const image = bytesOf('foliant-image');
    const pointer = viewer._malloc(image.length);
    viewer.HEAPU8.set(image, pointer);
    const error = viewer._foliant_load(pointer, image.length);
    viewer._free(pointer);
    if (error) {
      fail('This page holds no document: ' + viewer.UTF8ToString(error));
      return;
    }
    textLayer.focus({ preventScroll: true });
    if (deferStart) {
      markReady();
    } else {
      run();
    }
  }

  function run() {
    if (phase !== 'loading') return;
    phase = 'running';
    viewer._foliant_run();
    markReady();
  }

  start().catch((error) => fail('The viewer could not start: ' + error));
})();
