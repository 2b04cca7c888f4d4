// What the page's test and the page's benchmark share: the page served on this machine by
// the same script as `make serve-web`, and Debian's Chromium started headless on it.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

// Serves the folder `web` with `serve` (web/serve.py) on a free port of 127.0.0.1. Gives
// the server's process and a promise of its address.
function StartServer(python, serve, web) {
  const server = spawn(python, [serve, web, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const address = new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
      if (found) resolve(found[0]);
    });
    server.on("exit", (code) => reject(new Error("the server ended with " + code)));
  });
  return { server, address };
}

// Starts /usr/bin/chromium headless, with a fresh profile in `scratch`, and nothing that
// would reach beyond this machine. The sandbox is left out only for root, where Chromium
// will not start with it.
function LaunchChromium(puppeteer, scratch) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + fs.mkdtempSync(path.join(scratch, "profile-")),
                "--window-size=1024,768"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    ignoreDefaultArgs: true,
    args,
    pipe: true,
    defaultViewport: { width: 1024, height: 768 },
  });
}

module.exports = { StartServer, LaunchChromium };
