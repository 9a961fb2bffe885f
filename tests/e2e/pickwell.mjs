// Helpers for the end-to-end tests: pickwell in browser mode as a child
// process, and Debian's Chromium driven by playwright-core.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const binary =
  process.env.PICKWELL_BINARY ?? path.resolve("../../build/pickwell");
export const artifacts =
  process.env.PICKWELL_ARTIFACTS ?? path.resolve("../../build/artifacts");

// A loopback stand-in for Apple's store and the statistics service, so the
// tests never reach the internet: it answers every request with 404 and
// keeps the paths asked for.
async function startOutsideServices() {
  const paths = [];
  const server = createServer((request, response) => {
    paths.push(request.url);
    response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    paths,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Starts `pickwell --serve` with a fresh configuration folder, the outside
// services on loopback and an empty PATH folder (so no helper program is
// started); resolves once it printed its address.
export async function startServe(extraArgs = []) {
  const dir = mkdtempSync(path.join(tmpdir(), "pickwell-e2e-"));
  mkdirSync(path.join(dir, "bin"));
  const outside = await startOutsideServices();
  const endpoints = path.join(dir, "endpoints.json");
  writeFileSync(
    endpoints,
    JSON.stringify({
      appleStoreCN: outside.base,
      appleStoreGlobal: outside.base,
      statistics: outside.base,
    }),
  );
  const child = spawn(
    binary,
    [
      "--serve",
      "--config-dir",
      path.join(dir, "config"),
      "--endpoints",
      endpoints,
      ...extraArgs,
    ],
    {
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
  return {
    url,
    stderr: () => stderr,
    outsidePaths: outside.paths,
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

// Polls `check` until it returns true (generous: the machine may be loaded).
export async function eventually(check, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}
