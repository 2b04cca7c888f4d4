#!/usr/bin/env node
// The game's page and the editor's page against floor pages built with emcc -O2 and served
// the same way, in the same run (ratios hold on a loaded machine, absolute times do not):
//   - navigation to the first non-black pixel, the start overlay clicked at
//     DOMContentLoaded, against a page that fills its canvas once; and, clicked a second
//     after the page's load, the click to that picture in animation frames;
//   - the share of animation frames with a new picture within play (pause screens, runs of
//     three or more frames without one, left out), against a page that redraws every frame;
//   - main-thread work per second at rest (the game's pause screen, the editor waiting),
//     against the redrawing page;
//   - the native window at rest under Xvfb against an SDL program waiting in SDL_WaitEvent.
// With --before FOLDER, the pages of an earlier build are measured in the same run too,
// and with --kardo-before BIN an earlier native program.
//
// usage: bench_frames.js --web FOLDER --floor FOLDER --kardo BIN --sdl-floor BIN
//                        --assets FOLDER --serve SERVE.PY --python PYTHON
//                        --modules NODE_MODULES [--before FOLDER] [--kardo-before BIN]
//                        [--seconds S] [--rounds N]
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const options = { seconds: "5", rounds: "3" };
for (let i = 2; i < process.argv.length; i += 2)
  options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["web", "floor", "kardo", "sdl-floor", "assets", "serve", "python", "modules"])
  if (!options[name]) throw new Error("missing --" + name);
for (const name of ["web", "floor", "kardo", "sdl-floor", "assets", "serve", "before", "kardo-before"])
  if (options[name]) options[name] = path.resolve(options[name]);
const puppeteer = require(path.join(path.resolve(options.modules), "puppeteer-core"));
const harness = require("../../tests/web/page_harness.js");
const seconds = Number(options.seconds), rounds = Number(options.rounds);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "kardo-frames-bench-"));
const Pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const children = [];
const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const Fixed = (value, digits = 2) => (Number.isFinite(value) ? value.toFixed(digits) : "n/a");

// Watches the canvas #kardo at every animation frame, from the document's start: when it
// first shows a non-black pixel, and for each frame whether its picture differs from the
// frame before. Clicks the start overlay at DOMContentLoaded.
const Watcher = `(() => {
  const watch = window.kardoWatch = { clickAt: null, first: null, changes: [] };
  // The start overlay is clicked at DOMContentLoaded, or, with #late in the address, a
  // second after the page's load, once the program is ready.
  const Click = () => {
    const start = document.getElementById("start");
    if (start) { watch.clickAt = performance.now(); start.click(); }
  };
  if (location.hash === "#late")
    window.addEventListener("load", () => setTimeout(Click, 1000));
  else
    document.addEventListener("DOMContentLoaded", Click);
  let last = null;
  const Look = (time) => {
    requestAnimationFrame(Look);
    const canvas = document.getElementById("kardo");
    if (!canvas || !canvas.width) return;
    const context = canvas.getContext("2d");
    const now = new Uint32Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
    if (watch.first === null && now.some((pixel) => (pixel & 0xffffff) !== 0))
      watch.first = performance.now();
    if (watch.recording) {
      let same = last !== null && last.length === now.length;
      for (let i = 0; same && i < now.length; ++i) same = now[i] === last[i];
      watch.changes.push(!same);
    }
    last = now;
  };
  requestAnimationFrame(Look);
})();`;

async function StartServer(folder) {
  const started = harness.StartServer(options.python, options.serve, folder);
  children.push(started.server);
  return started.address;
}

// Navigation to the first non-black pixel, and the click to it, in ms.
async function FirstPicture(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(Watcher);
  await page.goto(url);
  await page.waitForFunction(() => window.kardoWatch.first !== null, { timeout: 60000 });
  const watch = await page.evaluate(() => window.kardoWatch);
  await page.close();
  return { first: watch.first, click: watch.clickAt === null ? NaN : watch.first - watch.clickAt };
}

// The share of animation frames with a new picture over `seconds`, within play.
async function NewPictures(browser, url, Play) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(Watcher);
  await page.goto(url);
  await page.waitForFunction(() => window.kardoWatch.first !== null, { timeout: 60000 });
  if (Play) await Play(page);
  await Pause(500);
  await page.evaluate(() => { window.kardoWatch.recording = true; });
  await Pause(seconds * 1000);
  const changes = await page.evaluate(() => window.kardoWatch.changes);
  await page.close();
  // Runs of three frames or more without a new picture are pauses, not lost frames.
  let shown = 0, lost = 0, run = 0;
  for (const changed of [...changes, true]) {
    if (changed) {
      if (run > 0 && run < 3) lost += run;
      run = 0;
      ++shown;
    } else {
      ++run;
    }
  }
  --shown;
  return shown / Math.max(1, shown + lost);
}

// Main-thread work of the page, in ms per second of real time, over `seconds`.
async function MainThreadWork(browser, url, Settle) {
  const page = await browser.newPage();
  await page.goto(url);
  if (Settle) await Settle(page);
  await Pause(1500);
  const before = await page.metrics(), began = Date.now();
  await Pause(seconds * 1000);
  const after = await page.metrics();
  await page.close();
  return (after.TaskDuration - before.TaskDuration) * 1000 / ((Date.now() - began) / 1000);
}

// The processor time of a process and its threads, in seconds (the scheduler's own count).
function CpuSeconds(pid) {
  let total = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    } catch { /* the thread has ended */ }
  }
  return total / 1e9;
}

async function StartXvfb() {
  for (let number = 191; number < 290; ++number) {
    if (fs.existsSync(`/tmp/.X${number}-lock`)) continue;
    const xvfb = spawn("Xvfb", [`:${number}`, "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                       { stdio: "ignore" });
    children.push(xvfb);
    for (let i = 0; i < 50 && !fs.existsSync(`/tmp/.X11-unix/X${number}`); ++i) await Pause(100);
    if (xvfb.exitCode === null) return `:${number}`;
  }
  throw new Error("no display for Xvfb");
}

// A program's processor share at rest in a window: started, left 2 s, measured, ended.
async function NativeIdle(display, program, args) {
  const dir = fs.mkdtempSync(path.join(scratch, "native-"));
  for (const file of fs.readdirSync(options.assets))
    fs.copyFileSync(path.join(options.assets, file), path.join(dir, file));
  const child = spawn(program, args, { cwd: dir, stdio: "ignore",
                                       env: { ...process.env, DISPLAY: display } });
  children.push(child);
  const ended = new Promise((resolve, reject) => {
    child.on("exit", resolve);
    child.on("error", reject);
  });
  await Pause(2000);
  if (child.exitCode !== null) throw new Error(program + " ended early: " + child.exitCode);
  const cpu0 = CpuSeconds(child.pid), began = Date.now();
  await Pause(seconds * 1000);
  const share = (CpuSeconds(child.pid) - cpu0) / ((Date.now() - began) / 1000);
  child.kill("SIGTERM");
  await ended;
  return share;
}

async function Main() {
  const browser = await harness.LaunchChromium(puppeteer, scratch);
  // Each line as soon as it is known.
  console.log("Kardo's pages and window against their floors:");
  const report = { push: (line) => console.log("  " + line) };
  try {
    const floor = await StartServer(options.floor);
    const builds = [["after", await StartServer(options.web)]];
    if (options.before) builds.unshift(["before", await StartServer(options.before)]);
    const pages = [["game", "index.html"], ["editor", "edit/index.html"]];
    // The game plays: the pointer in the middle of the canvas, space every 100 ms (a lost
    // ball's pause screen is left at once).
    const Play = async (page) => {
      await page.waitForFunction(() => window.kardoPage && window.kardoPage.state === "running");
      const box = await (await page.$("#kardo")).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      page.kardoSpace = setInterval(() => page.keyboard.press("Space").catch(() => {}), 100);
      page.once("close", () => clearInterval(page.kardoSpace));
    };
    const Started = async (page) => {
      await page.click("#start");
      await page.waitForFunction(() => window.kardoPage.state === "running");
    };

    // A first navigation warms the browser up (its first page costs far more than later ones).
    await FirstPicture(browser, floor + "floor-once.html");
    // Alternating rounds: each figure is the median of its rounds.
    const results = {};
    const Add = (key, value) => (results[key] = results[key] || []).push(value);
    for (let round = 0; round < rounds; ++round) {
      const once = await FirstPicture(browser, floor + "floor-once.html");
      Add("floor first", once.first);
      Add("floor new", await NewPictures(browser, floor + "floor-redraw.html"));
      Add("floor work", await MainThreadWork(browser, floor + "floor-redraw.html"));
      Add("floor idle work", await MainThreadWork(browser, floor + "floor-once.html"));
      for (const [build, base] of builds) {
        for (const [name, file] of pages) {
          const first = await FirstPicture(browser, base + file);
          Add(`${build} ${name} first`, first.first);
          Add(`${build} ${name} click`, (await FirstPicture(browser, base + file + "#late")).click);
          if (name === "game") Add(`${build} ${name} new`, await NewPictures(browser, base + file, Play));
          Add(`${build} ${name} work`, await MainThreadWork(browser, base + file, Started));
        }
      }
    }
    const M = (key) => Median(results[key]);
    report.push(`floor pages: first picture ${Fixed(M("floor first"), 1)} ms; new picture in ` +
                `${Fixed(M("floor new") * 100, 1)} % of frames; main thread ` +
                `${Fixed(M("floor work"), 2)} ms/s redrawing, ${Fixed(M("floor idle work"), 2)} ms/s idle`);
    for (const [build] of builds) {
      for (const [name] of pages) {
        const key = `${build} ${name}`;
        const parts = [`${key}: first picture ${Fixed(M(key + " first"), 1)} ms, ` +
                       `ratio ${Fixed(M(key + " first") / M("floor first"))} (goal <= 1.5); ` +
                       `a click once it is ready to its picture ${Fixed(M(key + " click") / (1000 / 60), 1)} frames (goal <= 2)`];
        if (results[key + " new"])
          parts.push(`new picture in ${Fixed(M(key + " new") * 100, 1)} % of frames, ratio ` +
                     `${Fixed(M(key + " new") / M("floor new"), 3)} (goal >= 0.99)`);
        parts.push(`at rest ${Fixed(M(key + " work"), 2)} ms/s, ratio ` +
                   `${Fixed(M(key + " work") / M("floor work"), 3)} (goal <= 0.05)`);
        report.push(parts.join("; "));
      }
    }

    // The native window at rest: the game's pause screen against SDL_WaitEvent.
    const display = await StartXvfb();
    const natives = [["after", options.kardo]];
    if (options["kardo-before"]) natives.unshift(["before", options["kardo-before"]]);
    const idle = {};
    for (let round = 0; round < rounds; ++round) {
      (idle.floor = idle.floor || []).push(await NativeIdle(display, options["sdl-floor"], ["wait"]));
      for (const [build, program] of natives)
        (idle[build] = idle[build] || []).push(await NativeIdle(display, program, []));
    }
    const floorIdle = Median(idle.floor);
    report.push(`native at rest under Xvfb: SDL_WaitEvent floor ${Fixed(floorIdle * 1000, 3)} ms/s`);
    for (const [build] of natives) {
      const share = Median(idle[build]);
      // A floor below the scheduler's resolution here gives no ratio worth printing.
      const ratio = floorIdle * 1000 >= 0.01 ? Fixed(share / floorIdle, 1) : "n/a (the floor measures 0)";
      report.push(`  ${build}: the game's pause screen ${Fixed(share * 1000, 3)} ms/s, ratio ` +
                  `${ratio} (goal <= 1.5)`);
    }
  } finally {
    await browser.close();
    for (const child of children) if (child.exitCode === null) child.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

Main().catch((error) => {
  console.error(error);
  for (const child of children) if (child.exitCode === null) child.kill();
  process.exitCode = 1;
});
