// The page around a program: starts it with the options of the address, feeds it the
// pointer, touch and keys, and offers full screen, screenshots, recordings and, for the
// game, levels. Every program's page shares this code; the page's window.kardoProgram
// says which program it runs (see web/web.cmake).
"use strict";

(() => {
  const program = Object.assign({
    name: "kardo",       // the program's name: its argv[0] and its error lines' start
    title: "Kardo",
    help: "",            // the line shown while it runs, and on a touch screen
    touchHelp: "",
    args: [],            // its own arguments, after the page's options
    levels: false,       // the game: a level of one's own can be loaded or dropped
    edits: false,        // the editor: a level is opened or dropped, saves download it,
                         // and Share gives a link to the game's page playing it
    game: "",            // for Share: the game's page, from this page's folder
    terminal: false,     // writes lines instead of drawing: they are shown in place
    steers: false,       // the arrow keys and gamepads steer it; the page offers the speed
  }, window.kardoProgram || {});
  // How the page speaks of it.
  const what = program.levels ? "The game" : program.title;
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("kardo");
  const screen = document.getElementById("screen");
  const startOverlay = document.getElementById("start");
  const endOverlay = document.getElementById("end");
  const message = document.getElementById("message");
  const buttons = {
    fullscreen: document.getElementById("fullscreen"),
    capture: document.getElementById("capture"),
    screenshot: document.getElementById("screenshot"),
    record: document.getElementById("record"),
    again: document.getElementById("again"),
    original: document.getElementById("original"),
  };
  const levelInput = document.getElementById("level");
  const steerChoice = document.getElementById("steer");

  // The visitor's choices, kept in the browser's storage for the next visit: the pointer
  // captured at each start, and the steering speed. A browser that keeps nothing (storage
  // turned off) just forgets them.
  const Kept = {
    get(name) {
      try { return localStorage.getItem("kardo." + name); } catch (error) { return null; }
    },
    set(name, value) {
      try { localStorage.setItem("kardo." + name, value); } catch (error) { /* forgotten */ }
    },
    forget(name) {
      try { localStorage.removeItem("kardo." + name); } catch (error) { /* never kept */ }
    },
  };
  // The steering speeds of each choice: --steer-speed and --steer-top.
  const SteerSpeeds = { slow: [100, 700], normal: [160, 1280], fast: [240, 2200] };
  steerChoice.hidden = !program.steers;
  if (SteerSpeeds[Kept.get("steer")]) steerChoice.value = Kept.get("steer");
  steerChoice.addEventListener("change", () => {
    Kept.set("steer", steerChoice.value);
    Say("The keys and gamepads steer " + steerChoice.value + " from the next start.");
  });
  const output = document.getElementById("output");
  // A level file of one's own: played by the game, edited by the editor.
  const takesLevels = program.levels || program.edits;
  const levelButton = document.getElementById("level-button");
  levelButton.hidden = !takesLevels;
  buttons.share = document.getElementById("share");
  buttons.share.hidden = !program.edits;
  if (program.edits) {
    levelButton.firstChild.textContent = "Open level…";
    levelButton.title = "Edit your own level file (or drop it on the editor)";
    buttons.original.textContent = "Edit the game's level";
  }
  if (program.terminal) {
    canvas.hidden = true;
    output.hidden = false;
    buttons.capture.hidden = true;
    buttons.screenshot.hidden = true;
    buttons.record.hidden = true;
  }

  // What the tests and the benchmark read: the state of the page and of the last run.
  const page = {
    state: "idle",     // idle, starting, running, ended; unserved when opened as a file
    exitCode: null,    // the exit code of the last run
    elapsedMs: null,   // how long the last run took, in milliseconds
    runs: 0,           // runs started
    shared: null,      // the editor's last Share link
    args: null,        // the arguments of the last run
    // Keyboard polls the program has made: one per frame of the game, played or paused.
    get ticks() { return kardo ? kardo._kardo_web_ticks() : 0; },
  };
  window.kardoPage = page;

  let kardo = null;      // the running program's module
  let running = null;    // the promise of its end
  let level = null;      // the player's own level file, or null for the game's
  let levelName = "";    // its name, as the player's file had it

  // Where the player's level lies in the program's files: a folder of its own, under the
  // name of the player's file.
  const LevelPath = () => "/levels/" + levelName;
  // The level the editor edits: the player's, or the game's own.
  const EditedPath = () => (level !== null ? LevelPath() : "/" + GameLevelName);
  const GameLevelName = "lv1.txt";

  // A level carried in the game page's address (?level=, as Share gives it): the file's
  // bytes in base64url. What does not decode is an empty file, which the game reports as
  // it reports any file too short.
  const LinkLimit = 2048;
  function LevelOfLink(text) {
    if (!/^[A-Za-z0-9_-]*={0,2}$/.test(text)) return null;
    try {
      const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
      return Uint8Array.from(binary, (c) => c.charCodeAt(0));
    } catch (error) {
      return null;
    }
  }
  // What is wrong with the level of a link, in words, read as the game reads a level: 195
  // numbers (13 a row, 15 rows), each from -32768 to 32767. Empty when nothing is.
  const FieldNumbers = 195;
  function LinkProblem(bytes) {
    if (bytes === null) return "it is not base64";
    const items = new TextDecoder("latin1").decode(bytes).split(/[\s,]+/).filter((i) => i);
    for (const item of items.slice(0, FieldNumbers)) {
      const number = /^[+-]?\d+/.exec(item);
      if (number && Math.abs(Number(number[0]) + 0.5) > 32768)
        return "the number " + number[0] + " is out of range (-32768 to 32767)";
    }
    if (items.length < FieldNumbers)
      return "it is cut short (" + items.length + " of the field's " + FieldNumbers +
             " numbers)";
    return "";
  }
  let linkProblem = "";
  function LinkOfLevel(bytes) {
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The options of the native program that make sense in a page.
  function Arguments() {
    const args = [];
    const adapter = params.get("adapter");
    if (adapter) args.push("--adapter", adapter);
    // A terminal program takes the adapter alone.
    if (program.terminal) return args.concat(program.args);
    if (params.has("headless")) args.push("--headless");
    if (params.has("ticks")) args.push("--ticks", params.get("ticks"));
    if (params.has("trace")) args.push("--trace", "/dev/stdout");
    if (params.has("grab")) args.push("--grab");
    if (program.steers) {
      const [speed, top] = SteerSpeeds[steerChoice.value] || SteerSpeeds.normal;
      args.push("--steer-speed", String(speed), "--steer-top", String(top));
    }
    args.push("--record", "/record.txt");
    return args.concat(program.args);
  }

  // Text from outside the page (a file's name, the address, the program's lines) as the
  // programs show it on a terminal: every byte of its UTF-8 outside 0x20..0x7E as \xNN, so
  // that no name can hide or forge part of the bar.
  // As the programs' terminal lines show outside text: printable ASCII and letters beyond
  // it as they are; controls, the C1 range, lone surrogates and the marks that turn the
  // direction of text or are invisible as the \xNN of their UTF-8 bytes.
  function Shown(code) {
    if (code >= 0x20 && code < 0x7f) return true;
    return code >= 0xa0 && code !== 0x061c && !(code >= 0x200b && code <= 0x200f) &&
           !(code >= 0x2028 && code <= 0x202e) && !(code >= 0x2060 && code <= 0x2069) &&
           code !== 0xfeff && !(code >= 0xd800 && code <= 0xdfff);
  }
  function Printable(text) {
    let shown = "";
    for (const character of String(text)) {
      const code = character.codePointAt(0);
      if (Shown(code)) {
        shown += character;
        continue;
      }
      const bytes = code >= 0xd800 && code <= 0xdfff ? [0xef, 0xbf, 0xbd]
                                                     : new TextEncoder().encode(character);
      for (const byte of bytes)
        shown += "\\x" + byte.toString(16).toUpperCase().padStart(2, "0");
    }
    return shown;
  }

  function Say(text, error = false) {
    message.textContent = text;
    message.title = text;
    message.classList.toggle("error", error);
  }

  // How to play, in the terms of the device: a finger on a touch screen, else the mouse.
  const touchDevice = window.matchMedia("(pointer: coarse)").matches ||
                      ("ontouchstart" in window && navigator.maxTouchPoints > 0);
  const help = touchDevice ? program.touchHelp : program.help;
  // A touch screen has no pointer to capture.
  if (touchDevice) buttons.capture.hidden = true;
  Say(help);
  startOverlay.textContent = (touchDevice ? "Tap to " : "Click to ") +
                             (program.levels ? "play" : "start");

  // The program's own line on standard error ("kardo: ..." for the game), which says what
  // failed; the usage that may follow it is for a terminal. The player's level is named as
  // the player named it, not by the path it has inside the program's files.
  let errorShown = false;
  function ProgramError(line) {
    if (errorShown || !line.startsWith(program.name + ": ")) return;
    // Where a save or a screenshot went is no failure; the bar says what downloads.
    if (line.startsWith(program.name + ": saved ")) return;
    errorShown = true;
    // The line comes escaped already; so does the level's path in it.
    const shown = Printable(line);
    const said = level !== null
      ? shown.split(Printable(LevelPath())).join(Printable(levelName)) : shown;
    // The damage of a link stays said beside the program's own report of it.
    Say(linkProblem && level !== null ? "The link's level is damaged: " + linkProblem + ". " +
        said : said, true);
  }

  // The program's standard output (the trace of ?trace, its console lines) goes to the
  // browser's console in batches, one message of many lines every 100 ms and at the end:
  // a console message costs the browser far more than a frame of the game.
  const OutputBatchMs = 100;
  // A terminal program's lines are also shown on the page, as its terminal.
  const batch = { lines: [], since: 0, timer: 0 };
  function FlushOutput() {
    if (batch.timer) clearTimeout(batch.timer);
    batch.timer = 0;
    if (batch.lines.length === 0) return;
    console.log(batch.lines.join("\n"));
    if (program.terminal) output.textContent += batch.lines.join("\n") + "\n";
    batch.lines = [];
  }
  function Print(line) {
    const now = performance.now();
    if (batch.lines.length === 0) {
      batch.since = now;
      // A program that stops writing (the game's pause screen) still shows its last lines.
      batch.timer = setTimeout(FlushOutput, OutputBatchMs);
    }
    batch.lines.push(line);
    if (now - batch.since >= OutputBatchMs) FlushOutput();
  }

  // Shows the canvas as large as fits: 320 x 200 and 640 x 400 at 4:3, as a monitor did.
  function Layout() {
    const width = canvas.width, height = canvas.height;
    const shownHeight = width * 5 === height * 8 ? width * 3 / 4 : height;
    const box = screen.getBoundingClientRect();
    const scale = Math.min(box.width / width, box.height / shownHeight);
    if (!(scale > 0)) return;
    canvas.style.width = Math.floor(width * scale) + "px";
    canvas.style.height = Math.floor(shownHeight * scale) + "px";
  }
  window.addEventListener("resize", Layout);
  document.addEventListener("fullscreenchange", Layout);

  function Download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // Runs the program's main with these arguments; resolves with its exit code once it has
  // ended, however many times it waited on the way.
  async function RunMain(module, args) {
    const all = [program.name, ...args];
    const argv = module._malloc(4 * (all.length + 1));
    all.forEach((arg, i) => {
      const size = module.lengthBytesUTF8(arg) + 1;
      const text = module._malloc(size);
      module.stringToUTF8(arg, text, size);
      module.HEAPU32[(argv >> 2) + i] = text;
    });
    module.HEAPU32[(argv >> 2) + all.length] = 0;
    return module.ccall("main", "number", ["number", "number"], [all.length, argv],
                        { async: true });
  }

  // The program's WebAssembly, fetched and compiled once, as soon as the page loads: the
  // click that starts the program does not wait for it, nor does a run after it.
  let compiled = null;
  function Compiled() {
    if (compiled) return compiled;
    const url = program.name + ".wasm";
    compiled = WebAssembly.compileStreaming(fetch(url)).catch(async () => {
      // A server that does not say application/wasm: compiled from the bytes.
      const response = await fetch(url);
      if (!response.ok) throw new Error("HTTP status " + response.status + " for " + url);
      return WebAssembly.compile(await response.arrayBuffer());
    });
    compiled.catch(() => { compiled = null; });
    return compiled;
  }

  // A module of the program, ready to run its main: the WebAssembly instantiated, its
  // files loaded.
  function CreateModule() {
    let failed = null;
    const failure = new Promise((resolve, reject) => { failed = reject; });
    const made = createKardo({
      canvas,
      print: Print,
      printErr: (line) => {
        // What the program wrote before stays before.
        FlushOutput();
        console.warn(line);
        if (program.terminal) output.textContent += line + "\n";
        ProgramError(line);
      },
      onPictureSize: Layout,
      instantiateWasm: (imports, ready) => {
        Compiled().then((wasm) => WebAssembly.instantiate(wasm, imports)
          .then((instance) => ready(instance, wasm)))
          .catch(failed);
        return {};
      },
    });
    return Promise.race([made, failure]);
  }
  // The first run's module, made while the start overlay shows; null once taken.
  let prepared = null;

  async function Start() {
    if (page.state === "starting" || page.state === "running" || page.state === "unserved")
      return;
    page.state = "starting";
    startOverlay.hidden = true;
    endOverlay.hidden = true;
    if (params.has("headless") && !params.has("ticks")) {
      // Virtual time never waits, so a headless run without an end would hold the page.
      Say("?headless needs ?ticks=N: in virtual time " + what.toLowerCase() +
          " would never stop.", true);
      page.state = "ended";
      return;
    }
    let script = null, module = null;
    try {
      if (params.has("script")) {
        const response = await fetch(params.get("script"));
        if (!response.ok) throw new Error("HTTP status " + response.status);
        script = await response.text();
      }
    } catch (error) {
      Say("Cannot fetch the script " + Printable(params.get("script")) + " (" +
          Printable(error.message) + ")", true);
      page.state = "ended";
      return;
    }
    try {
      module = await (prepared || CreateModule());
      prepared = null;
    } catch (error) {
      prepared = null;
      console.error(program.name + ": the program cannot be loaded:", error);
      Say("The program cannot be loaded: " + Printable(error), true);
      page.state = "ended";
      return;
    }
    module.FS.mkdir("/screenshots");
    if (program.terminal) output.textContent = "";
    const args = Arguments();
    if (level) {
      module.FS.mkdir("/levels");
      module.FS.writeFile(LevelPath(), level);
      if (program.edits) args.push(LevelPath());
      else args.push("--level", LevelPath());
    }
    errorShown = false;
    if (script !== null) {
      module.FS.writeFile("/input.txt", script);
      args.push("--script", "/input.txt");
    }
    kardo = module;
    page.args = args;
    pads.clear();
    page.state = "running";
    // A visitor who captured the pointer last time has it captured again (the browser
    // allows it only in answer to a click or a key, which a start is).
    if (Kept.get("capture") === "yes" && !params.has("headless")) {
      const locked = canvas.requestPointerLock();
      if (locked && locked.catch) locked.catch(() => {});
    }
    page.runs += 1;
    buttons.screenshot.disabled = false;
    buttons.record.disabled = false;
    canvas.focus();
    const began = performance.now();
    if (program.edits) WatchSaves(module);
    WatchWritten(module);
    running = RunMain(module, args).catch((error) => {
      // What the program did not catch (an abort of the runtime): an end like any other.
      FlushOutput();
      console.error(program.name + ": the program stopped on an unexpected error:", error);
      return 1;
    });
    PointerAtStart(module);
    running = running.then((code) => {
      // The last of the output belongs to the run.
      FlushOutput();
      page.elapsedMs = performance.now() - began;
      Ended(module, code);
      return code;
    });
    return running;
  }

  // The program has ended: show the screen it left (the text screen) and offer another go.
  function Ended(module, code) {
    if (program.edits) CheckSaved(module);
    if (written.timer) clearInterval(written.timer);
    written.timer = 0;
    CheckWritten(module);
    module._kardo_web_show();
    page.exitCode = code;
    page.state = "ended";
    if (document.pointerLockElement) document.exitPointerLock();
    document.getElementById("end-text").textContent =
      code === 0 ? what + " has ended." : what + " stopped (exit code " + code + ").";
    document.getElementById("again").textContent = program.levels ? "Play again" : "Run again";
    buttons.original.hidden = level === null;
    endOverlay.hidden = false;
  }

  // Ends the running program as a closed window does and starts it again.
  async function Restart() {
    // A start under way takes the level chosen meanwhile.
    if (page.state === "starting") return;
    if (kardo && page.state === "running") {
      kardo._kardo_web_close();
      if (kardo.kardoWake) kardo.kardoWake(true);
      await running;
    }
    page.state = "ended";
    return Start();
  }

  async function UseLevel(file) {
    if (!takesLevels) return;
    level = new Uint8Array(await file.arrayBuffer());
    linkProblem = "";
    // A name the program's files can hold: no folder, nothing hidden, never empty.
    levelName = file.name.replace(/[\/\0]/g, "_").replace(/^\.+/, "") || "level.txt";
    Say((program.edits ? "Editing " : "Playing ") + Printable(levelName) + ". " + help);
    return Restart();
  }

  // The editor's saves: the file it edits is replaced by each save (a new file renamed
  // over it), and each new one is downloaded under the level's name.
  const saves = { timer: 0, stamp: "" };
  function Stamp(module) {
    try {
      const stat = module.FS.stat(EditedPath());
      return stat.ino + ":" + stat.mtime.getTime() + ":" + stat.size;
    } catch (error) {
      return "";
    }
  }
  function WatchSaves(module) {
    if (saves.timer) clearInterval(saves.timer);
    saves.stamp = Stamp(module);
    saves.timer = setInterval(() => CheckSaved(module), 200);
  }
  function CheckSaved(module) {
    const stamp = Stamp(module);
    if (stamp === saves.stamp) return;
    saves.stamp = stamp;
    if (!stamp) return;
    const name = level !== null ? levelName : GameLevelName;
    Download(name, module.FS.readFile(EditedPath()), "text/plain");
    // The bar says the name the browser gives the file (the screen says where the program
    // put it in its own files).
    Say("Saved: downloaded " + name + ".");
    ForgetUnsaved();
  }

  // Every other file a program writes in its own folder (paint's pictures, say) is the
  // user's: each new or changed one downloads under its name. What the page itself put
  // there (the recording, a script) and the editor's level (above) are not.
  const written = { timer: 0, stamps: new Map() };
  const PageFiles = new Set(["record.txt", "input.txt"]);
  const TypeOf = (name) => /\.bmp$/i.test(name) ? "image/bmp" : /\.gif$/i.test(name) ? "image/gif"
    : /\.pcx$/i.test(name) ? "image/x-pcx" : /\.txt$/i.test(name) ? "text/plain"
    : "application/octet-stream";
  function FolderStamps(module) {
    const stamps = new Map();
    for (const name of module.FS.readdir("/")) {
      try {
        const stat = module.FS.stat("/" + name);
        if (module.FS.isFile(stat.mode))
          stamps.set(name, stat.ino + ":" + stat.mtime.getTime() + ":" + stat.size);
      } catch (error) {
        // Gone since the listing.
      }
    }
    return stamps;
  }
  function WatchWritten(module) {
    if (written.timer) clearInterval(written.timer);
    written.stamps = FolderStamps(module);
    written.timer = setInterval(() => CheckWritten(module), 250);
  }
  function CheckWritten(module) {
    const stamps = FolderStamps(module);
    for (const [name, stamp] of stamps) {
      if (written.stamps.get(name) === stamp || PageFiles.has(name)) continue;
      if (program.edits && "/" + name === EditedPath()) continue;
      Download(name, module.FS.readFile("/" + name), TypeOf(name));
      Say("Downloaded " + name + ".");
    }
    written.stamps = stamps;
  }

  // The editor's unsaved changes live on in the browser's storage: kept while the editor
  // runs with changes, offered when the editor's page opens next (take them, delete them
  // or leave them for later), and gone once a save has downloaded the level.
  const UnsavedKey = "edit-unsaved";
  function Unsaved(module) {
    return program.edits && module && module._kardo_web_unsaved &&
           module._kardo_web_unsaved() !== 0;
  }
  function KeepUnsaved(module) {
    if (!Unsaved(module)) return;
    const text = module.UTF8ToString(module._kardo_web_unsaved_level());
    // Where storage is refused (a private window, full), the question before leaving remains.
    Kept.set(UnsavedKey, JSON.stringify({
      name: level !== null ? levelName : GameLevelName, text, when: Date.now() }));
  }
  const ForgetUnsaved = () => Kept.forget(UnsavedKey);
  function KeptUnsaved() {
    try {
      const kept = JSON.parse(Kept.get(UnsavedKey) || "null");
      return kept && typeof kept.name === "string" && typeof kept.text === "string" ? kept
        : null;
    } catch (error) {
      return null;
    }
  }
  if (program.edits) {
    setInterval(() => { if (page.state === "running") KeepUnsaved(kardo); }, 500);
    window.addEventListener("beforeunload", (event) => {
      if (page.state !== "running" || !Unsaved(kardo)) return;
      KeepUnsaved(kardo);
      event.preventDefault();
      event.returnValue = "";
    });
    window.addEventListener("pagehide", () => {
      if (page.state === "running") KeepUnsaved(kardo);
    });
  }
  function OfferUnsaved() {
    const kept = KeptUnsaved();
    if (!program.edits || kept === null) return;
    const offer = document.getElementById("offer");
    document.getElementById("offer-text").textContent =
      "Unsaved changes to " + kept.name + " from an earlier visit are kept in this browser.";
    offer.hidden = false;
    document.getElementById("offer-take").addEventListener("click", () => {
      offer.hidden = true;
      level = new TextEncoder().encode(kept.text);
      levelName = kept.name;
      Say("Editing the changes to " + levelName + " kept from before; Save downloads them.");
      if (page.state !== "idle") Restart();
    });
    document.getElementById("offer-delete").addEventListener("click", () => {
      offer.hidden = true;
      ForgetUnsaved();
      Say("The kept changes are deleted. " + help);
    });
    document.getElementById("offer-leave").addEventListener("click", () => {
      offer.hidden = true;
      Say("The kept changes stay; the next visit offers them again. " + help);
    });
  }

  // Share: a link to the game's page that plays the level as last saved.
  async function Share() {
    if (!kardo) return;
    let bytes;
    try {
      bytes = kardo.FS.readFile(EditedPath());
    } catch (error) {
      Say("Save the level first (s): there is nothing to share yet.", true);
      return;
    }
    const link = new URL(program.game || "./", location.href);
    link.search = "?level=" + LinkOfLevel(bytes);
    link.hash = "";
    if (link.href.length > LinkLimit) {
      Say("This level is too large for a link (" + bytes.length + " bytes): share the file.",
          true);
      return;
    }
    page.shared = link.href;
    // The link whole, in a field to select and copy, whatever the clipboard allows.
    sharedBar.hidden = false;
    shareLink.value = link.href;
    try {
      await navigator.clipboard.writeText(link.href);
      Say("The link to play this level, as last saved, is copied (and below).");
    } catch (error) {
      Say("The link to play this level, as last saved, is below: select it or press Copy.");
    }
  }
  const sharedBar = document.getElementById("shared");
  const shareLink = document.getElementById("share-link");
  shareLink.addEventListener("focus", () => shareLink.select());
  document.getElementById("copy-link").addEventListener("click", async () => {
    shareLink.focus();
    shareLink.select();
    shareLink.setSelectionRange(0, shareLink.value.length);
    let copied = false;
    try {
      await navigator.clipboard.writeText(shareLink.value);
      copied = true;
    } catch (error) {
      copied = document.execCommand && document.execCommand("copy");
    }
    Say(copied ? "The link is copied." : "The link is selected: copy it with your browser.");
  });

  function Screenshot() {
    if (!kardo) return;
    const name = kardo.UTF8ToString(kardo._kardo_web_screenshot());
    if (!name) {
      // The picture is made in the page's memory first; a download itself cannot fail
      // where the page would see it, the browser shows that in its own list.
      const why = kardo.UTF8ToString(kardo._kardo_web_screenshot_failure());
      Say("Could not take a screenshot" + (why ? ": " + Printable(why) : "") + ".", true);
      return;
    }
    Download(name, kardo.FS.readFile("/screenshots/" + name), "image/bmp");
    Say("Saved " + Printable(name) + ".");
  }

  function Record() {
    if (!kardo) return;
    Download("kardo-input.txt", kardo.FS.readFile("/record.txt", { encoding: "utf8" }),
             "text/plain");
  }

  function ToggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }

  // A key press goes to the program by the name the browser gives it; the program maps it
  // with its own table of keys and says whether it is one of its keys. (A direct call: while
  // the program waits, ccall would defer the call until the wait ends.)
  function PressKey(name, modifiers) {
    const size = kardo.lengthBytesUTF8(name) + 1;
    const text = kardo._malloc(size);
    kardo.stringToUTF8(name, text, size);
    const taken = kardo._kardo_web_key(text, modifiers);
    kardo._free(text);
    return taken !== 0;
  }

  // The modifiers of a key event as the program's host takes them: 1 Ctrl, 2 Meta, 4 Alt,
  // 8 Shift.
  function KeyModifiers(event) {
    return (event.ctrlKey ? 1 : 0) | (event.metaKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.shiftKey ? 8 : 0);
  }

  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement) return;
    if (event.altKey && event.key === "Enter") {
      event.preventDefault();
      if (!event.repeat) ToggleFullscreen();
      return;
    }
    if (event.key === "F12") {
      event.preventDefault();
      if (!event.repeat) Screenshot();
      return;
    }
    if (page.state !== "running") {
      if ((event.key === " " || event.key === "Enter") && page.state !== "starting") {
        event.preventDefault();
        if (page.state === "idle") Start(); else Restart();
      }
      return;
    }
    if (!PressKey(event.key, KeyModifiers(event))) return;
    event.preventDefault();
    if (kardo.kardoWake) kardo.kardoWake();
  });

  // A key let go, for the program's view of the keys held.
  document.addEventListener("keyup", (event) => {
    if (event.target instanceof HTMLInputElement || page.state !== "running") return;
    if (!PressKey(event.key, KeyModifiers(event) | 16)) return;
    event.preventDefault();
    if (kardo.kardoWake) kardo.kardoWake();
  });

  // Keys let go while the page is not looked at never come: the arrows that steer are let
  // go with the focus, so that the paddle does not run on.
  window.addEventListener("blur", () => {
    if (page.state !== "running") return;
    for (const name of ["ArrowLeft", "ArrowRight"]) PressKey(name, 16);
  });

  // Gamepads: the browser only answers when asked, so the page looks at each animation
  // frame and tells the program what changed (the stick across, the buttons as bits of
  // their standard-mapping index); the program's own table says what each does.
  const pads = new Map();  // index -> the state last told, "stick:bits"
  function LookAtPads() {
    requestAnimationFrame(LookAtPads);
    if (!kardo || page.state !== "running" || !navigator.getGamepads) return;
    const seen = new Set();
    let changed = false;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      seen.add(pad.index);
      let bits = 0;
      pad.buttons.forEach((button, i) => {
        if (i < 31 && (button.pressed || button.value > 0.5)) bits |= 1 << i;
      });
      const stick = Number.isFinite(pad.axes[0]) ? pad.axes[0] : 0;
      const state = stick + ":" + bits;
      if (pads.get(pad.index) === state) continue;
      pads.set(pad.index, state);
      kardo._kardo_web_pad(pad.index, stick, bits);
      changed = true;
    }
    for (const index of [...pads.keys()]) {
      if (seen.has(index)) continue;
      pads.delete(index);
      kardo._kardo_web_pad_gone(index);
      changed = true;
    }
    if (changed && kardo.kardoWake) kardo.kardoWake();
  }
  requestAnimationFrame(LookAtPads);

  // The pointer, relative to the picture as shown; the driver clamps what lies beside it.
  function Pointer(event, buttonsHeld) {
    if (!kardo || page.state !== "running") return;
    const box = canvas.getBoundingClientRect();
    if (document.pointerLockElement === canvas) {
      kardo._kardo_web_motion(event.movementX, event.movementY, box.width, box.height,
                              buttonsHeld);
    } else {
      kardo._kardo_web_pointer(event.clientX - box.left, event.clientY - box.top, box.width,
                               box.height, buttonsHeld);
    }
    if (kardo.kardoWake) kardo.kardoWake();
  }
  // The buttons held; in the editor with Erase on, the left one erases as the right does.
  function MouseButtons(event) {
    const held = event.buttons & 7;
    return program.edits && erasing && (held & 1) ? (held & ~1) | 2 : held;
  }
  // Where the mouse was last seen over the screen, also before the program ran: the click
  // that starts it leaves the paddle under the pointer at once.
  let lastPointer = null;
  function Mouse(event) {
    lastPointer = { clientX: event.clientX, clientY: event.clientY, ticks: page.ticks };
    Pointer(event, MouseButtons(event));
  }
  screen.addEventListener("mousemove", Mouse);
  screen.addEventListener("mousedown", (event) => {
    if (page.state === "running" && params.has("grab") && !document.pointerLockElement)
      canvas.requestPointerLock();
    Mouse(event);
  });
  screen.addEventListener("mouseup", Mouse);
  // Once the program has set up its mouse (a poll or two), it gets the pointer where the
  // mouse is, unless the mouse has moved meanwhile.
  function PointerAtStart(module) {
    const seen = lastPointer;
    const look = () => {
      if (kardo !== module || page.state !== "running" || lastPointer !== seen) return;
      if (page.ticks < 2) {
        setTimeout(look, 10);
        return;
      }
      Pointer(seen, 0);
    };
    if (seen && !touchDevice && !document.pointerLockElement) look();
  }
  screen.addEventListener("contextmenu", (event) => event.preventDefault());

  // The editor's tools: Erase makes a finger (and the left button) erase; the others are
  // the keys of a level maker, for a screen without a keyboard.
  const tools = document.getElementById("tools");
  tools.hidden = !program.edits;
  const eraseButton = document.getElementById("erase");
  let erasing = false;
  eraseButton.addEventListener("click", () => {
    erasing = !erasing;
    eraseButton.setAttribute("aria-pressed", String(erasing));
  });
  for (const button of tools.querySelectorAll("button[data-key]")) {
    button.addEventListener("click", () => {
      if (!kardo || page.state !== "running") return;
      PressKey(button.dataset.key, 0);
      PressKey(button.dataset.key, 16);
      if (kardo.kardoWake) kardo.kardoWake();
    });
  }

  // Touch: dragging moves the paddle, a tap is space. In the editor a finger is the left
  // button (the right one with Erase on): a tap places the selected brick, a drag paints,
  // and a tap on the strip selects.
  let touch = null;
  const Finger = () => (erasing ? 2 : 1);
  screen.addEventListener("touchstart", (event) => {
    if (page.state !== "running") return;
    event.preventDefault();
    const t = event.changedTouches[0];
    touch = { x: t.clientX, y: t.clientY, time: performance.now(), moved: false };
    if (program.edits) {
      Pointer(t, Finger());
      touch.ticks = page.ticks;
    }
  }, { passive: false });
  screen.addEventListener("touchmove", (event) => {
    if (page.state !== "running" || touch === null) return;
    event.preventDefault();
    const t = event.changedTouches[0];
    if (Math.hypot(t.clientX - touch.x, t.clientY - touch.y) > 10) touch.moved = true;
    Pointer(t, program.edits ? Finger() : 0);
  }, { passive: false });
  screen.addEventListener("touchend", (event) => {
    if (page.state !== "running" || touch === null) return;
    event.preventDefault();
    if (program.edits) {
      // The finger is lifted once the program has seen it down: a quick tap places too.
      const t = event.changedTouches[0];
      const at = { clientX: t.clientX, clientY: t.clientY };
      const down = touch.ticks, module = kardo;
      const lift = () => {
        if (kardo !== module || page.state !== "running") return;
        if (page.ticks <= down) {
          setTimeout(lift, 10);
          return;
        }
        Pointer(at, 0);
      };
      lift();
    } else if (!touch.moved && performance.now() - touch.time < 300) {
      PressKey(" ", 0);
      PressKey(" ", 16);
      if (kardo.kardoWake) kardo.kardoWake();
    }
    touch = null;
  }, { passive: false });

  // A level dropped on the page, or chosen with the picker.
  screen.addEventListener("dragover", (event) => {
    event.preventDefault();
    screen.classList.add("dropping");
  });
  screen.addEventListener("dragleave", () => screen.classList.remove("dropping"));
  screen.addEventListener("drop", (event) => {
    event.preventDefault();
    screen.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (file) UseLevel(file);
  });
  levelInput.addEventListener("change", () => {
    if (levelInput.files[0]) UseLevel(levelInput.files[0]);
    levelInput.value = "";
  });

  startOverlay.addEventListener("click", () => Start());
  buttons.again.addEventListener("click", () => Restart());
  buttons.original.addEventListener("click", () => {
    level = null;
    linkProblem = "";
    Say("Playing the game's own level. " + help);
    Restart();
  });
  buttons.fullscreen.addEventListener("click", ToggleFullscreen);
  buttons.capture.addEventListener("click", () => {
    if (page.state !== "running") Start();
    canvas.requestPointerLock();
  });
  // Captured or let go, the visitor's choice holds for the next starts and visits.
  document.addEventListener("pointerlockchange", () => {
    if (page.state === "running")
      Kept.set("capture", document.pointerLockElement === canvas ? "yes" : "no");
  });
  buttons.screenshot.addEventListener("click", Screenshot);
  buttons.record.addEventListener("click", Record);
  buttons.share.addEventListener("click", Share);
  canvas.tabIndex = 0;

  Layout();
  // Opened as a file, the browser will not load the program: say how to serve the page.
  if (location.protocol === "file:") {
    const text = "This page must be served by a web server, not opened as a file: run " +
                 "make serve-web in Kardo's folder and open the address it prints, or " +
                 "serve this folder with any web server (python3 -m http.server).";
    Say(text, true);
    startOverlay.textContent = text;
    startOverlay.style.cursor = "default";
    page.state = "unserved";
    return;
  }
  // A level in the address: the game plays it as it plays a file of one's own.
  if (program.levels && params.has("level")) {
    const bytes = LevelOfLink(params.get("level"));
    linkProblem = LinkProblem(bytes);
    level = bytes || new Uint8Array(0);
    levelName = GameLevelName;
    if (linkProblem) Say("The link's level is damaged: " + linkProblem + ".", true);
    else Say("Playing the level of the link. " + help);
  }
  OfferUnsaved();
  // Tests and benchmarks start at once; a player starts with a click, a tap or space, and
  // the program is made ready meanwhile.
  if (params.has("headless")) {
    Start();
  } else {
    prepared = CreateModule();
    prepared.catch(() => {});
  }
})();
