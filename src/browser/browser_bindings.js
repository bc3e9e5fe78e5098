// The browser's side of the program's imports: each hands over to the page's
// script (page.js), which the page passes in as Module.page.
mergeInto(LibraryManager.library, {
  foliant_browser_microseconds: function () {
    return Module.page.microseconds();
  },
  // The one place where the program waits: the wasm stack is put aside
  // (Asyncify) until the page calls wakeUp, from a timer or an event.
  foliant_browser_yield: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.suspend(milliseconds, wakeUp);
    });
  },
  foliant_browser_show: function (cells, row, column) {
    Module.page.show(HEAPU8.subarray(cells, cells + 4000), row, column);
  },
  foliant_browser_beep: function () {
    Module.page.beep();
  },
  foliant_browser_download: function (name, bytes, size) {
    Module.page.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
  },
  foliant_browser_print: function (text, size) {
    Module.page.print(UTF8ToString(text, size));
  },
  foliant_browser_ended: function (ended, exitCode) {
    Module.page.ended(ended !== 0, exitCode);
  },
});
