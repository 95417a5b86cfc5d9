// The page around the program: it fetches the program's wasm and the two pictures the site
// serves beside it, saying how far it has come, runs the program's start-up and WinMain on the
// web screen, and says in the page whatever keeps it from running, and how it ended, with a way
// to start it again. Two pictures dropped on the page, or chosen with its button, take the place
// of bmp1.bmp and bmp2.bmp, both or neither: each is read first by the program's own loader, in
// an instance of the program of its own that never runs, and the pair changes only once both
// are pictures it shows. PNG, JPEG, WebP and GIF are decoded by the browser and handed to the
// program as BMP files, the format it reads itself.
'use strict';

(function () {
  const PictureFolder = '/pictures';
  const PictureNames = ['bmp1.bmp', 'bmp2.bmp'];
  // A download that brings nothing for this long is given up, and said so.
  const StallSeconds = 30;
  // No picture within the program's 64-megapixel limit takes more in any format the page takes
  // (a BMP takes at most four bytes a pixel); a bigger file would only fill the page's memory.
  const LargestFileBytes = 512 * 1024 * 1024;
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');
  const startAgain = document.getElementById('start-again');
  const picturesButton = document.getElementById('pictures-button');
  const picturesInput = document.getElementById('pictures-input');
  // The program's last lines on standard error, and the page's own causes, for the failure box;
  // a program that keeps failing to reload its pictures writes a few lines every frame.
  const ProblemsKept = 20;
  let problems = [];

  function note(line) {
    problems.push(line);
    if (problems.length > ProblemsKept) problems.shift();
    console.error(line);
  }

  function say(text, failed) {
    status.textContent = text;
    // The bar holds one line, which a long text overruns: the whole of it is its title.
    status.title = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  function fail(text) {
    note(text);
    say(text, true);
  }

  function megabytes(bytes) {
    return (bytes / 1e6).toFixed(1);
  }

  // The compiled program, which every instance shares, and the instance that runs, if any.
  let compiled = null;
  let program = null;
  let running = false;
  // The pair the program runs on: each picture's name as the person knows it, and the bytes the
  // program reads, or for a picture the server could not give, why not.
  let pair = [];

  // What the checks and whoever watches the page read: the running instance's screen.
  window.lumiblend = {
    get screen() {
      return program ? program.webScreen : null;
    },
  };

  // A file's bytes, or why they cannot be had. `progress` hears the bytes come as the line
  // carries them (compressed, where the server compresses) and, once the server has said it,
  // how many there will be (0 while unknown). A request, unlike fetch, counts what the line
  // carried, so that the whole is known from the server's length whether it compresses or not.
  function fetchFile(name, progress) {
    return new Promise((resolve) => {
      const request = new XMLHttpRequest();
      let watchdog = 0;
      let finished = false;
      const finish = (result) => {
        if (finished) return;
        finished = true;
        clearTimeout(watchdog);
        resolve(result);
      };
      const watch = () => {
        clearTimeout(watchdog);
        watchdog = setTimeout(() => {
          request.abort();
          finish(`cannot fetch ${name}: nothing came from the server for ${StallSeconds} s`);
        }, StallSeconds * 1000);
      };
      request.open('GET', name);
      request.responseType = 'arraybuffer';
      // Asked again of the server each time, so that pictures replaced there are seen at once.
      request.setRequestHeader('Cache-Control', 'no-cache');
      request.onprogress = (event) => {
        watch();
        progress(event.loaded, event.lengthComputable ? event.total : 0);
      };
      request.onload = () => {
        if (request.status >= 200 && request.status < 300) {
          finish(new Uint8Array(request.response));
        } else {
          finish(`cannot fetch ${name}: the server answered ${request.status} ${request.statusText}`.trim());
        }
      };
      request.onerror = () => finish(`cannot fetch ${name}: the connection to the server failed`);
      watch();
      request.send();
    });
  }

  // The files fetched side by side, the line saying how far they have come.
  function fetchAll(names) {
    const got = names.map(() => 0);
    const totals = names.map(() => 0);
    const sayProgress = () => {
      const sum = got.reduce((a, b) => a + b, 0);
      const whole = totals.every((total) => total > 0) ? totals.reduce((a, b) => a + b, 0) : 0;
      say(whole ? `Loading… ${megabytes(sum)} of ${megabytes(whole)} MB` : `Loading… ${megabytes(sum)} MB`);
    };
    sayProgress();
    return Promise.all(names.map((name, index) => fetchFile(name, (bytes, total) => {
      got[index] = bytes;
      totals[index] = total;
      sayProgress();
    })));
  }

  // An instance of the program, made from the compiled module; `settings` as Emscripten's Module.
  function instantiate(settings) {
    return createLumiblend(Object.assign({
      thisProgram: 'lumiblend',
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance),
            (error) => fail(`cannot load the program: ${error}`));
        return {};
      },
      print: (line) => console.log(line),
    }, settings));
  }

  // Runs the program afresh on the current pair, as a new process would start.
  async function runProgram() {
    problems = [];
    pair.filter((picture) => picture.problem).forEach((picture) => fail(picture.problem));
    if (!problems.length) say('');
    running = true;
    const instance = await instantiate({
      problems,
      // While the fade runs, a line on standard error is a picture it could not reload: said at
      // once, as nothing else would show it.
      printErr: (line) => (running ? fail(line) : note(line)),
      onAbort: (what) => fail(`Lumiblend stopped: ${what}`),
    });
    program = instance;
    instance.FS.mkdir(PictureFolder);
    pair.forEach((picture, index) => {
      if (picture.bytes) instance.FS.writeFile(`${PictureFolder}/${PictureNames[index]}`, picture.bytes);
    });
    instance.FS.chdir(PictureFolder);
    // main's arguments: the program's name alone.
    const name = instance.allocateUTF8('lumiblend');
    const argv = instance._malloc(8);
    instance.HEAP32[argv >> 2] = name;
    instance.HEAP32[(argv >> 2) + 1] = 0;
    // Asynchronous, so that the promise holds main's own result, given when it really returns.
    const exitCode = await instance.ccall('main', 'number', ['number', 'number'], [1, argv], {async: true});
    running = false;
    instance.webScreen.stop();
    showEnd(exitCode);
  }

  function showEnd(exitCode) {
    document.body.dataset.exitCode = String(exitCode);
    document.getElementById('ended-text').textContent =
        exitCode === 0 ? 'Lumiblend has ended.' : `Lumiblend has ended: it could not start (exit code ${exitCode}).`;
    if (exitCode !== 0) say(problems.join(' '), true);
    ended.hidden = false;
    startAgain.focus();
  }

  function startOver() {
    if (running || ended.hidden) return;
    ended.hidden = true;
    delete document.body.dataset.exitCode;
    runProgram();
  }

  // What a file starts with tells its kind, whatever its name says.
  function kindOf(bytes) {
    const starts = (...values) => values.every((value, index) => bytes[index] === value);
    if (starts(0x42, 0x4d)) return 'BMP';
    if (starts(0x89, 0x50, 0x4e, 0x47)) return 'PNG';
    if (starts(0xff, 0xd8, 0xff)) return 'JPEG';
    if (starts(0x47, 0x49, 0x46, 0x38)) return 'GIF';
    if (starts(0x52, 0x49, 0x46, 0x46) && String.fromCharCode(...bytes.subarray(8, 12)) === 'WEBP') return 'WebP';
    return null;
  }

  // A 24-bit BMP of the picture's size, rows bottom first; its pixels follow the header, or the
  // header alone, to ask the program's reader about the size before any pixel is made.
  const BmpHeaderBytes = 54;

  function bmpHeader(width, height) {
    const rowBytes = Math.ceil(width * 3 / 4) * 4;
    const header = new DataView(new ArrayBuffer(BmpHeaderBytes));
    header.setUint16(0, 0x4d42, true);
    header.setUint32(2, BmpHeaderBytes + rowBytes * height, true);
    header.setUint32(10, BmpHeaderBytes, true);
    header.setUint32(14, 40, true);
    header.setInt32(18, width, true);
    header.setInt32(22, height, true);
    header.setUint16(26, 1, true);
    header.setUint16(28, 24, true);
    header.setUint32(34, rowBytes * height, true);
    return {bytes: new Uint8Array(header.buffer), rowBytes};
  }

  // The decoded picture as a BMP, transparency over black as the program shows it elsewhere.
  function bmpOf(bitmap) {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.fillStyle = '#000';
    context.fillRect(0, 0, bitmap.width, bitmap.height);
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const {bytes: header, rowBytes} = bmpHeader(bitmap.width, bitmap.height);
    const file = new Uint8Array(BmpHeaderBytes + rowBytes * bitmap.height);
    file.set(header);
    for (let y = 0; y < bitmap.height; ++y) {
      let out = BmpHeaderBytes + (bitmap.height - 1 - y) * rowBytes;
      for (let x = 0, at = y * bitmap.width * 4; x < bitmap.width; ++x, at += 4) {
        file[out++] = rgba[at + 2];
        file[out++] = rgba[at + 1];
        file[out++] = rgba[at];
      }
    }
    return file;
  }

  // The program's own reader, in an instance of its own: why the bytes are no picture it shows
  // ('' when they are one), and whether that is their size.
  function readByProgram(reader, bytes) {
    const at = reader._malloc(bytes.length);
    if (!at) return {problem: 'more than the page has memory for', tooLarge: true};
    reader.HEAPU8.set(bytes, at);
    const taken = reader._WebReadPicture(at, bytes.length);
    reader._free(at);
    return taken ? {problem: '', tooLarge: false}
                 : {problem: reader.UTF8ToString(reader._WebPictureRefusal()), tooLarge: reader._WebPictureTooLarge()};
  }

  // A chosen file as the BMP the program reads, or why it cannot be shown.
  async function readPicture(reader, file) {
    if (file.size > LargestFileBytes) {
      return {problem: `a file of ${megabytes(file.size)} MB, more than any picture the page takes ` +
                       `(${megabytes(LargestFileBytes)} MB)`};
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return {problem: `cannot be read: ${error.message}`};
    }
    const kind = kindOf(bytes);
    if (!kind) return {problem: 'not a picture the page takes (BMP, PNG, JPEG, WebP or GIF)'};
    if (kind !== 'BMP') {
      let bitmap;
      try {
        // The browser turns the picture as its EXIF orientation says, as it shows it.
        bitmap = await createImageBitmap(new Blob([bytes]));
      } catch (error) {
        return {problem: `not a ${kind} file this browser can decode`};
      }
      const size = readByProgram(reader, bmpHeader(bitmap.width, bitmap.height).bytes);
      if (size.tooLarge) {
        bitmap.close();
        return {problem: size.problem};
      }
      try {
        bytes = bmpOf(bitmap);
      } catch (error) {
        return {problem: `too large for this browser to hand over (${bitmap.width} x ${bitmap.height} pixels)`};
      } finally {
        bitmap.close();
      }
    }
    const {problem} = readByProgram(reader, bytes);
    return problem ? {problem} : {bytes};
  }

  // Two pictures become bmp1.bmp and bmp2.bmp, in the order of their names, once both are read;
  // the program, if it runs, reloads its pictures as it does after a lost display. A newer
  // choice made meanwhile takes over, and this one says nothing more.
  let choices = 0;

  async function takePictures(files) {
    const choice = ++choices;
    const chosen = Array.from(files).sort((a, b) => a.name.localeCompare(b.name, undefined, {numeric: true}));
    if (chosen.length !== 2) {
      say(`Choose two pictures, not ${chosen.length}: the first by name takes the place of the first picture, ` +
          'the second of the second.', true);
      return;
    }
    say(`Reading ${chosen[0].name} and ${chosen[1].name}…`);
    // The reader's instance is dropped with this choice, and the memory its files took with it.
    const reader = await instantiate({printErr: (line) => console.error(line)});
    const contents = [];
    for (const file of chosen) {
      const reading = await readPicture(reader, file);
      if (choice !== choices) return;
      if (!reading.bytes) {
        say(`${file.name} cannot be shown: ${reading.problem}; the pictures stay as they were.`, true);
        return;
      }
      contents.push(reading.bytes);
    }
    pair = chosen.map((file, index) => ({name: file.name, bytes: contents[index]}));
    if (running) {
      pair.forEach((picture, index) => program.FS.writeFile(`${PictureFolder}/${PictureNames[index]}`, picture.bytes));
      program.webScreen.queue(program.webScreen.EventType.LoseSurfaces);
    }
    const shown = `Showing ${chosen[0].name} and ${chosen[1].name}` + (running ? '.' : ' once started again.');
    say(shown);
    setTimeout(() => {
      if (status.textContent === shown) say('');
    }, 3000);
  }

  function acceptPictures() {
    picturesButton.addEventListener('click', () => picturesInput.click());
    picturesInput.addEventListener('change', () => {
      takePictures(picturesInput.files);
      picturesInput.value = '';
    });
    // Only files are taken: text, a link or a picture dragged from another page is left to the
    // browser.
    const carriesFiles = (event) => Array.from(event.dataTransfer.types).includes('Files');
    let depth = 0;
    document.addEventListener('dragenter', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      if (depth++ === 0) document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (event) => {
      if (carriesFiles(event) && --depth === 0) document.body.classList.remove('dragging');
    });
    document.addEventListener('dragover', (event) => {
      if (carriesFiles(event)) event.preventDefault();
    });
    document.addEventListener('drop', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth = 0;
      document.body.classList.remove('dragging');
      takePictures(event.dataTransfer.files);
    });
    startAgain.addEventListener('click', startOver);
    document.addEventListener('keydown', (event) => {
      // The button's own Enter is taken here too, so that it starts the program once.
      if (event.key === 'Enter' && !ended.hidden) {
        event.preventDefault();
        startOver();
      }
    });
  }

  async function start() {
    if (location.protocol === 'file:') {
      fail('This page must come from a web server: opened as a file, the browser lets it fetch nothing, not ' +
           'even the program. Serve its folder (make serve-web in Lumiblend\'s source does, or any static ' +
           'server, such as python3 -m http.server) and open the address the server gives.');
      picturesButton.disabled = true;
      return;
    }
    if (typeof WebAssembly !== 'object') {
      fail('cannot run the program: this browser has no WebAssembly');
      return;
    }
    if (typeof createLumiblend !== 'function') {
      fail('cannot load the program: lumiblend.js could not be fetched');
      return;
    }
    const [wasm, ...pictures] = await fetchAll(['lumiblend.wasm', ...PictureNames]);
    if (typeof wasm === 'string') {
      fail(`cannot load the program: ${wasm}`);
      return;
    }
    try {
      compiled = await WebAssembly.compile(wasm);
    } catch (error) {
      fail(`cannot load the program: ${error}`);
      return;
    }
    // A picture that cannot be had is left out: the program then says it is missing, in its
    // own box, beside this cause.
    pair = pictures.map((picture, index) => (typeof picture === 'string' ? {name: PictureNames[index], problem: picture}
                                                                        : {name: PictureNames[index], bytes: picture}));
    runProgram();
  }

  acceptPictures();
  start();
})();
