#!/usr/bin/env node
// The page in Debian's headless chromium, driven over the DevTools protocol, against the
// native program: the same pause screen pixel for pixel, the same screenshot file, the
// same traces from the same scripts, recordings that replay natively, and own levels.
//
// usage: page_test.js --web FOLDER --kardo BIN --assets FOLDER --serve SERVE.PY
//                     --python PYTHON --modules NODE_MODULES
//                     [--examples NAME=BIN,NAME=BIN...] [--only NAME]
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const options = {};
for (let i = 2; i < process.argv.length; i += 2)
  options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["web", "kardo", "assets", "serve", "python", "modules"])
  if (!options[name]) throw new Error("missing --" + name);
  else if (name !== "python") options[name] = path.resolve(options[name]);
const puppeteer = require(path.resolve(options.modules, "puppeteer-core"));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "kardo-web-test-"));
const TIMEOUT = 20000;

// ---- The native program ----------------------------------------------------------------

// Runs the native kardo headless in a copy of `assets`; gives the trace lines and the dump.
// Another program (`bin`) runs the same way, with `args` alone.
function Native({ args = [], script = null, level = null, bin = null }) {
  const dir = fs.mkdtempSync(path.join(scratch, "native-"));
  for (const file of fs.readdirSync(options.assets))
    fs.copyFileSync(path.join(options.assets, file), path.join(dir, file));
  if (level !== null) fs.writeFileSync(path.join(dir, "lv1.txt"), level);
  const all = bin !== null ? args
    : ["--headless", "--trace", path.join(dir, "trace.csv"),
       "--dump", path.join(dir, "dump.bmp"), ...args];
  if (script !== null) {
    fs.writeFileSync(path.join(dir, "script.txt"), script);
    all.push("--script", path.join(dir, "script.txt"));
  }
  const run = spawnSync(bin || options.kardo, all, { cwd: dir, encoding: "utf8", timeout: 60000 });
  return {
    status: run.status,
    stdout: run.stdout,
    errorLine: run.stderr.split("\n")[0],
    trace: fs.existsSync(path.join(dir, "trace.csv"))
      ? fs.readFileSync(path.join(dir, "trace.csv"), "utf8").split("\n").filter((l) => l) : [],
    dump: fs.existsSync(path.join(dir, "dump.bmp")) ? fs.readFileSync(path.join(dir, "dump.bmp")) : null,
  };
}

// A BMP as the native program writes it (8 bits with a palette, or 24), as RGBA rows from
// the top.
function DecodeBmp(bytes) {
  assert.equal(bytes.toString("latin1", 0, 2), "BM");
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const bits = bytes.readUInt16LE(28);
  const stride = Math.ceil((width * bits) / 32) * 4;
  const palette = 14 + bytes.readUInt32LE(14);
  const rgba = Buffer.alloc(width * Math.abs(height) * 4);
  for (let y = 0; y < Math.abs(height); ++y) {
    const row = offset + (height > 0 ? Math.abs(height) - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      const out = (y * width + x) * 4;
      let b, g, r;
      if (bits === 8) {
        const entry = palette + bytes[row + x] * 4;
        [b, g, r] = [bytes[entry], bytes[entry + 1], bytes[entry + 2]];
      } else {
        [b, g, r] = [bytes[row + 3 * x], bytes[row + 3 * x + 1], bytes[row + 3 * x + 2]];
      }
      rgba[out] = r;
      rgba[out + 1] = g;
      rgba[out + 2] = b;
      rgba[out + 3] = 255;
    }
  }
  return { width, height: Math.abs(height), rgba };
}

// ---- The page ----------------------------------------------------------------------------

let server = null;
let base = "";

const harness = require("./page_harness.js");

async function StartServer() {
  const started = harness.StartServer(options.python, options.serve, options.web);
  server = started.server;
  return started.address;
}

const Launch = () => harness.LaunchChromium(puppeteer, scratch);

// A page that keeps its console: the lines logged (a message of several lines counts as
// those lines), and every error. The choices that pages keep in the browser's storage are
// forgotten first, unless `keep` asks for those of the pages before.
async function Open(browser, query, where = "", keep = false) {
  const page = await browser.newPage();
  if (!keep) await page.evaluateOnNewDocument(() => localStorage.clear());
  const log = { lines: [], errors: [] };
  page.on("console", (message) => {
    if (message.type() === "error") log.errors.push(message.text());
    else log.lines.push(...message.text().split("\n"));
  });
  page.on("pageerror", (error) => log.errors.push(String(error)));
  page.on("requestfailed", (request) => log.errors.push("failed: " + request.url()));
  // Downloads go to a folder of the page's own; the browser says when each is complete.
  const downloads = { folder: fs.mkdtempSync(path.join(scratch, "downloads-")), names: new Map(),
                      completed: [] };
  const session = await page.createCDPSession();
  session.on("Browser.downloadWillBegin", (event) => downloads.names.set(event.guid, event.suggestedFilename));
  session.on("Browser.downloadProgress", (event) => {
    if (event.state === "completed") downloads.completed.push(downloads.names.get(event.guid));
  });
  await session.send("Browser.setDownloadBehavior",
                     { behavior: "allow", downloadPath: downloads.folder, eventsEnabled: true });
  await page.goto(base + where + "index.html" + query, { waitUntil: "load" });
  return { page, log, downloads };
}

const Pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const TraceHeader = "tick,t_us,page,ball_x,ball_y,ball_dir,balls_left,paddle_size,speed,capsules";
// The trace in a page's console: the header and the CSV lines after it.
function TraceOf(log) {
  const start = log.lines.indexOf(TraceHeader);
  if (start < 0) return [];
  return log.lines.slice(start).filter((line) => line === TraceHeader || /^\d+(,-?\d+){9}$/.test(line));
}
const WithoutTime = (lines) => lines.map((line) => line.split(",").filter((_, i) => i !== 1).join(","));

async function CanvasPicture(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("kardo");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  }).then((p) => ({ width: p.width, height: p.height, rgba: Buffer.from(p.rgba, "base64") }));
}

// Waits until the canvas shows exactly `picture`; fails with the number of differing pixels.
async function WaitForPicture(page, picture, what) {
  const until = Date.now() + TIMEOUT;
  let last = null;
  for (;;) {
    last = await CanvasPicture(page);
    if (last.width === picture.width && last.height === picture.height &&
        last.rgba.equals(picture.rgba))
      return;
    if (Date.now() > until) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  let differ = 0;
  const box = [Infinity, Infinity, -1, -1];
  if (last.width === picture.width && last.height === picture.height)
    for (let i = 0; i < last.rgba.length; i += 4)
      if (last.rgba.readUInt32LE(i) !== picture.rgba.readUInt32LE(i)) {
        ++differ;
        const x = (i / 4) % last.width, y = Math.floor(i / 4 / last.width);
        box[0] = Math.min(box[0], x);
        box[1] = Math.min(box[1], y);
        box[2] = Math.max(box[2], x);
        box[3] = Math.max(box[3], y);
      }
  assert.fail(`${what}: the canvas (${last.width} x ${last.height}) is not the native picture ` +
              `(${picture.width} x ${picture.height}), ${differ} pixels differ, from (${box[0]}, ${box[1]}) to (${box[2]}, ${box[3]})`);
}

// The rows of the prompt "press space to continue", drawn on each page after it is shown:
// a dump at a poll never has it, a presented frame always does.
const PromptRows = [170, 177];

// Waits until the canvas shows the pause screen: the native dump's pixels everywhere but in
// the prompt's rows, and the prompt there.
async function WaitForPauseScreen(page, dump) {
  const until = Date.now() + TIMEOUT;
  let differ = -1, lit = 0;
  while (Date.now() < until) {
    const shown = await CanvasPicture(page);
    if (shown.width === dump.width && shown.height === dump.height) {
      differ = 0;
      lit = 0;
      for (let y = 0; y < shown.height; ++y)
        for (let x = 0; x < shown.width; ++x) {
          const i = (y * shown.width + x) * 4;
          if (y >= PromptRows[0] && y <= PromptRows[1]) {
            if (shown.rgba[i] + shown.rgba[i + 1] + shown.rgba[i + 2] > 0) ++lit;
          } else if (shown.rgba.readUInt32LE(i) !== dump.rgba.readUInt32LE(i)) {
            ++differ;
          }
        }
      if (differ === 0 && lit >= 150) return;
    }
    await Pause(100);
  }
  assert.fail(`the pause screen: ${differ} pixels differ from the dump, ${lit} lit in the prompt`);
}

async function WaitFor(page, predicate, what, arg) {
  await page.waitForFunction(predicate, { timeout: TIMEOUT }, arg).catch(() => {
    throw new Error("timed out waiting for " + what);
  });
}

// Waits until the browser says that the download of `name` is complete; gives its bytes.
async function WaitForDownload(downloads, name) {
  const until = Date.now() + TIMEOUT;
  while (!downloads.completed.includes(name)) {
    if (Date.now() > until) throw new Error("no download " + name);
    await Pause(50);
  }
  return fs.readFileSync(path.join(downloads.folder, name));
}

// The keyboard polls the program has made (frames of the game, played or paused).
const Polls = (page) => page.evaluate(() => window.kardoPage.ticks);

// Waits until the program has made `polls` more keyboard polls than `from` (than now when
// not given): it has taken the input given before, and played on that long.
async function WaitForPolls(page, polls, from = null) {
  const start = from === null ? await Polls(page) : from;
  await WaitFor(page, (target) => window.kardoPage.ticks >= target, `${polls} polls`, start + polls);
}

// Waits until the paddle's middle stands within 3 pixels of x.
async function WaitForPaddle(page, x) {
  const until = Date.now() + TIMEOUT;
  let middle = -1;
  while (Date.now() < until) {
    middle = await PaddleMiddle(page);
    if (Math.abs(middle - x) <= 3) return middle;
    await Pause(50);
  }
  assert.fail(`the paddle does not come to ${x}: it stands at ${middle}`);
}

// Starts the program with space, as a player may: a click would leave the paddle under the
// pointer, away from where the native program's pointer starts.
async function Play(opened) {
  await opened.page.keyboard.press("Space");
  await WaitFor(opened.page, () => window.kardoPage.runs >= 1, "the program to start");
}

// The paddle's middle on the canvas: the lit pixels of row 182 between x 8 and 312.
async function PaddleMiddle(page) {
  const picture = await CanvasPicture(page);
  let first = -1, last = -1;
  for (let x = 8; x < 312; ++x) {
    const i = (182 * picture.width + x) * 4;
    if (picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2] > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? -1 : (first + last) / 2;
}

async function CanvasPoint(page, fx, fy) {
  const box = await (await page.$("#kardo")).boundingBox();
  return [box.x + box.width * fx, box.y + box.height * fy];
}

// ---- The cases ---------------------------------------------------------------------------

const cases = {
  // The game's folder is the page, the program and the game's files, under a megabyte;
  // the other programs' pages lie in folders of their own.
  async FolderIsSmall() {
    const files = fs.readdirSync(options.web, { withFileTypes: true })
      .filter((entry) => entry.isFile()).map((entry) => entry.name).sort();
    assert.deepEqual(files, ["index.html", "kardo-page.js", "kardo.data", "kardo.js", "kardo.wasm"]);
    const size = files.reduce((sum, file) => sum + fs.statSync(path.join(options.web, file)).size, 0);
    assert.ok(size < 1000000, "the page's folder holds " + size + " bytes");
  },

  // Loads without an error; run to a tick, shows the native dump of that tick; F12 then
  // downloads the native dump's file.
  async PauseScreenAtATick(browser) {
    const native = Native({ args: ["--ticks", "40"] });
    const opened = await Open(browser, "?ticks=40");
    await Play(opened);
    await WaitFor(opened.page, () => window.kardoPage.state === "ended", "tick 40");
    await WaitForPicture(opened.page, DecodeBmp(native.dump), "the pause screen at tick 40");
    await opened.page.keyboard.press("F12");
    const shot = await WaitForDownload(opened.downloads, "kardo0000.bmp");
    assert.ok(shot.equals(native.dump), "F12 gives the native dump's BMP file");
    assert.deepEqual(opened.log.errors, []);
    await opened.page.close();
  },

  // While it runs, the canvas shows the pause screen with its prompt, and the button
  // downloads what the canvas shows.
  async PauseScreenWhileRunning(browser) {
    const native = Native({ args: ["--ticks", "40"] });
    const opened = await Open(browser, "");
    await Play(opened);
    await WaitForPauseScreen(opened.page, DecodeBmp(native.dump));
    await opened.page.click("#screenshot");
    const shot = DecodeBmp(await WaitForDownload(opened.downloads, "kardo0000.bmp"));
    const canvas = await CanvasPicture(opened.page);
    assert.ok(shot.rgba.equals(canvas.rgba), "the screenshot is what the canvas shows");
    assert.deepEqual(opened.log.errors, []);
    await opened.page.close();
  },

  // The click that starts the game leaves the paddle under the pointer at once, as the
  // window does, without another move.
  async PaddleUnderTheFirstClick(browser) {
    const opened = await Open(browser, "");
    const [x, y] = await CanvasPoint(opened.page, 0.7, 0.5);
    await opened.page.mouse.move(x, y, { steps: 3 });
    await opened.page.mouse.click(x, y);
    await WaitFor(opened.page, () => window.kardoPage.runs >= 1, "the program to start");
    await WaitForPaddle(opened.page, 320 * 0.7);
    assert.deepEqual(opened.log.errors, []);
    await opened.page.close();
  },

  // The real pointer moves the paddle; space starts the ball; q ends the program and the
  // page shows the text screen it left and a button to play again.
  async PointerSpaceAndEnd(browser) {
    const opened = await Open(browser, "?trace");
    const { page } = opened;
    await Play(opened);
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    const positions = [];
    for (const fx of [0.25, 0.75, 0.5]) {
      const [x, y] = await CanvasPoint(page, fx, 0.5);
      await page.mouse.move(x, y, { steps: 5 });
      const until = Date.now() + TIMEOUT;
      let middle = -1;
      while (Date.now() < until) {
        middle = await PaddleMiddle(page);
        if (Math.abs(middle - 320 * fx) <= 3) break;
        await Pause(50);
      }
      positions.push(middle);
    }
    for (const [i, fx] of [0.25, 0.75, 0.5].entries())
      assert.ok(Math.abs(positions[i] - 320 * fx) <= 3,
                `the paddle follows the pointer to ${320 * fx}: ${positions.join(", ")}`);
    assert.deepEqual(TraceOf(opened.log).slice(1), [], "no frame of play before space");
    await page.keyboard.press("Space");
    await WaitFor(page, () => true, "nothing");
    const until = Date.now() + TIMEOUT;
    while (TraceOf(opened.log).length < 40 && Date.now() < until) await Pause(50);
    const frames = TraceOf(opened.log).slice(1).map((line) => line.split(",").map(Number));
    assert.ok(frames.length >= 39, "space starts the ball: " + frames.length + " frames");
    const ys = new Set(frames.map((f) => f[4]));
    assert.ok(ys.size > 10, "the ball moves: " + [...ys].slice(0, 20).join(" "));
    assert.ok(Math.abs(frames[0][3] - 160) <= 4, "the ball starts above the paddle: " + frames[0][3]);
    // Alt+Enter: full screen on and off.
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await WaitFor(page, () => document.fullscreenElement === document.getElementById("screen"),
                  "full screen");
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await WaitFor(page, () => document.fullscreenElement === null, "the end of full screen");
    await page.keyboard.press("q");
    await WaitFor(page, () => window.kardoPage.state === "ended", "the end");
    assert.equal(await page.evaluate(() => window.kardoPage.exitCode), 0);
    assert.equal(await page.evaluate(() => document.getElementById("end").hidden), false);
    const end = await CanvasPicture(page);
    assert.equal(`${end.width}x${end.height}`, "640x400", "the text screen is shown");
    await page.click("#again");
    await WaitFor(page, () => window.kardoPage.state === "running" && window.kardoPage.runs === 2,
                  "the second run");
    await WaitFor(page, () => document.getElementById("kardo").width === 320, "the game's mode");
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // A captured pointer (as --grab): its motion moves the paddle by as much as it moves.
  async CapturedPointer(browser) {
    const opened = await Open(browser, "");
    const { page } = opened;
    await Play(opened);
    await page.click("#capture");
    await WaitFor(page, () => document.pointerLockElement === document.getElementById("kardo"),
                  "the captured pointer");
    const [x, y] = await CanvasPoint(page, 0.5, 0.5);
    await page.mouse.move(x, y);
    // The paddle stands where that motion took it once the program has polled since.
    await WaitForPolls(page, 3);
    const before = await PaddleMiddle(page);
    const width = (await (await page.$("#kardo")).boundingBox()).width;
    for (let i = 1; i <= 4; ++i) await page.mouse.move(x - 30 * i, y);
    const expected = before - (120 * 321) / width;
    const until = Date.now() + TIMEOUT;
    let middle = before;
    while (Date.now() < until && Math.abs(middle - expected) > 2) {
      await Pause(50);
      middle = await PaddleMiddle(page);
    }
    assert.ok(Math.abs(middle - expected) <= 2,
              `the paddle moves from ${before} by the motion to ${expected}: ${middle}`);
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // Touch: dragging moves the paddle, a tap is space.
  async Touch(browser) {
    const opened = await Open(browser, "?trace");
    const { page } = opened;
    await Play(opened);
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    const [x0, y] = await CanvasPoint(page, 0.5, 0.5);
    const [x1] = await CanvasPoint(page, 0.3, 0.5);
    await page.touchscreen.touchStart(x0, y);
    for (let i = 1; i <= 8; ++i) await page.touchscreen.touchMove(x0 + (x1 - x0) * i / 8, y);
    await page.touchscreen.touchEnd();
    const until = Date.now() + TIMEOUT;
    let middle = -1;
    while (Date.now() < until && Math.abs(middle - 96) > 3) {
      middle = await PaddleMiddle(page);
      await Pause(50);
    }
    assert.ok(Math.abs(middle - 96) <= 3, "dragging moves the paddle to 96: " + middle);
    assert.deepEqual(TraceOf(opened.log).slice(1), [], "a drag is not a tap");
    await page.touchscreen.tap(x1, y);
    while (TraceOf(opened.log).length < 10 && Date.now() < until + TIMEOUT) await Pause(50);
    assert.ok(TraceOf(opened.log).length >= 10, "a tap starts the ball");
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // ?headless&script=...&ticks=N&trace prints the native headless trace, on both adapters.
  async HeadlessTraceOnBothAdapters(browser) {
    const script = [
      "5 mouse 200 100", "12 key space", "300 mouse 40 100", "700 key 6", "701 key 6",
      "900 mouse 300 100", "1200 key s", "1300 key 4", "1600 mouse 120 100", "2400 key 4",
      "2500 key left", "2600 mouse 160 50 1", "2601 mouse 160 50 0",
    ].join("\n") + "\n";
    for (const adapter of ["svga", "vga"]) {
      const native = Native({ args: ["--adapter", adapter, "--ticks", "4000"], script });
      assert.ok(native.trace.length > 100, adapter + ": the native run plays: " + native.trace.length);
      const url = "data:text/plain," + encodeURIComponent(script);
      const opened = await Open(browser, `?headless&adapter=${adapter}&ticks=4000&trace&script=` +
                                         encodeURIComponent(url));
      await WaitFor(opened.page, () => window.kardoPage.state === "ended", "the headless run");
      assert.deepEqual(TraceOf(opened.log), native.trace, adapter + ": the same trace");
      await WaitForPicture(opened.page, DecodeBmp(native.dump), adapter + ": the last picture");
      assert.deepEqual(opened.log.errors, []);
      await opened.page.close();
    }
  },

  // What the record button downloads, replayed natively, gives the page's trace.
  async RecordingReplaysNatively(browser) {
    const opened = await Open(browser, "?trace");
    const { page } = opened;
    await Play(opened);
    // Each pointer move is followed until the paddle shows it, and each step by a few
    // frames of play, so that the recording holds input spread over the run.
    const at = async (fx) => {
      const [x, y] = await CanvasPoint(page, fx, 0.6);
      await page.mouse.move(x, y, { steps: 4 });
      await WaitForPaddle(page, 320 * fx);
    };
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    await at(0.4);
    await page.keyboard.press("Space");
    for (const fx of [0.3, 0.6, 0.45, 0.55]) {
      await WaitForPolls(page, 12);
      await at(fx);
    }
    await page.keyboard.press("6");
    await WaitForPolls(page, 12);
    // The halt: the game waits for the next key, which then counts. A poll after the press
    // takes s, and the polls stop there until the next key.
    const before = await Polls(page);
    await page.keyboard.press("s");
    await WaitForPolls(page, 1, before);
    await page.keyboard.press("4");
    await at(0.5);
    await WaitForPolls(page, 12);
    await page.keyboard.press("q");
    await WaitFor(page, () => window.kardoPage.state === "ended", "the end");
    await page.click("#record");
    const recording = (await WaitForDownload(opened.downloads, "kardo-input.txt")).toString();
    assert.match(recording, / key space\n/);
    assert.match(recording, / key q\n/);
    // The key let go is recorded too (for the program's keys held), between the two.
    assert.match(recording, / key s\n(\d+ release s\n)?\d+ key 4\n/);
    const trace = TraceOf(opened.log);
    assert.ok(trace.length > 30, "the page played: " + trace.length + " frames");
    const native = Native({ script: recording });
    assert.deepEqual(WithoutTime(native.trace), WithoutTime(trace),
                     "the native replay follows the page frame by frame");
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // Held arrow keys, then a gamepad alone (navigator.getGamepads() answered by the test, in
  // the standard mapping) play the game: the keys and the stick steer, the d-pad too, the
  // south button starts the ball, a pad unplugged steers no more, and Back held a second
  // ends the game. The recording holds pointer motion and keys, and replays natively to
  // the page's trace.
  async KeysAndGamepadSteer(browser) {
    const opened = await Open(browser, "?trace");
    const { page } = opened;
    // The page asks navigator.getGamepads() at every animation frame: the test answers.
    await page.evaluate(() => {
      const button = () => ({ pressed: false, touched: false, value: 0 });
      window.testPad = { index: 0, id: "test pad", connected: true, mapping: "standard",
                         axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, button) };
      window.testPads = [];
      navigator.getGamepads = () => window.testPads;
    });
    const pad = (change) => page.evaluate(change);
    const until = async (what, test) => {
      const end = Date.now() + TIMEOUT;
      let middle = await PaddleMiddle(page);
      while (!test(middle) && Date.now() < end) {
        await Pause(20);
        middle = await PaddleMiddle(page);
      }
      assert.ok(test(middle), what + ": the paddle stands at " + middle);
      return middle;
    };
    await Play(opened);
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    // Keys: right, then left, held.
    await page.keyboard.down("ArrowRight");
    await until("held ArrowRight", (x) => x >= 250);
    await page.keyboard.up("ArrowRight");
    await page.keyboard.down("ArrowLeft");
    await until("held ArrowLeft", (x) => x >= 0 && x <= 120);
    await page.keyboard.up("ArrowLeft");
    // Let go, the paddle stands.
    await WaitForPolls(page, 5);
    const rest = await PaddleMiddle(page);
    await WaitForPolls(page, 20);
    assert.equal(await PaddleMiddle(page), rest, "the paddle moves on after the key is let go");
    // The pad plugged in: its stick in the dead zone does nothing, pushed right it steers.
    await pad(() => { window.testPads = [window.testPad]; window.testPad.axes[0] = 0.1; });
    await WaitForPolls(page, 20);
    assert.equal(await PaddleMiddle(page), rest, "the stick within its dead zone steers");
    await pad(() => { window.testPad.axes[0] = 1; });
    await until("the stick pushed right", (x) => x >= 200);
    await pad(() => { window.testPad.axes[0] = 0; window.testPad.buttons[14].pressed = true; });
    await until("the d-pad held left", (x) => x >= 0 && x <= 150);
    await pad(() => { window.testPad.buttons[14].pressed = false; });
    // South is space: the ball starts.
    await pad(() => { window.testPad.buttons[0].pressed = true; });
    const playing = Date.now() + TIMEOUT;
    while (TraceOf(opened.log).length < 20 && Date.now() < playing) await Pause(50);
    assert.ok(TraceOf(opened.log).length >= 20, "the south button starts the ball");
    await pad(() => { window.testPad.buttons[0].pressed = false; });
    // Unplugged while pushed: it steers no more.
    await pad(() => { window.testPad.axes[0] = 1; });
    await until("the stick pushed right again", (x) => x >= 180);
    await pad(() => { window.testPads = []; });
    await WaitForPolls(page, 5);
    const unplugged = await PaddleMiddle(page);
    await WaitForPolls(page, 20);
    assert.equal(await PaddleMiddle(page), unplugged, "an unplugged pad steers on");
    // Plugged in again, Back held ends the game, a second after the press.
    await pad(() => {
      window.testPad.axes[0] = 0;
      window.testPads = [window.testPad];
      window.testPad.buttons[8].pressed = true;
    });
    const pressed = Date.now();
    await WaitFor(page, () => window.kardoPage.state === "ended", "the end after Back held");
    assert.ok(Date.now() - pressed >= 950, "Back ended the game after " + (Date.now() - pressed) + " ms");
    assert.equal(await page.evaluate(() => window.kardoPage.exitCode), 0);
    await page.click("#record");
    const recording = (await WaitForDownload(opened.downloads, "kardo-input.txt")).toString();
    assert.match(recording, / key space\n/);
    assert.match(recording, / key q\n/);
    assert.match(recording, / mouse /);
    assert.doesNotMatch(recording, / key (left|right)\n/);
    const native = Native({ script: recording });
    assert.deepEqual(WithoutTime(native.trace), WithoutTime(TraceOf(opened.log)),
                     "the native replay follows the page frame by frame");
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // The steering speed chosen and the pointer captured stay for the next visit, in the
  // browser's storage; the speed reaches the program's command line.
  async ChoicesStayInTheBrowser(browser) {
    let opened = await Open(browser, "");
    assert.equal(await opened.page.$eval("#steer", (s) => s.hidden), false);
    assert.equal(await opened.page.$eval("#steer", (s) => s.value), "normal");
    await opened.page.select("#steer", "fast");
    await Play(opened);
    await opened.page.click("#capture");
    await WaitFor(opened.page, () => document.pointerLockElement !== null, "the capture");
    // The page hears of the capture a moment after it is there.
    await WaitFor(opened.page, () => localStorage.getItem("kardo.capture") !== null,
                  "the capture kept");
    assert.deepEqual(await opened.page.evaluate(() => [localStorage.getItem("kardo.steer"),
                                                       localStorage.getItem("kardo.capture")]),
                     ["fast", "yes"]);
    await opened.page.close();
    // The next visit: the choice shown, the speeds given, the pointer captured at the start.
    opened = await Open(browser, "", "", true);
    assert.equal(await opened.page.$eval("#steer", (s) => s.value), "fast");
    await Play(opened);
    await WaitFor(opened.page, () => document.pointerLockElement !== null, "the capture kept");
    await opened.page.keyboard.press("Escape");
    await opened.page.evaluate(() => document.exitPointerLock());
    await WaitFor(opened.page, () => localStorage.getItem("kardo.capture") === "no",
                  "the capture let go and kept so");
    const args = await opened.page.evaluate(() => window.kardoPage.args);
    const at = args.indexOf("--steer-speed");
    assert.deepEqual(args.slice(at, at + 4), ["--steer-speed", "240", "--steer-top", "2200"]);
    assert.deepEqual(opened.log.errors, []);
    await opened.page.close();
  },

  // Every named key that the page takes arrives as itself: the recording names each key the
  // game was given, and the pause screen acts on none of them but q. (F12 is the page's
  // screenshot; the left and right arrows steer the paddle and never reach the game.)
  async NamedKeysArriveAsThemselves(browser) {
    const opened = await Open(browser, "");
    const { page } = opened;
    await Play(opened);
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    const pressed = ["Enter", "Escape", "Tab", "Backspace", "ArrowUp", "ArrowDown", "ArrowLeft",
                     "ArrowRight", "Home", "End", "PageUp", "PageDown", "Insert", "Delete",
                     "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "q"];
    const names = ["enter", "esc", "tab", "backspace", "up", "down", "home",
                   "end", "pgup", "pgdn", "ins", "del", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
                   "f8", "f9", "f10", "f11", "q"];
    for (const key of pressed) await page.keyboard.press(key);
    await WaitFor(page, () => window.kardoPage.state === "ended", "the end after q");
    await page.click("#record");
    const recording = (await WaitForDownload(opened.downloads, "kardo-input.txt")).toString();
    const keys = recording.split("\n").map((line) => line.split(" "))
      .filter((words) => words.length === 3 && words[1] === "key").map((words) => words[2]);
    assert.deepEqual(keys, names);
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },

  // A level of one's own: a bad one shows the game's fatal report as the native program
  // shows it; the original level can be played again after it.
  async OwnLevel(browser) {
    const bad = "1,1,1\n";
    const native = Native({ level: bad });
    const opened = await Open(browser, "");
    const { page } = opened;
    await Play(opened);
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    const file = path.join(scratch, "castle.txt");
    fs.writeFileSync(file, bad);
    const input = await page.$("#level");
    await input.uploadFile(file);
    await WaitForPicture(page, DecodeBmp(native.dump), "the fatal report");
    await page.keyboard.press("x");
    await WaitFor(page, () => window.kardoPage.state === "ended", "the end after the report");
    // The line in the bar names the player's file, as the native program names its own.
    const said = await page.$eval("#message", (m) => m.textContent);
    assert.match(said, /^kardo: castle\.txt: Input past end of file in module KARDO at address /);
    assert.equal(said.split(": ").slice(2).join(": "), native.errorLine.split(": ").slice(2).join(": "));
    assert.equal(await page.evaluate(() => window.kardoPage.runs), 2, "the level restarted the game");
    assert.equal(await page.evaluate(() => document.getElementById("original").hidden), false);
    // Pressed without the mouse, which would leave the paddle under it.
    await page.$eval("#original", (button) => button.click());
    const pause = Native({ args: ["--ticks", "40"] });
    await WaitForPauseScreen(page, DecodeBmp(pause.dump));

    // A good level dropped on the game: its own pause screen, as the native program shows it.
    const own = fs.readFileSync(path.join(options.assets, "lv1.txt"), "utf8")
      .replace(/\b[1-4]\b/g, "4");
    assert.notEqual(own, fs.readFileSync(path.join(options.assets, "lv1.txt"), "utf8"));
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], "lv1.txt", { type: "text/plain" }));
      document.getElementById("screen").dispatchEvent(
        new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, own);
    await WaitFor(page, () => window.kardoPage.runs === 4, "the run on the dropped level");
    await WaitForPauseScreen(page, DecodeBmp(Native({ args: ["--ticks", "40"], level: own }).dump));
    assert.deepEqual(opened.log.errors, []);
    await page.close();
  },
};

// ---- What a new player meets ---------------------------------------------------------------

const HelpText = /mouse, the arrow keys or a gamepad move the paddle, space starts a ball, 4 and 6 change the speed, q quits/;

const journey = {
  // A bad parameter of the address shows the program's own error line, not its usage; the
  // page stays as it is, without scrolling.
  async BadParameterShowsTheErrorLine(browser) {
    const native = Native({ args: ["--adapter", "bogus"] });
    assert.equal(native.status, 2);
    const opened = await Open(browser, "?adapter=bogus");
    await Play(opened);
    await WaitFor(opened.page, () => window.kardoPage.state === "ended", "the end");
    const said = await opened.page.$eval("#message", (m) => [m.textContent, m.className]);
    assert.deepEqual(said, [native.errorLine, "error"]);
    assert.equal(native.errorLine, 'kardo: unknown adapter "bogus" (svga, vga or novbe)');
    await opened.page.close();
  },

  // A new player sees the game's name and how to play, in the terms of the device; the
  // canvas is as large as the space below the bar allows and nothing scrolls.
  async HelpLineAndLayout(browser) {
    for (const touch of [false, true]) {
      const page = await browser.newPage();
      const size = touch ? { width: 390, height: 844, hasTouch: true, isMobile: true }
                         : { width: 1280, height: 800 };
      await page.setViewport(size);
      // Every page's hint is shown whole, without hover; a phone has no pointer to capture.
      for (const where of ["", "edit/", "examples/paint/"]) {
        await page.goto(base + where + "index.html", { waitUntil: "load" });
        const hint = await page.evaluate(() => {
          const m = document.getElementById("message");
          const box = m.getBoundingClientRect();
          return { text: m.textContent, whole: m.scrollWidth <= m.clientWidth + 1 &&
                   m.scrollHeight <= m.clientHeight + 1 && box.right <= innerWidth + 0.5,
                   capture: !document.getElementById("capture").hidden };
        });
        const what = where + " at " + size.width + " x " + size.height;
        assert.ok(hint.text.length > 20, what + ": " + hint.text);
        assert.ok(hint.whole, what + ": the hint is cut off: " + hint.text);
        assert.equal(hint.capture, !touch, what + ": the capture button");
      }
      await page.goto(base + "index.html", { waitUntil: "load" });
      const seen = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const screen = box("screen"), canvas = box("kardo");
        return {
          title: document.getElementById("title").textContent,
          help: document.getElementById("message").textContent,
          start: document.getElementById("start").textContent,
          scrolls: document.documentElement.scrollHeight > innerHeight ||
                   document.documentElement.scrollWidth > innerWidth,
          inside: canvas.left >= screen.left - 0.5 && canvas.right <= screen.right + 0.5 &&
                  canvas.top >= screen.top - 0.5 && canvas.bottom <= screen.bottom + 0.5,
          fills: Math.max(canvas.width / screen.width, canvas.height / screen.height),
          ratio: canvas.width / canvas.height,
          rendering: getComputedStyle(document.getElementById("kardo")).imageRendering,
        };
      });
      const what = touch ? "on a touch screen" : "with a mouse";
      assert.equal(seen.title, "Kardo", what);
      if (touch) {
        assert.equal(seen.help, "Drag a finger to move the paddle, tap to start a ball.");
        assert.equal(seen.start, "Tap to play");
      } else {
        assert.match(seen.help, HelpText);
        assert.equal(seen.start, "Click to play");
      }
      assert.equal(seen.scrolls, false, what + ": the page scrolls");
      assert.ok(seen.inside, what + ": the canvas lies beyond the space for it");
      assert.ok(seen.fills > 0.99, what + ": the canvas fills " + seen.fills + " of its space");
      assert.ok(Math.abs(seen.ratio - 4 / 3) < 0.01, what + ": 320 x 200 shown at 4:3, not " + seen.ratio);
      assert.ok(["pixelated", "crisp-edges"].includes(seen.rendering), what + ": " + seen.rendering);
      await page.close();
    }
  },

  // Opened as a file, the page says that it must be served, and how.
  async OpenedAsAFile(browser) {
    const page = await browser.newPage();
    await page.goto("file://" + path.join(options.web, "index.html"), { waitUntil: "load" });
    const said = await page.$eval("#message", (m) => m.textContent);
    assert.match(said, /must be served by a web server/);
    assert.match(said, /make serve-web/);
    assert.equal(await page.evaluate(() => window.kardoPage.state), "unserved");
    await page.close();
  },

  // The server on a port that is taken says so in one line and names WEB_PORT.
  async ServerOnAPortInUse() {
    const net = require("node:net");
    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, "127.0.0.1", resolve));
    const port = taken.address().port;
    const run = await new Promise((resolve) => {
      const child = require("node:child_process").spawn(
        options.python, [options.serve, options.web, String(port)], { stdio: ["ignore", "pipe", "pipe"] });
      let out = "", err = "";
      child.stdout.on("data", (chunk) => { out += chunk; });
      child.stderr.on("data", (chunk) => { err += chunk; });
      const timer = setTimeout(() => child.kill(), 10000);
      child.on("exit", (code) => { clearTimeout(timer); resolve({ code, out, err }); });
    });
    taken.close();
    assert.equal(run.code, 1, run.out + run.err);
    assert.equal(run.out, "");
    assert.deepEqual(run.err.split("\n"), [
      `serve.py: port ${port} is in use; serve on another one with make serve-web WEB_PORT=${port + 1}`, ""]);
  },

  // Bytes from the address or from a file's name reach the bar escaped, as the native
  // program shows them on a terminal: controls (the C1 range's CSI too) as the \xNN of
  // their bytes, a letter beyond ASCII as it is.
  async HostileBytesReachTheBarEscaped(browser) {
    const hostile = "\x1b[2J\x07\r\u009b\u00e9";
    const shown = "\\x1B[2J\\x07\\x0D\\xC2\\x9B\u00e9";
    const native = Native({ args: ["--adapter", hostile] });
    assert.equal(native.errorLine, `kardo: unknown adapter "${shown}" (svga, vga or novbe)`);
    const opened = await Open(browser, "?adapter=" + encodeURIComponent(hostile));
    await Play(opened);
    await WaitFor(opened.page, () => window.kardoPage.state === "ended", "the end");
    assert.equal(await opened.page.$eval("#message", (m) => m.textContent), native.errorLine);
    await opened.page.close();

    // A level dropped under a name that no terminal should print as it is.
    const bad = "1,1,1\n";
    const game = await Open(browser, "");
    await Play(game);
    await WaitForPauseScreen(game.page, DecodeBmp(Native({ args: ["--ticks", "40"] }).dump));
    await game.page.evaluate(([text, name]) => {
      const data = new DataTransfer();
      data.items.add(new File([text], name, { type: "text/plain" }));
      document.getElementById("screen").dispatchEvent(
        new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [bad, "c" + hostile + ".txt"]);
    await WaitForPicture(game.page, DecodeBmp(Native({ level: bad }).dump), "the fatal report");
    await game.page.keyboard.press("x");
    await WaitFor(game.page, () => window.kardoPage.state === "ended", "the end after the report");
    const said = await game.page.$eval("#message", (m) => m.textContent);
    assert.ok(said.startsWith(`kardo: c${shown}.txt: Input past end of file`), said);
    // Nothing but printable ASCII and the letter kept as it is.
    assert.doesNotMatch(said, /[^\x20-\x7e\u00e9]/);
    await game.page.close();
  },
};
Object.assign(cases, journey);

// ---- The examples' pages -------------------------------------------------------------------

// The native examples, by the name of their page's folder.
const examples = Object.fromEntries((options.examples || "").split(",").filter((e) => e)
  .map((entry) => entry.split("=")).map(([name, bin]) => [name, path.resolve(bin)]));

// The arguments a page gives its program (its window.kardoProgram.args), as the native
// program is given them in its folder: the files without the leading "/".
async function PageArguments(page) {
  return page.evaluate(() => window.kardoProgram.args)
    .then((args) => args.map((arg) => arg.replace(/^\//, "")));
}

const examplePages = {
  // What paint saves with F2 in its own folder downloads under its name, and the bar says
  // that name.
  async PaintSavesDownload(browser) {
    const opened = await Open(browser, "", "examples/paint/");
    await Play(opened);
    await WaitForPolls(opened.page, 3);
    await opened.page.keyboard.press("F2");
    const picture = DecodeBmp(await WaitForDownload(opened.downloads, "paint00.bmp"));
    assert.ok(picture.width > 0, "the picture is a BMP");
    await WaitFor(opened.page, () => document.getElementById("message").textContent ===
                  "Downloaded paint00.bmp.", "the bar to name the download");
    assert.deepEqual(opened.log.errors, []);
    await opened.page.close();
  },

  // Each example's page, run headless to its first poll, shows what the native program's
  // --dump holds at that poll, pixel for pixel; a terminal program writes the native
  // program's lines. Each page, with its share of the page's code, is under 1 MB.
  async ExamplesFirstPages(browser) {
    const names = fs.readdirSync(path.join(options.web, "examples")).sort();
    assert.deepEqual(names, Object.keys(examples).sort(), "a page for each example");
    const code = fs.statSync(path.join(options.web, "kardo-page.js")).size;
    for (const name of names) {
      const where = "examples/" + name + "/";
      const folder = path.join(options.web, where);
      const size = fs.readdirSync(folder)
        .reduce((sum, file) => sum + fs.statSync(path.join(folder, file)).size, code);
      assert.ok(size < 1000000, `${name}'s page holds ${size} bytes`);
      const opened = await Open(browser, "?headless&ticks=1", where);
      const args = await PageArguments(opened.page);
      await WaitFor(opened.page, () => window.kardoPage.state === "ended", name + "'s end");
      assert.equal(await opened.page.$eval("#title", (t) => t.textContent), name);
      const terminal = await opened.page.evaluate(() => window.kardoProgram.terminal);
      if (terminal) {
        const native = Native({ bin: examples[name], args });
        assert.equal(native.status, 0, name);
        const shown = await opened.page.$eval("#output", (o) => o.textContent);
        assert.equal(shown.split("\n").map((line) => line.replace(/^\//, "")).join("\n"),
                     native.stdout, name + "'s lines");
        assert.ok(native.stdout.length > 0, name + " wrote nothing");
      } else {
        const dir = fs.mkdtempSync(path.join(scratch, "dump-"));
        const native = Native({ bin: examples[name], args: ["--headless", "--ticks", "1",
          "--dump", path.join(dir, "dump.bmp"), ...args] });
        assert.equal(native.status, 0, name + ": " + native.errorLine);
        await WaitForPicture(opened.page, DecodeBmp(fs.readFileSync(path.join(dir, "dump.bmp"))),
                             name + "'s first page");
      }
      assert.equal(await opened.page.evaluate(() => window.kardoPage.exitCode), 0, name);
      assert.deepEqual(opened.log.errors, [], name);
      await opened.page.close();
    }
  },

  // The index links every page, and every link leads to one.
  async IndexLinksEveryPage(browser) {
    const page = await browser.newPage();
    const response = await page.goto(base + "programs/", { waitUntil: "load" });
    assert.equal(response.status(), 200);
    const links = await page.$$eval("#pages a", (all) => all.map((a) => a.href));
    const expected = [base, base + "edit/",
                      ...Object.keys(examples).map((name) => base + "examples/" + name + "/")];
    assert.deepEqual([...links].sort(), expected.sort());
    for (const link of links) {
      const shown = await page.goto(link, { waitUntil: "load" });
      assert.equal(shown.status(), 200, link);
      assert.equal(await page.evaluate(() => typeof window.kardoProgram), "object", link);
    }
    await page.close();
  },
};
if (options.examples) Object.assign(cases, examplePages);

// ---- The editor's page ---------------------------------------------------------------------

const Numbers = (text) => text.toString().split(/[^0-9-]+/).filter((n) => n).map(Number);
const LinkOf = (text) => Buffer.from(text).toString("base64url");

const editorPage = {
  // The editor's page edits the level it is given: a brick placed with the mouse and s
  // download the level with that brick changed; t test-plays it in the page; Share gives a
  // link of at most 2 KB to the game's page, which plays that level.
  async EditorSavesAndShares(browser) {
    const opened = await Open(browser, "", "edit/");
    const { page } = opened;
    await Play(opened);
    const given = fs.readFileSync(path.join(options.assets, "lv1.txt"), "utf8");
    const file = path.join(scratch, "castle.txt");
    fs.writeFileSync(file, given);
    await (await page.$("#level")).uploadFile(file);
    await WaitFor(page, () => window.kardoPage.runs === 2, "the run on the opened level");
    await WaitForPolls(page, 2);
    // Brick 4 into the top left cell (24 x 10 pixels), then save: each step once the
    // program has taken the one before, the brick once the canvas shows it.
    const cell = async () => {
      const shown = await CanvasPicture(page);
      const rows = [];
      for (let y = 0; y < 10; ++y)
        rows.push(shown.rgba.subarray(y * shown.width * 4, (y * shown.width + 24) * 4).toString("hex"));
      return rows.join("");
    };
    const before = await cell();
    await page.keyboard.press("4");
    const [x, y] = await CanvasPoint(page, 12 / 320, 5 / 200);
    await page.mouse.move(x, y, { steps: 3 });
    await WaitForPolls(page, 2);
    await page.mouse.down();
    const until = Date.now() + TIMEOUT;
    while ((await cell()) === before && Date.now() < until) await Pause(50);
    assert.notEqual(await cell(), before, "the canvas shows no brick placed in the cell");
    await page.mouse.up();
    await WaitForPolls(page, 2);
    await page.keyboard.press("s");
    const saved = await WaitForDownload(opened.downloads, "castle.txt");
    const expected = Numbers(given);
    assert.notEqual(expected[0], 4);
    expected[0] = 4;
    assert.deepEqual(Numbers(saved), expected, "the saved level: " + saved);
    // Test-play: the game's pause screen on the field as it stands.
    const played = DecodeBmp(Native({ args: ["--ticks", "40"], level: saved }).dump);
    await page.keyboard.press("t");
    await WaitForPauseScreen(page, played);
    // q ends the test-play; the editor polls again after it.
    await page.keyboard.press("q");
    await WaitForPolls(page, 3);
    await page.click("#share");
    await WaitFor(page, () => window.kardoPage.shared !== null, "the link");
    const link = await page.evaluate(() => window.kardoPage.shared);
    assert.ok(link.length <= 2048, "the link has " + link.length + " characters");
    assert.ok(link.startsWith(base + "?level="), link);
    // Whether or not the clipboard took it, the link stands whole in a field to copy.
    assert.equal(await page.$eval("#share-link", (f) => f.value), link);
    assert.equal(await page.$eval("#shared", (s) => s.hidden), false);
    assert.deepEqual(opened.log.errors, []);
    await page.close();
    // The link plays the level on the game's page.
    const game = await Open(browser, link.slice(base.length));
    await Play(game);
    await WaitForPauseScreen(game.page, played);
    assert.deepEqual(game.log.errors, []);
    await game.page.close();
  },

  // On a phone the editor takes a finger alone: a tap on the strip selects a brick, a tap
  // places it, a drag paints, Erase makes a tap erase, and Save downloads the level with
  // those cells, the bar naming the file the browser got. Unsaved changes are kept in the
  // browser's storage, asked about before the tab closes, offered at the next visit, and
  // forgotten by a save.
  async EditorByTouch(browser) {
    const phone = { width: 390, height: 844, hasTouch: true, isMobile: true };
    const Kept = () => window.localStorage.getItem("kardo.edit-unsaved");
    const opened = await Open(browser, "", "edit/");
    let { page } = opened;
    await page.setViewport(phone);
    await page.reload({ waitUntil: "load" });
    await page.tap("#start");
    await WaitFor(page, () => window.kardoPage.runs >= 1, "the editor to start");
    await WaitForPolls(page, 3);
    const tapAt = async (px, py) => {
      const [x, y] = await CanvasPoint(page, px / 320, py / 200);
      await page.touchscreen.tap(x, y);
      await WaitForPolls(page, 3);
    };
    // The strip's slots are 34 pixels wide from x 1: brick 4 is the fourth, brick 2 the
    // second. Cells are 24 x 10.
    const slot = (n) => 1 + 34 * n + 17;
    const cell = (row, column) => [12 + 24 * column, 5 + 10 * row];
    await tapAt(slot(3), 193);
    await tapAt(...cell(0, 0));
    await tapAt(slot(1), 193);
    await page.touchscreen.touchStart(...(await CanvasPoint(page, cell(2, 0)[0] / 320, cell(2, 0)[1] / 200)));
    await WaitForPolls(page, 2);
    for (let column = 1; column <= 4; ++column) {
      const [x, y] = await CanvasPoint(page, cell(2, column)[0] / 320, cell(2, column)[1] / 200);
      await page.touchscreen.touchMove(x, y);
      await WaitForPolls(page, 2);
    }
    await page.touchscreen.touchEnd();
    await WaitForPolls(page, 3);
    await page.tap("#erase");
    await tapAt(...cell(2, 2));
    await page.tap("#erase");
    const expected = Numbers(fs.readFileSync(path.join(options.assets, "lv1.txt"), "utf8"));
    expected[0] = 4;
    for (const column of [0, 1, 3, 4]) expected[2 * 13 + column] = 2;
    expected[2 * 13 + 2] = 0;
    // Kept while unsaved, and asked about before the tab goes.
    await WaitFor(page, Kept, "the unsaved changes in the browser's storage");
    const asked = new Promise((resolve) => page.once("dialog", async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    }));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, "beforeunload");
    await page.tap('#tools [data-key="s"]');
    const saved = await WaitForDownload(opened.downloads, "lv1.txt");
    assert.deepEqual(Numbers(saved), expected, "the level made by touch: " + saved);
    await WaitFor(page, () => document.getElementById("message").textContent ===
                  "Saved: downloaded lv1.txt.", "the bar to name the download");
    assert.equal(await page.evaluate(Kept), null, "a save forgets the kept changes");
    // One more change, left unsaved: the next visit offers it, and takes it up.
    await tapAt(...cell(5, 5));
    expected[5 * 13 + 5] = 2;
    await WaitFor(page, Kept, "the new unsaved change in the browser's storage");
    assert.deepEqual(opened.log.errors, []);
    await page.close();
    const again = await Open(browser, "", "edit/", true);
    page = again.page;
    await WaitFor(page, () => !document.getElementById("offer").hidden, "the offer of the changes");
    await page.click("#offer-take");
    await Play(again);
    await WaitForPolls(page, 3);
    await page.click('#tools [data-key="s"]');
    assert.deepEqual(Numbers(await WaitForDownload(again.downloads, "lv1.txt")), expected,
                     "the changes taken up");
    await WaitFor(page, () => window.localStorage.getItem("kardo.edit-unsaved") === null,
                  "the kept changes to go once saved");
    assert.deepEqual(again.log.errors, []);
    await page.close();
  },

  // A link whose level is malformed (too short, a number out of range, not base64 at all)
  // is said to be damaged, and how, as soon as the page opens; the game's fatal report for
  // it follows, as the same bytes in lv1.txt give it natively.
  async MalformedLinkShowsTheFatalReport(browser) {
    const outOfRange = "1,99999," + "1,".repeat(200);
    for (const [bytes, query, damage] of [
      ["1,1,1\n", LinkOf("1,1,1\n"), "it is cut short (3 of the field's 195 numbers)"],
      [outOfRange, LinkOf(outOfRange), "the number 99999 is out of range (-32768 to 32767)"],
      ["", "%%not-base64%%", "it is not base64"]]) {
      const native = Native({ level: bytes });
      assert.equal(native.status, 1, native.errorLine);
      const opened = await Open(browser, "?level=" + query);
      const said = "The link's level is damaged: " + damage + ".";
      assert.equal(await opened.page.$eval("#message", (m) => m.textContent), said);
      await Play(opened);
      await WaitForPicture(opened.page, DecodeBmp(native.dump), "the fatal report of " + query);
      await opened.page.keyboard.press("x");
      await WaitFor(opened.page, () => window.kardoPage.state === "ended",
                    "the end after the report");
      assert.equal(await opened.page.$eval("#message", (m) => m.textContent),
                   said + " " + native.errorLine);
      await opened.page.close();
    }
  },
};
Object.assign(cases, editorPage);

async function Main() {
  base = await StartServer();
  const browser = await Launch();
  let failed = 0;
  try {
    for (const [name, run] of Object.entries(cases)) {
      if (options.only && options.only !== name) continue;
      const began = Date.now();
      try {
        await run(browser);
        console.log(`ok   ${name} (${Date.now() - began} ms)`);
      } catch (error) {
        ++failed;
        console.log(`FAIL ${name}: ${error.stack || error}`);
      }
    }
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  process.exitCode = failed ? 1 : 0;
}

Main().catch((error) => {
  console.error(error);
  if (server) server.kill();
  process.exitCode = 1;
});
