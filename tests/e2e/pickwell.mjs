// Helpers for the end-to-end tests: pickwell in browser mode as a child
// process, and Debian's Chromium driven by playwright-core.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const binary =
  process.env.PICKWELL_BINARY ?? path.resolve("../../build/pickwell");
export const artifacts =
  process.env.PICKWELL_ARTIFACTS ?? path.resolve("../../build/artifacts");

// Starts `pickwell --serve` with a fresh configuration folder and an empty
// PATH folder (so no helper program is started); resolves once it printed
// its address.
export async function startServe(extraArgs = []) {
  const dir = mkdtempSync(path.join(tmpdir(), "pickwell-e2e-"));
  mkdirSync(path.join(dir, "bin"));
  const child = spawn(
    binary,
    ["--serve", "--config-dir", path.join(dir, "config"), ...extraArgs],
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
  });
  return {
    url,
    stderr: () => stderr,
    async stop() {
      const exited = new Promise((resolve) => child.on("exit", resolve));
      child.kill("SIGTERM");
      const code = await exited;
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
