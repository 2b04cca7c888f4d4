#!/usr/bin/env node
// The page against the native program, in the same run:
//   - a frame of play headless (virtual time, as fast as it goes): page vs native;
//   - the same with the trace: the page's ?trace (its console) vs native --trace (a file);
//   - the frame rate in real time at Speed 0, 40000 and 200000: page vs native window;
//   - processor use playing at the start speed and paused: Chromium vs the native window
//     under Xvfb, and the native window playing against its floor, the same game paused
//     (frames run and paced, a picture that never changes);
//   - the size of the page's folder.
//
// usage: bench_web.js --web FOLDER --kardo BIN --assets FOLDER --serve SERVE.PY
//                     --python PYTHON --modules NODE_MODULES [--seconds S]
"use strict";

const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const options = { seconds: "8" };
for (let i = 2; i < process.argv.length; i += 2)
  options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["web", "kardo", "assets", "serve", "python", "modules"]) {
  if (!options[name]) throw new Error("missing --" + name);
  if (name !== "python") options[name] = path.resolve(options[name]);
}
const puppeteer = require(path.join(options.modules, "puppeteer-core"));
const seconds = Number(options.seconds);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "kardo-web-bench-"));
const Pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const children = [];

// ---- Scripts -----------------------------------------------------------------------------

// Play that goes on: the pointer in the middle, space every `every` ticks (it starts the
// next ball after a lost one and does nothing during play), after `keys` at the start.
function PlayScript(ticks, keys = [], every = 300) {
  const lines = ["1 mouse 160 100"];
  keys.forEach((key, i) => lines.push(`${2 + i} key ${key}`));
  for (let tick = 40; tick < ticks; tick += every) lines.push(`${tick} key space`);
  return lines.join("\n") + "\n";
}
const SpeedKeys = { 0: ["4", "4", "4", "4"], 40000: [], 200000: Array(16).fill("6") };

// ---- Processes ---------------------------------------------------------------------------

const ClockTicks = 100;  // USER_HZ of /proc/PID/stat on Linux

// Processor seconds used so far by `pid` and every process below it.
function TreeCpuSeconds(root) {
  const parents = new Map(), cpu = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8"); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parents.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ClockTicks);
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) { total += seconds; break; }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

// The share of one processor that the tree of `pid` uses over `ms` milliseconds.
async function CpuShare(pid, ms) {
  const before = TreeCpuSeconds(pid), began = Date.now();
  await Pause(ms);
  return (TreeCpuSeconds(pid) - before) / ((Date.now() - began) / 1000);
}

function Copy(folder) {
  const dir = fs.mkdtempSync(path.join(scratch, folder));
  for (const file of fs.readdirSync(options.assets))
    fs.copyFileSync(path.join(options.assets, file), path.join(dir, file));
  return dir;
}

// The native program headless: seconds for the whole run; with `trace`, writing the trace
// into a file.
function NativeHeadless(script, ticks, trace = false) {
  const dir = Copy("native-");
  fs.writeFileSync(path.join(dir, "script.txt"), script);
  const args = ["--headless", "--script", "script.txt", "--ticks", String(ticks)];
  if (trace) args.push("--trace", "trace.csv");
  const began = process.hrtime.bigint();
  const run = spawnSync(options.kardo, args, { cwd: dir });
  if (run.status !== 0) throw new Error("the native run failed: " + run.status);
  return Number(process.hrtime.bigint() - began) / 1e9;
}

async function StartXvfb() {
  for (let number = 91; number < 190; ++number) {
    if (fs.existsSync(`/tmp/.X${number}-lock`)) continue;
    const xvfb = spawn("Xvfb", [`:${number}`, "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                       { stdio: "ignore" });
    children.push(xvfb);
    for (let i = 0; i < 50 && !fs.existsSync(`/tmp/.X11-unix/X${number}`); ++i) await Pause(100);
    if (xvfb.exitCode === null) return { process: xvfb, display: `:${number}` };
  }
  throw new Error("no display for Xvfb");
}

// The native window under Xvfb for `ticks` polls, with a trace: the frame rate from the
// trace's own clock (real time in a window) after the first 1.5 seconds, and the processor
// over `seconds` from then on.
let xvfbPid = 0;
async function NativeWindow(display, script, ticks) {
  const dir = Copy("window-");
  const args = ["--trace", "trace.csv", "--ticks", String(ticks)];
  if (script) {
    fs.writeFileSync(path.join(dir, "script.txt"), script);
    args.push("--script", "script.txt");
  }
  const game = spawn(options.kardo, args, { cwd: dir, stdio: "ignore",
                                            env: { ...process.env, DISPLAY: display } });
  children.push(game);
  const ended = new Promise((resolve) => game.on("exit", resolve));
  await Pause(1500);
  const game0 = TreeCpuSeconds(game.pid), x0 = TreeCpuSeconds(xvfbPid), began = Date.now();
  await Pause(seconds * 1000);
  const elapsed = (Date.now() - began) / 1000;
  const cpu = (TreeCpuSeconds(game.pid) - game0) / elapsed;
  const xcpu = (TreeCpuSeconds(xvfbPid) - x0) / elapsed;
  const code = await ended;
  if (code !== 0) throw new Error("the native window ended with " + code);
  const frames = fs.readFileSync(path.join(dir, "trace.csv"), "utf8").trim().split("\n")
    .slice(1).map((line) => line.split(",").map(Number)).filter((f) => f[1] >= 1.5e6);
  const first = frames[0], last = frames[frames.length - 1];
  return { cpu, xcpu, rate: frames.length < 2 ? 0 : (last[0] - first[0]) / ((last[1] - first[1]) / 1e6) };
}

// ---- The page ----------------------------------------------------------------------------

let base = "";
const harness = require("../../tests/web/page_harness.js");

function StartServer() {
  const started = harness.StartServer(options.python, options.serve, options.web);
  children.push(started.server);
  return started.address;
}

const Launch = () => harness.LaunchChromium(puppeteer, scratch);

const ScriptQuery = (script) =>
  "script=" + encodeURIComponent("data:text/plain," + encodeURIComponent(script));

// The page headless: seconds of the program's run, as the page measured it; with `trace`,
// the trace goes to the console, whose messages the harness receives as a test does.
async function PageHeadless(browser, script, ticks, trace = false) {
  const page = await browser.newPage();
  let lines = 0;
  if (trace) page.on("console", (message) => { lines += message.text().split("\n").length; });
  await page.goto(`${base}index.html?headless&ticks=${ticks}${trace ? "&trace" : ""}&` +
                  ScriptQuery(script));
  await page.waitForFunction(() => window.kardoPage.state === "ended", { timeout: 300000 });
  const result = await page.evaluate(() => window.kardoPage);
  await page.close();
  if (result.exitCode !== 0) throw new Error("the page's run failed: " + result.exitCode);
  if (trace && lines < 100) throw new Error("the page's trace is short: " + lines);
  return result.elapsedMs / 1000;
}

// The page in real time, playing the script; its tick can be read at any time.
async function PageLive(browser, script) {
  const page = await browser.newPage();
  await page.goto(`${base}index.html${script ? "?" + ScriptQuery(script) : ""}`);
  await page.click("#start");
  await page.waitForFunction(() => window.kardoPage.state === "running");
  return { page, Tick: () => page.evaluate(() => window.kardoPage.ticks) };
}

const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const Fixed = (value, digits = 2) => value.toFixed(digits);

async function Main() {
  base = await StartServer();
  const browser = await Launch();
  const browserPid = browser.process().pid;
  const report = [];
  try {
    // A frame of play, headless: the same script and ticks both ways, alternating.
    const ticks = 50000;
    const script = PlayScript(ticks);
    const native = [], web = [];
    for (let round = 0; round < 5; ++round) {
      native.push(NativeHeadless(script, ticks));
      web.push(await PageHeadless(browser, script, ticks));
    }
    const nativeFrame = Median(native) / ticks * 1e6, webFrame = Median(web) / ticks * 1e6;
    report.push(`headless frame (median of 5 runs of ${ticks} ticks): native ${Fixed(nativeFrame)} us, ` +
                `page ${Fixed(webFrame)} us, page/native ${Fixed(webFrame / nativeFrame)} (goal <= 2)`);

    // The same frames with the trace: native into a file, the page into its console.
    const nativeTraced = [], webTraced = [];
    for (let round = 0; round < 5; ++round) {
      nativeTraced.push(NativeHeadless(script, ticks, true));
      webTraced.push(await PageHeadless(browser, script, ticks, true));
    }
    const nativeTracedFrame = Median(nativeTraced) / ticks * 1e6;
    const webTracedFrame = Median(webTraced) / ticks * 1e6;
    report.push(`headless frame with the trace (median of 5): native --trace ${Fixed(nativeTracedFrame)} us, ` +
                `page ?trace ${Fixed(webTracedFrame)} us, page/native ` +
                `${Fixed(webTracedFrame / nativeTracedFrame)} (goal <= 2)`);

    // Real time: the frame rate at three speeds, and the processor playing and paused.
    const xvfb = await StartXvfb();
    const display = xvfb.display;
    xvfbPid = xvfb.process.pid;
    let playingCpu = 0;
    for (const speed of [0, 40000, 200000]) {
      const expected = 1e6 / (1000 + speed / 10);
      const playing = PlayScript(Math.ceil(expected * (seconds + 8)), SpeedKeys[speed], 20);
      const window = await NativeWindow(display, playing, Math.ceil(expected * (seconds + 3)));
      const live = await PageLive(browser, playing);
      await Pause(1500);
      const t0 = await live.Tick(), cpu0 = TreeCpuSeconds(browserPid), began = Date.now();
      await Pause(seconds * 1000);
      const t1 = await live.Tick(), elapsed = (Date.now() - began) / 1000;
      const pageRate = (t1 - t0) / elapsed;
      const pageCpu = (TreeCpuSeconds(browserPid) - cpu0) / elapsed;
      await live.page.close();
      report.push(`frames per second at Speed ${speed}: expected ${Fixed(expected, 1)}, ` +
                  `native window ${Fixed(window.rate, 1)}, page ${Fixed(pageRate, 1)}`);
      report.push(`  processor playing (share of one core): native window ${Fixed(window.cpu, 3)} ` +
                  `(with Xvfb ${Fixed(window.cpu + window.xcpu, 3)}), Chromium ${Fixed(pageCpu, 3)}`);
      if (speed === 40000) playingCpu = window.cpu;
    }
    {
      // Paused: the pause screen at the start speed, 200 frames a second of one picture.
      const window = await NativeWindow(display, null, Math.ceil(200 * (seconds + 3)));
      const live = await PageLive(browser, null);
      await Pause(1500);
      const pageCpu = await CpuShare(browserPid, seconds * 1000);
      await live.page.close();
      report.push(`processor paused at Speed 40000 (share of one core): native window ` +
                  `${Fixed(window.cpu, 3)} (with Xvfb ${Fixed(window.cpu + window.xcpu, 3)}), ` +
                  `Chromium ${Fixed(pageCpu, 3)}`);
      report.push(`native window playing at Speed 40000 against its floor, the same game paused: ` +
                  `${Fixed(playingCpu, 3)} / ${Fixed(window.cpu, 3)} = ` +
                  `${Fixed(playingCpu / Math.max(window.cpu, 0.001))}`);
    }
    {
      // The peer in the same browser: a page that only changes a 320 x 200 canvas, shown
      // as large as the game's, at every animation frame; what presenting alone costs here.
      const page = await browser.newPage();
      await page.setContent(`<canvas width="320" height="200"
          style="width:1000px;height:750px;image-rendering:pixelated"></canvas><script>
        const c = document.querySelector("canvas").getContext("2d"); let n = 0;
        const draw = () => { c.fillStyle = "#" + ((++n * 1234567) & 0xffffff).toString(16)
          .padStart(6, "0"); c.fillRect(0, 0, 320, 200); requestAnimationFrame(draw); };
        requestAnimationFrame(draw);</script>`);
      await Pause(1500);
      const peerCpu = await CpuShare(browserPid, seconds * 1000);
      await page.close();
      report.push(`processor of Chromium changing a bare 320 x 200 canvas every animation ` +
                  `frame: ${Fixed(peerCpu, 3)}`);
    }
    {
      // The page loaded and not started: what Chromium spends on its own.
      const page = await browser.newPage();
      await page.goto(base + "index.html");
      await Pause(1500);
      const idleCpu = await CpuShare(browserPid, seconds * 1000);
      await page.close();
      report.push(`processor of Chromium with the page loaded, not started: ${Fixed(idleCpu, 3)}`);
    }
    let size = 0;
    const files = fs.readdirSync(options.web);
    for (const file of files) size += fs.statSync(path.join(options.web, file)).size;
    report.push(`page size: ${size} bytes in ${files.length} files (${files.join(", ")}); goal < 1000000`);
  } finally {
    await browser.close();
    for (const child of children) if (child.exitCode === null) child.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log("Kardo in the browser against the native program:");
  for (const line of report) console.log("  " + line);
}

Main().catch((error) => {
  console.error(error);
  for (const child of children) if (child.exitCode === null) child.kill();
  process.exitCode = 1;
});
