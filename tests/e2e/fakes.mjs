// Loopback fakes of the outside services for the end-to-end tests, so they
// never reach the internet:
//
//   const apple = await startAppleFake();          // HTTPS, test authority
//   apple.setPickup("R901", { "MXXX1ZP/A": "unavailable" });
//   apple.setPickup("R902", refusals.restricted);
//   const bark = await startFakeServer({ https: false });
//   bark.route("/push/KEY", () => ({ body: "{}" }));
//   const served = await startServe({
//     endpoints: { appleStoreCN: apple.base, appleStoreGlobal: apple.base,
//                  statistics: bark.base, caFile: testAuthority().caFile },
//   });
//
// Every server records the requests it got and answers each by the route of
// its path (exact match, query ignored); paths without a route answer 404.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";

// Bodies of the requests the fakes read; tests send nothing near this.
const maxRequestBytes = 1 << 20;

let authority;

// A throw-away certificate authority and a server certificate for 127.0.0.1
// and localhost, made with `openssl` on first use and removed when the test
// process ends. pickwell trusts it through the `caFile` endpoint.
export function testAuthority() {
  if (authority) return authority;
  const dir = mkdtempSync(path.join(tmpdir(), "pickwell-ca-"));
  process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
  const file = (name) => path.join(dir, name);
  const openssl = (...args) => execFileSync("openssl", args, { stdio: "pipe" });
  const ec = [
    "-newkey",
    "ec",
    "-pkeyopt",
    "ec_paramgen_curve:prime256v1",
    "-nodes",
  ];
  writeFileSync(
    file("server.ext"),
    "basicConstraints=CA:FALSE\n" +
      "keyUsage=digitalSignature,keyEncipherment\n" +
      "extendedKeyUsage=serverAuth\n" +
      "subjectAltName=IP:127.0.0.1,DNS:localhost\n",
  );
  openssl(
    "req",
    "-x509",
    ...ec,
    "-days",
    "3",
    "-subj",
    "/CN=Pickwell Test Authority",
    "-keyout",
    file("ca.key"),
    "-out",
    file("ca.pem"),
  );
  openssl(
    "req",
    ...ec,
    "-subj",
    "/CN=localhost",
    "-keyout",
    file("server.key"),
    "-out",
    file("server.csr"),
  );
  openssl(
    "x509",
    "-req",
    "-days",
    "3",
    "-in",
    file("server.csr"),
    "-CA",
    file("ca.pem"),
    "-CAkey",
    file("ca.key"),
    "-CAcreateserial",
    "-extfile",
    file("server.ext"),
    "-out",
    file("server.pem"),
  );
  authority = {
    caFile: file("ca.pem"),
    certFile: file("server.pem"),
    keyFile: file("server.key"),
  };
  return authority;
}

// Starts a fake web service on 127.0.0.1 at a free port, HTTPS (with the test
// authority's certificate) unless `https` is false.
//
// A route handler gets { method, path, query (URLSearchParams), headers,
// body } and returns { status = 200, headers = {}, body = "", delayMs = 0 }
// (or a promise of it). `routes` is the initial table, path → handler.
export async function startFakeServer({ https = true, routes = {} } = {}) {
  const table = new Map(Object.entries(routes));
  const requests = [];
  const handle = async (incoming, response) => {
    const url = new URL(incoming.url, "http://fake");
    let body = "";
    incoming.setEncoding("utf8");
    for await (const chunk of incoming) {
      body += chunk;
      if (body.length > maxRequestBytes) {
        response.writeHead(413).end();
        return;
      }
    }
    const request = {
      method: incoming.method,
      path: url.pathname,
      query: url.searchParams,
      headers: incoming.headers,
      body,
    };
    requests.push(request);
    const handler = table.get(url.pathname);
    let answer;
    try {
      answer = handler ? await handler(request) : { status: 404 };
    } catch (error) {
      answer = { status: 500, body: String(error) };
    }
    const { status = 200, headers = {}, body: out = "", delayMs = 0 } = answer;
    if (delayMs > 0) await new Promise((r) => setTimeout(r, delayMs));
    if (!response.destroyed) response.writeHead(status, headers).end(out);
  };
  const server = https
    ? createHttpsServer(
        {
          cert: readFileSync(testAuthority().certFile),
          key: readFileSync(testAuthority().keyFile),
        },
        handle,
      )
    : createHttpServer(handle);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    base: `${https ? "https" : "http"}://127.0.0.1:${server.address().port}`,
    requests,
    route(routePath, handler) {
      table.set(routePath, handler);
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Pickup answers the Apple fake gives instead of availability. Apple refuses
// with 503 (also 403 and 429) when it restricts requests, and with 541 and a
// challenge page when it wants a check in a browser; a 541 "page not found"
// is a restriction too.
export const refusals = {
  restricted: { status: 503, body: "Service Unavailable" },
  verification: {
    status: 541,
    body: "<html><body>Please verify you are a human</body></html>",
  },
};

// An HTTPS fake of Apple's online store: the visitor session's `/shop` page
// and the pickup service `/shop/retail/pickup-message`, whose answers the
// test chooses per store and part number; other paths go through `route`.
//
// `setPickup(store, answer)`: `answer` is either a map part number →
// pickup display ("available", "unavailable", "ineligible") or one of
// `refusals` (any { status, body }). Stores without an answer, and parts
// missing from a map, are "unavailable".
//
// The pickup question names a store ("store=R901") or, for mainland postal
// codes and Japan, a district ("location=100027"); `districts` maps such a
// district to the store number the answer is for.
export async function startAppleFake({ districts = {} } = {}) {
  const server = await startFakeServer();
  const answers = new Map();
  const pickups = []; // { store, parts } of every pickup question
  const visitorPage = () => ({
    headers: {
      "Set-Cookie": "visitor=fake; Path=/",
      "Content-Type": "text/html",
    },
    body: "<html><body>store</body></html>",
  });
  const pickup = ({ query }) => {
    const location = query.get("location");
    const store = query.get("store") ?? districts[location] ?? location ?? "";
    const parts = [];
    for (let i = 0; query.has(`parts.${i}`); i++) {
      parts.push(query.get(`parts.${i}`));
    }
    pickups.push({ store, parts });
    const answer = answers.get(store) ?? {};
    if (typeof answer.status === "number") return answer;
    return {
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(pickupAnswer(store, parts, answer)),
    };
  };
  // Mainland China and the United States have the store at the root, the
  // other areas under their code.
  for (const prefix of ["", ...areaPrefixes]) {
    server.route(`${prefix}/shop`, visitorPage);
    server.route(`${prefix}/shop/retail/pickup-message`, pickup);
  }
  return {
    ...server,
    pickups,
    setPickup(store, answer) {
      answers.set(store, answer);
    },
  };
}

const areaPrefixes = ["/hk", "/jp", "/sg", "/uk", "/au"];

// The answer shape the pickup service gives for one store.
function pickupAnswer(store, parts, displays) {
  const partsAvailability = {};
  for (const part of parts) {
    partsAvailability[part] = {
      pickupDisplay: displays[part] ?? "unavailable",
    };
  }
  return { body: { stores: [{ storeNumber: store, partsAvailability }] } };
}
