// Helpers for the end-to-end tests: pickwell in browser mode as a child
// process, and Debian's Chromium driven by playwright-core.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { dataFiles } from "./catalog_fixture.mjs";
import { startAppleFake, startFakeServer, testAuthority } from "./fakes.mjs";

export const binary =
  process.env.PICKWELL_BINARY ?? path.resolve("../../build/pickwell");
// The same program carrying the tests' recommended-product list.
export const fixtureShopBinary =
  process.env.PICKWELL_FIXTURE_SHOP_BINARY ??
  path.resolve("../../build/tests/pickwell-fixture-shop");
export const artifacts =
  process.env.PICKWELL_ARTIFACTS ?? path.resolve("../../build/artifacts");

// Starts `pickwell --serve` with a fresh configuration folder and an empty
// PATH folder (so no helper program is started); resolves once it printed
// its address.
//
// Options:
//   endpoints  outside addresses (appleStoreCN, appleStoreGlobal, statistics,
//              caFile), e.g. from the fakes of fakes.mjs; those not given
//              point at a plain loopback stand-in that answers 404 to every
//              request and keeps the paths asked for (`outsidePaths`)
//   files      relative path → text (or JSON value), written under the
//              program's working directory before it starts, e.g. the data
//              file "data/product/product_data_sg.json"
//   args       extra command-line arguments
//   program    the executable (default: `binary`)
export async function startServe({
  endpoints = {},
  files = {},
  args = [],
  program = binary,
} = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "pickwell-e2e-"));
  mkdirSync(path.join(dir, "bin"));
  const work = path.join(dir, "work");
  for (const [name, content] of Object.entries(files)) {
    const file = path.join(work, name);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(
      file,
      typeof content === "string" ? content : JSON.stringify(content),
    );
  }
  mkdirSync(work, { recursive: true });
  const outside = await startFakeServer({ https: false });
  const endpointsFile = path.join(dir, "endpoints.json");
  writeFileSync(
    endpointsFile,
    JSON.stringify({
      appleStoreCN: outside.base,
      appleStoreGlobal: outside.base,
      statistics: outside.base,
      ...endpoints,
    }),
  );
  const child = spawn(
    program,
    [
      "--serve",
      "--config-dir",
      path.join(dir, "config"),
      "--endpoints",
      endpointsFile,
      ...args,
    ],
    {
      cwd: work,
      env: { ...process.env, PATH: path.join(dir, "bin") },
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(
      () => reject(new Error(`no address from pickwell: ${stderr}`)),
      60_000,
    );
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n");
      if (line.length > 1) {
        clearTimeout(timer);
        resolve(line[0]);
      }
    });
    child.on("exit", (code) =>
      reject(new Error(`pickwell exited with ${code}: ${stderr}`)),
    );
  }).catch(async (error) => {
    child.kill("SIGKILL");
    await outside.close();
    throw error;
  });
  const address = new URL(url);
  return {
    url,
    stderr: () => stderr,
    // The only folder on pickwell's PATH: a test may put helper programs
    // (notify-send) there while it runs.
    bin: path.join(dir, "bin"),
    settingsFile: path.join(
      dir,
      "config",
      "Norvane",
      "Dunhuo2",
      "settings.json",
    ),
    // Calls a bound operation over the bridge: resolves with its result,
    // rejects with the failure's text.
    async call(name, ...args) {
      const response = await fetch(new URL(`/bridge/${name}`, address), {
        method: "POST",
        headers: {
          Authorization: `Bearer ${address.searchParams.get("token")}`,
        },
        body: JSON.stringify(args),
      });
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      const answer = await response.json();
      if ("error" in answer) throw new Error(answer.error);
      return answer.result;
    },
    get outsidePaths() {
      return outside.requests.map((request) => request.path);
    },
    async stop() {
      const exited = new Promise((resolve) => child.on("exit", resolve));
      child.kill("SIGTERM");
      const code = await exited;
      await outside.close();
      rmSync(dir, { recursive: true, force: true });
      return code;
    },
  };
}

// `pickwell --serve` against a fresh HTTPS Apple fake (both store
// addresses, the test authority trusted) with the fixture catalogue in its
// working directory; `options` go on to startServe. Stop both when done.
export async function startServeWithApple(options = {}) {
  const apple = await startAppleFake();
  const served = await startServe({
    files: dataFiles,
    ...options,
    endpoints: {
      appleStoreCN: apple.base,
      appleStoreGlobal: apple.base,
      caFile: testAuthority().caFile,
      ...options.endpoints,
    },
  });
  return { apple, served };
}

// For a test file: starts startServeWithApple(options) and Chromium before
// its tests and stops them after (the program must end with status 0).
// The returned object gets `apple`, `served` and `browser` once started.
export function withServedAppleAndChromium(options = {}) {
  const run = {};
  before(async () => {
    Object.assign(run, await startServeWithApple(options));
    run.browser = await launchChromium();
  });
  after(async () => {
    await run.browser?.close();
    if (run.served) assert.equal(await run.served.stop(), 0);
    await run.apple?.close();
  });
  return run;
}

export async function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}

// Waits until the catalogue overlay, shown while an area's catalogue loads,
// has gone: only then can a person use the page.
export async function catalogLoaded(page) {
  await page
    .getByText("正在更新产品和门店信息…")
    .waitFor({ state: "detached" });
}

// Polls `check` until it returns true (generous: the machine may be loaded).
export async function eventually(check, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}
