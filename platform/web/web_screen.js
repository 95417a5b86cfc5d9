// The page's side of the web screen (web_screen.cpp), linked in with --js-library. It keeps
// the program's events, the picture waiting for the page's refresh and the message box, and
// turns the page's keys, visibility and focus into the program's events and activation. Only
// WebWaitForEvent and WebWaitForRefresh suspend the program (Asyncify): each returns when the
// page has something for it, and until then the program uses no processor time. A hidden page
// is never refreshed, so a picture handed over while it is hidden stays pending until it is
// shown again: the program's next frame then waits, and the browser has its turn, however the
// page was hidden and whatever the program was told.
//
// The page (site/index.html) holds the canvas #screen inside #stage and the dialog
// #message-box; its script collects the program's lines on standard error in Module.problems,
// which the box shows beside the program's own text.

var LibraryWebScreen = {
  // The page reads the screen's state, and stops it, through its instance of the program.
  $WebScreen__postset: 'Module.webScreen = WebScreen;',
  $WebScreen: {
    // As ScreenEventType numbers them.
    EventType: {Activate: 0, Deactivate: 1, KeyDown: 2, PointerMoved: 3, CloseRequest: 4, LoseSurfaces: 5},
    events: [],
    eventWaiter: null,
    windowOpen: false,
    // Whether the program was last told it is active: what it is told when the window opens,
    // then every change of the page's visibility or focus.
    told: false,
    boxOpen: false,
    listening: null,
    canvas: null,
    context: null,
    // The picture handed over and not yet on the canvas: its RGBA bytes in the program's memory.
    picture: 0,
    // The picture's pixels as the canvas takes them, and where in the program's memory they are.
    image: null,
    imageAt: 0,
    pending: false,
    refreshWaiter: null,
    frameRequest: 0,
    // For whoever watches the page: pictures handed over, pictures put on the canvas, and when
    // the first was, in milliseconds since the page was navigated to.
    presents: 0,
    drawn: 0,
    firstDrawnAt: 0,
    // And the milliseconds the program took from each refresh it waited for to the picture it
    // then handed over: its whole frame, composing and widening.
    wokenAt: 0,
    composing: 0,
    composed: 0,

    queue: function(type, key) {
      WebScreen.events.push(type << 16 | (key || 0));
      WebScreen.wake();
    },

    // Ends the program's wait for an event: one has come, or the box it waits on has closed.
    wake: function() {
      var waiter = WebScreen.eventWaiter;
      if (waiter) {
        WebScreen.eventWaiter = null;
        waiter();
      }
    },

    // The program is active while its page is shown and has the focus.
    pageActive: function() {
      return document.visibilityState === 'visible' && document.hasFocus();
    },

    tell: function(active) {
      WebScreen.told = active;
      WebScreen.queue(active ? WebScreen.EventType.Activate : WebScreen.EventType.Deactivate);
    },

    followActivation: function() {
      if (!WebScreen.windowOpen) return;
      var active = WebScreen.pageActive();
      if (active !== WebScreen.told) WebScreen.tell(active);
      // Shown again, the page takes the picture that waited for it.
      WebScreen.askForRefresh();
    },

    askForRefresh: function() {
      if (WebScreen.pending && !WebScreen.frameRequest && document.visibilityState === 'visible') {
        WebScreen.frameRequest = requestAnimationFrame(WebScreen.refresh);
      }
    },

    toggleFullScreen: function() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        WebScreen.enterFullScreen();
      }
    },

    enterFullScreen: function() {
      var stage = document.getElementById('stage');
      if (!document.fullscreenElement && stage.requestFullscreen) {
        // Refused without a click or a key, or where the page may not: the page stays as it was.
        stage.requestFullscreen().catch(function() {});
      }
    },

    // Keys aimed at the page's own controls are theirs, and Tab moves among them: the program
    // hears the rest.
    onKeyDown: function(event) {
      if (WebScreen.boxOpen || !WebScreen.windowOpen || event.key === 'Tab') return;
      if (event.target instanceof Element && event.target.closest('button, input, a, dialog')) return;
      if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
        event.preventDefault();
        if (!event.repeat) WebScreen.toggleFullScreen();
        return;
      }
      // Holding a key down acts once. For the keys the program knows, the page's keyCode is the
      // virtual-key code.
      if (event.repeat || !event.keyCode) return;
      event.preventDefault();
      WebScreen.queue(WebScreen.EventType.KeyDown, event.keyCode);
    },

    // The page's events are heard from the first window or box on, until the page calls stop
    // once the program has ended, so that a program started again hears them once.
    start: function() {
      if (WebScreen.canvas) return;
      WebScreen.listening = new AbortController();
      var options = {signal: WebScreen.listening.signal};
      WebScreen.canvas = document.getElementById('screen');
      WebScreen.context = WebScreen.canvas.getContext('2d', {alpha: false});
      document.addEventListener('visibilitychange', WebScreen.followActivation, options);
      window.addEventListener('focus', WebScreen.followActivation, options);
      window.addEventListener('blur', WebScreen.followActivation, options);
      window.addEventListener('keydown', WebScreen.onKeyDown, options);
      WebScreen.canvas.addEventListener('mousemove', function() {
        if (WebScreen.windowOpen) WebScreen.queue(WebScreen.EventType.PointerMoved);
      }, options);
      WebScreen.canvas.addEventListener('click', WebScreen.enterFullScreen, options);
      document.getElementById('message-box').addEventListener('close', function() {
        WebScreen.boxOpen = false;
        WebScreen.wake();
      }, options);
    },

    stop: function() {
      if (WebScreen.listening) WebScreen.listening.abort();
      if (WebScreen.frameRequest) cancelAnimationFrame(WebScreen.frameRequest);
      WebScreen.frameRequest = 0;
    },

    // Puts the picture handed over on the canvas, once, and lets a waiting program go on.
    takePicture: function() {
      if (WebScreen.pending) {
        // Straight from the program's memory, with no copy of its own: the view is made again
        // only when the picture moves or a grown heap moves the memory under it.
        var image = WebScreen.image;
        if (!image || image.data.buffer !== HEAPU8.buffer || WebScreen.imageAt !== WebScreen.picture) {
          var width = WebScreen.canvas.width, height = WebScreen.canvas.height;
          var pixels = new Uint8ClampedArray(HEAPU8.buffer, WebScreen.picture, width * height * 4);
          image = WebScreen.image = new ImageData(pixels, width, height);
          WebScreen.imageAt = WebScreen.picture;
        }
        WebScreen.context.putImageData(image, 0, 0);
        if (!WebScreen.drawn++) WebScreen.firstDrawnAt = performance.now();
      }
      WebScreen.pending = false;
      var waiter = WebScreen.refreshWaiter;
      if (waiter) {
        WebScreen.refreshWaiter = null;
        WebScreen.wokenAt = performance.now();
        waiter();
      }
    },

    // One frame asked of the page per picture handed over: no timer runs on while nothing is.
    refresh: function() {
      WebScreen.frameRequest = 0;
      WebScreen.takePicture();
    },
  },

  WebOpenWindow__deps: ['$WebScreen'],
  WebOpenWindow: function() {
    WebScreen.start();
    WebScreen.windowOpen = true;
    // The program takes itself for active once its window is shown; a page opened in the
    // background, or without the focus, says otherwise from the start, in the first event the
    // program reads after that.
    WebScreen.tell(WebScreen.pageActive());
    return true;
  },

  WebShowWindow__deps: ['$WebScreen'],
  WebShowWindow: function(visible) {
    WebScreen.canvas.style.visibility = visible ? 'visible' : 'hidden';
  },

  WebCloseWindow__deps: ['$WebScreen'],
  WebCloseWindow: function() {
    WebScreen.windowOpen = false;
    WebScreen.told = false;
    WebScreen.canvas.style.cursor = '';
  },

  WebSetCursorVisible__deps: ['$WebScreen'],
  WebSetCursorVisible: function(visible) {
    WebScreen.canvas.style.cursor = visible ? '' : 'none';
  },

  WebPollEvent__deps: ['$WebScreen'],
  WebPollEvent: function() {
    return WebScreen.events.length > 0 ? WebScreen.events.shift() : -1;
  },

  WebEventQueued__deps: ['$WebScreen'],
  WebEventQueued: function() {
    return WebScreen.events.length > 0;
  },

  WebWaitForEvent__deps: ['$WebScreen', '$Asyncify'],
  WebWaitForEvent: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      WebScreen.eventWaiter = wakeUp;
    });
  },

  WebShowMessageBox__deps: ['$WebScreen'],
  WebShowMessageBox: function(caption, text) {
    WebScreen.start();
    var box = document.getElementById('message-box');
    // A box the program gives no caption is titled with the program's name, as its window is.
    document.getElementById('message-caption').textContent = UTF8ToString(caption) || 'Lumiblend';
    document.getElementById('message-text').textContent = UTF8ToString(text);
    document.getElementById('message-cause').textContent = (Module.problems || []).join('\n');
    WebScreen.boxOpen = true;
    box.showModal();
  },

  WebMessageBoxOpen__deps: ['$WebScreen'],
  WebMessageBoxOpen: function() {
    return WebScreen.boxOpen;
  },

  WebPresent__deps: ['$WebScreen'],
  WebPresent: function(rgba) {
    WebScreen.picture = rgba;
    WebScreen.pending = true;
    ++WebScreen.presents;
    if (WebScreen.wokenAt) {
      WebScreen.composing += performance.now() - WebScreen.wokenAt;
      ++WebScreen.composed;
      WebScreen.wokenAt = 0;
    }
    WebScreen.askForRefresh();
  },

  WebPictureTaken__deps: ['$WebScreen'],
  WebPictureTaken: function() {
    return !WebScreen.pending;
  },

  WebWaitForRefresh__deps: ['$WebScreen', '$Asyncify'],
  WebWaitForRefresh: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      WebScreen.refreshWaiter = wakeUp;
    });
  },

  WebForgetPicture__deps: ['$WebScreen'],
  WebForgetPicture: function() {
    WebScreen.pending = false;
  },
};

mergeInto(LibraryManager.library, LibraryWebScreen);
