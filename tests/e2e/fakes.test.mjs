// The shared fakes against the real program: pickwell trusts the test
// authority, asks the HTTPS Apple fake, and turns its chosen answers into
// statuses.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { refusals, startFakeServer } from "./fakes.mjs";
import { eventually, startServeWithApple } from "./pickwell.mjs";

let apple;
let served;

before(async () => {
  ({ apple, served } = await startServeWithApple());
});

after(async () => {
  if (served) assert.equal(await served.stop(), 0);
  await apple?.close();
});

test("pickup answers are chosen per store and part", async () => {
  apple.setPickup("T101", { "TEST1ZP/A": "unavailable" });
  apple.setPickup("T102", refusals.restricted);
  apple.setPickup("T103", refusals.verification);
  assert.equal(
    await served.call(
      "AddTargets",
      "sg",
      ["T101", "T102", "T103"],
      "TEST1ZP/A",
    ),
    3,
  );
  await served.call("Start");
  let state;
  await eventually(async () => {
    state = await served.call("GetState");
    return state.items.every((item) => item.checkedAt !== "");
  }, "every store to be asked once");
  await served.call("Pause");

  assert.deepEqual(
    state.items.map((item) => [item.store.StoreNumber, item.status]),
    [
      ["T101", "无货"],
      ["T102", "触发风控，冷却中，稍后再尝试"],
      ["T103", "需官网验证"],
    ],
  );
  assert.match(state.items[1].detail, /HTTP 503.*仅该门店冷却 60 秒/);
  assert.deepEqual(
    apple.pickups.slice(0, 3),
    ["T101", "T102", "T103"].map((store) => ({ store, parts: ["TEST1ZP/A"] })),
  );
  assert.ok(apple.requests.some((request) => request.path === "/sg/shop"));
});

test("a plain fake serves the routes it is given and 404 elsewhere", async () => {
  const bark = await startFakeServer({
    https: false,
    routes: { "/push/KEY": ({ query }) => ({ body: query.get("title") }) },
  });
  try {
    const hit = await fetch(`${bark.base}/push/KEY?title=hi`);
    assert.equal(await hit.text(), "hi");
    assert.equal((await fetch(`${bark.base}/other`)).status, 404);
    assert.deepEqual(
      bark.requests.map((request) => request.path),
      ["/push/KEY", "/other"],
    );
  } finally {
    await bark.close();
  }
});
